#include "FolderDisplayTesting.h"
#include "RecordJsonTesting.h"
#include "core/Localizable.h"
#include "model/MediaFilter.h"
#include "model/MediaFolderLightweightState.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::parsed;

namespace {

MediaFile file(const QString &dir, const QString &name, MediaKind kind)
{
    MediaFile f;
    f.id = QUuid::createUuid();
    f.url = dir + u'/' + name;
    f.name = name;
    f.size = QStringLiteral("1 KB");
    f.sizeBytes = 1000;
    f.mediaType = kind;
    return f;
}

MediaSubfolder subfolder(const QString &path, QList<MediaSubfolder> subs, QList<MediaFile> files)
{
    MediaSubfolder s;
    s.id = QUuid::createUuid();
    s.url = path;
    s.name = path.section(u'/', -1);
    s.subfolders = std::move(subs);
    s.files = std::move(files);
    return s;
}

// /M (one audio) > A (one video) > B > C (one video, one image); /M > D (empty)
MediaFolder sampleTree()
{
    const QString m = QStringLiteral("/Volumes/Media/M");
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.lastKnownPath = m;
    const MediaSubfolder c = subfolder(m + "/A/B/C", {},
                                       {file(m + "/A/B/C", "c1.mov", MediaKind::video),
                                        file(m + "/A/B/C", "c2.jpg", MediaKind::image)});
    const MediaSubfolder b = subfolder(m + "/A/B", {c}, {});
    const MediaSubfolder a = subfolder(m + "/A", {b}, {file(m + "/A", "a1.mp4", MediaKind::video)});
    folder.subfolders = {a, subfolder(m + "/D", {}, {})};
    folder.files = {file(m, "m1.wav", MediaKind::audio)};
    return folder;
}

struct Counts {
    qint64 total, video, audio, image;
    bool operator==(const Counts &) const = default;
};
template<typename Node>
Counts countsOf(const Node &n)
{
    return {n.cachedTotalFileCount, n.cachedVideoCount, n.cachedAudioCount, n.cachedImageCount};
}

// The invariant of the caches, checked on every node.
template<typename Node>
bool countsHold(const Node &n)
{
    Counts expected{n.files.size(), 0, 0, 0};
    for (const MediaFile &f : n.files) {
        expected.video += f.mediaType == MediaKind::video;
        expected.audio += f.mediaType == MediaKind::audio;
        expected.image += f.mediaType == MediaKind::image;
    }
    for (const MediaSubfolder &s : n.subfolders) {
        if (!countsHold(s))
            return false;
        expected.total += s.cachedTotalFileCount;
        expected.video += s.cachedVideoCount;
        expected.audio += s.cachedAudioCount;
        expected.image += s.cachedImageCount;
    }
    return countsOf(n) == expected && expected.video + expected.audio + expected.image == expected.total;
}

const QString kId = QStringLiteral("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
const QString kRequired =
    QStringLiteral(R"("id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","bookmarkData":"Ym0=","addedAt":"2024-02-29T23:59:59Z")");

} // namespace

class TestMediaFolder : public QObject
{
    Q_OBJECT

private slots:
    void emptyFolderRecountsToZero()
    {
        MediaFolder folder;
        folder.cachedTotalFileCount = 9;
        folder.cachedImageCount = 9;
        folder.recalculateCachedCounts();
        QCOMPARE(countsOf(folder), (Counts{0, 0, 0, 0}));
    }

    void fullRecountCountsEveryLevel()
    {
        MediaFolder folder = sampleTree();
        folder.recalculateCachedCounts();
        QVERIFY(countsHold(folder));
        const MediaSubfolder &a = folder.subfolders[0];
        const MediaSubfolder &b = a.subfolders[0];
        const MediaSubfolder &c = b.subfolders[0];
        QCOMPARE(countsOf(c), (Counts{2, 1, 0, 1}));
        QCOMPARE(countsOf(b), (Counts{2, 1, 0, 1}));
        QCOMPARE(countsOf(a), (Counts{3, 2, 0, 1}));
        QCOMPARE(countsOf(folder.subfolders[1]), (Counts{0, 0, 0, 0}));
        QCOMPARE(countsOf(folder), (Counts{4, 2, 1, 1}));
    }

    void subfolderRecountsOnlyItsTree()
    {
        MediaFolder folder = sampleTree();
        MediaSubfolder &a = folder.subfolders[0];
        a.recalculateCachedCounts();
        QCOMPARE(countsOf(a), (Counts{3, 2, 0, 1}));
        QCOMPARE(countsOf(folder), (Counts{0, 0, 0, 0}));
    }

    void shallowUpdateSumsSubfolderCountsAsTheyAre()
    {
        MediaFolder folder = sampleTree();
        folder.recalculateCachedCounts();
        // A file added deep down without a recount: C's caches are stale.
        MediaSubfolder &c = folder.subfolders[0].subfolders[0].subfolders[0];
        c.files.append(file(c.url, "late.mov", MediaKind::video));
        // One added to the folder itself is seen.
        folder.files.append(file(*folder.lastKnownPath, "own.png", MediaKind::image));
        folder.updateCachedCountsFromSubfolders();
        QCOMPARE(countsOf(folder), (Counts{5, 2, 1, 2}));
        folder.recalculateCachedCounts();
        QCOMPARE(countsOf(folder), (Counts{6, 3, 1, 2}));
        QVERIFY(countsHold(folder));
    }

    void copiesShareTheTreeAndStayIndependent()
    {
        MediaFolder original = sampleTree();
        const MediaFolder copy = original;
        QCOMPARE(copy.subfolders.constData(), original.subfolders.constData());
        QCOMPARE(copy.files.constData(), original.files.constData());
        original.subfolders[0].subfolders[0].subfolders[0].files.clear();
        QCOMPARE(copy.subfolders[0].subfolders[0].subfolders[0].files.size(), 2);
        // Siblings off the changed path are still shared.
        QCOMPARE(copy.subfolders[1].files.constData(), original.subfolders[1].files.constData());
        QCOMPARE(copy.files.constData(), original.files.constData());
    }

    void goldenFormHoldsOnlyPersistedFields()
    {
        MediaFolder folder = sampleTree();
        folder.id = QUuid::fromString(kId);
        folder.bookmarkData = "bm";
        folder.addedAt = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 900), Qt::UTC);
        folder.lastKnownPath = QStringLiteral("/Volumes/Média/M");
        folder.lastKnownVolumeName = QStringLiteral("Média");
        folder.resolvedURL = QStringLiteral("/Volumes/Média/M");
        folder.isAccessible = false;
        folder.isOffline = true;
        folder.isScanComplete = true;
        folder.loadState = FolderLoadState::enriching;
        folder.scanCompletionReason = ScanCompletionReason::timedOut;
        folder.isLocalVolume = false;
        folder.volumeKey = QStringLiteral("Média:M");
        folder.loadingProgress = 0.5;
        folder.recalculateCachedCounts();

        const QJsonObject expected = parsed(QStringLiteral(
            R"({%1,"lastKnownPath":"/Volumes/Média/M","lastKnownVolumeName":"Média","savedTotalFileCount":4,
                "savedVideoCount":2,"savedAudioCount":1,"savedImageCount":1,"isLocalVolume":false})").arg(kRequired));
        QCOMPARE(folder.toJson().toObject(), expected);

        auto back = MediaFolder::fromJson(expected, {});
        QVERIFY(back);
        QCOMPARE(back->id, folder.id);
        QCOMPARE(back->bookmarkData, folder.bookmarkData);
        QCOMPARE(back->addedAt, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC));
        QCOMPARE(back->lastKnownPath, folder.lastKnownPath);
        QCOMPARE(back->lastKnownVolumeName, folder.lastKnownVolumeName);
        QCOMPARE(countsOf(*back), (Counts{4, 2, 1, 1}));
        QCOMPARE(back->isLocalVolume, false);
        // Run-time state starts fresh.
        QVERIFY(back->subfolders.isEmpty() && back->files.isEmpty());
        QVERIFY(!back->resolvedURL);
        QCOMPARE(back->isAccessible, true);
        QCOMPARE(back->isOffline, false);
        QCOMPARE(back->isScanComplete, false);
        QCOMPARE(back->loadState, FolderLoadState::registered);
        QVERIFY(!back->scanCompletionReason);
        QCOMPARE(back->volumeKey, QStringLiteral("__internal__"));
        QCOMPARE(back->incrementalUpdateState, IncrementalUpdateState::upToDate);
        QCOMPARE(back->lastValidationTime, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(back->loadingProgress, 0.0);
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("members"); // after the three required ones; "!" replaces them
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("rewritten"); // the form written again, when ok
        const QString zeros = QStringLiteral(
            R"("savedTotalFileCount":0,"savedVideoCount":0,"savedAudioCount":0,"savedImageCount":0)");

        QTest::newRow("required members only") << "" << true << zeros + R"(,"isLocalVolume":true)";
        QTest::newRow("id absent") << R"(!"bookmarkData":"Ym0=","addedAt":"2024-02-29T23:59:59Z")" << false << "";
        QTest::newRow("id null") << R"(!"id":null,"bookmarkData":"Ym0=","addedAt":"2024-02-29T23:59:59Z")" << false
                                 << "";
        QTest::newRow("bookmark wrong type")
            << R"(!"id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","bookmarkData":[1],"addedAt":"2024-02-29T23:59:59Z")"
            << false << "";
        QTest::newRow("addedAt not a date")
            << R"(!"id":"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","bookmarkData":"Ym0=","addedAt":"29/02/2024")" << false
            << "";
        QTest::newRow("saved counts null") << R"(,"savedTotalFileCount":null,"savedImageCount":null)" << true
                                           << zeros + R"(,"isLocalVolume":true)";
        QTest::newRow("saved count wrong type") << R"(,"savedVideoCount":"3")" << false << "";
        QTest::newRow("isLocalVolume null") << R"(,"isLocalVolume":null)" << true << zeros + R"(,"isLocalVolume":true)";
        QTest::newRow("isLocalVolume wrong type") << R"(,"isLocalVolume":1)" << false << "";
        QTest::newRow("lastKnownPath null") << R"(,"lastKnownPath":null)" << true << zeros + R"(,"isLocalVolume":true)";
        QTest::newRow("lastKnownPath empty stays empty") << R"(,"lastKnownPath":"")" << true
                                                         << zeros + R"(,"isLocalVolume":true,"lastKnownPath":"")";
        QTest::newRow("lastKnownVolumeName wrong type") << R"(,"lastKnownVolumeName":false)" << false << "";
        QTest::newRow("extra members, field names included")
            << R"(,"loadState":"complete","cachedTotalFileCount":7,"subfolders":[1],"isOffline":true)" << true
            << zeros + R"(,"isLocalVolume":true)";
    }
    void decoding()
    {
        QFETCH(QString, members);
        QFETCH(bool, ok);
        QFETCH(QString, rewritten);
        const QString json = members.startsWith(u'!') ? u'{' + members.mid(1) + u'}'
                                                      : u'{' + kRequired + members + u'}';
        auto folder = MediaFolder::fromJson(parsed(json), QStringLiteral("folders[0]"));
        QCOMPARE(bool(folder), ok);
        if (!ok) {
            QVERIFY(folder.error().path.startsWith(QLatin1String("folders[0]")));
            return;
        }
        QCOMPARE(folder->loadState, FolderLoadState::registered);
        QCOMPARE(folder->isOffline, false);
        QCOMPARE(folder->toJson().toObject(), parsed(u'{' + kRequired + u',' + rewritten + u'}'));
    }

    void equalityIsById()
    {
        MediaFolder a = sampleTree();
        MediaFolder b = a;
        b.subfolders.clear();
        b.loadState = FolderLoadState::failed;
        b.lastKnownPath = QStringLiteral("/elsewhere");
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        MediaFolder c = a;
        c.id = QUuid::createUuid();
        QVERIFY(a != c);
    }

    void displayTexts_data()
    {
        test::addDisplayTextColumns();
        const QString unknown = localized(QStringLiteral("unknown_folder"));
        QTest::newRow("resolved first") << "/Volumes/Media/Shoot2" << "/Volumes/Media/Shoot1" << "Shoot2"
                                        << "/Volumes/Media/Shoot2";
        QTest::newRow("last known path") << "-" << "/Volumes/Media/Shoot1" << "Shoot1" << "/Volumes/Media/Shoot1";
        QTest::newRow("decomposed name kept as given") << "-" << QString::fromUtf8("/Volumes/Media/Cafe\u0301")
                                                       << QString::fromUtf8("Cafe\u0301")
                                                       << QString::fromUtf8("/Volumes/Media/Cafe\u0301");
        QTest::newRow("nothing") << "-" << "-" << unknown << unknown;
    }
    void displayTexts() { test::compareDisplayTexts<MediaFolder>(); }

    void filterEquality()
    {
        FCPEvent event;
        event.id = QUuid::createUuid();
        event.name = QStringLiteral("Day 1");
        event.mediaCount = 3;
        FCPEvent renamed = event;
        renamed.name = QStringLiteral("Day One");
        renamed.mediaCount = 40;
        FCPEvent other = event;
        other.id = QUuid::createUuid();

        QVERIFY(MediaFilter::event(event) == MediaFilter::event(renamed));
        QVERIFY(MediaFilter::event(event) != MediaFilter::event(other));
        QVERIFY(MediaFilter::mediaType(MediaKind::audio) == MediaFilter::mediaType(MediaKind::audio));
        QVERIFY(MediaFilter::mediaType(MediaKind::audio) != MediaFilter::mediaType(MediaKind::image));
        QVERIFY(MediaFilter::all() == MediaFilter());
        QVERIFY(MediaFilter::all() != MediaFilter::mediaType(MediaKind::video));
        QVERIFY(MediaFilter::event(event) != MediaFilter::all());
        QCOMPARE(MediaFilter::event(renamed).eventData()->name, QStringLiteral("Day One"));
    }

    void lightweightStateOfAFolderReadBack()
    {
        auto folder = MediaFolder::fromJson(parsed(u'{' + kRequired + u'}'), {});
        QVERIFY(folder);
        const auto state = MediaFolderLightweightState::of(*folder);
        QCOMPARE(state.id, QUuid::fromString(kId));
        QCOMPARE(state.loadState, FolderLoadState::registered);
        QCOMPARE(state.incrementalUpdateState, IncrementalUpdateState::upToDate);
        QCOMPARE(state.loadingProgress, 0.0);
        QCOMPARE(state.isAccessible, true);
        QCOMPARE(state.isOffline, false);
        QCOMPARE(state.isScanComplete, false);
        QCOMPARE(state.isFullyLoaded, false);

        MediaFolder loaded = *folder;
        loaded.loadState = FolderLoadState::usable;
        loaded.loadingProgress = 0.25;
        loaded.isOffline = true;
        const auto second = MediaFolderLightweightState::of(loaded);
        QCOMPARE(second.loadState, FolderLoadState::usable);
        QCOMPARE(second.loadingProgress, 0.25);
        QCOMPARE(second.isOffline, true);
    }
};

QTEST_GUILESS_MAIN(TestMediaFolder)
#include "tst_mediafolder.moc"

// Recording, forgetting and looking up where copies of a file were seen:
// locations inside library bundles never enter, folder removals take the
// folder and what lies below it, operations land in the order they were
// called, and a lookup finds every copy on every volume, by the current key
// or the older one.

#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "usage/DuplicationKeys.h"
#include "usage/FileDuplicationTracker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

namespace {

FileLocation location(const QString &path, std::optional<QString> fingerprint = std::nullopt)
{
    const QString volume = path.section(u'/', 2, 2);
    return FileLocation{volume, volume, path, true, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), fingerprint};
}

QStringList pathsOf(const QList<FileLocation> &locations)
{
    QStringList paths;
    for (const FileLocation &l : locations)
        paths.append(l.absolutePath);
    return paths;
}

} // namespace

class DuplicationUpdatesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<FakeClock>();
        m_tracker = std::make_unique<FileDuplicationTracker>(*m_clock);
    }
    void cleanup()
    {
        drainEvents();
        m_tracker->waitForPendingWrites();
        m_tracker.reset();
        drainEvents();
        m_clock.reset();
        m_env.reset();
    }

    void locationsInsideABundleNeverEnter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("inside a bundle") << "/Volumes/Media/Project.fcpbundle/Event 1/A.mov" << false;
        QTest::newRow("inside a bundle, upper case") << "/Volumes/Media/Project.FCPBUNDLE/Event 1/A.mov" << false;
        QTest::newRow("the bundle itself") << "/Volumes/Media/Project.fcpbundle" << true;
        QTest::newRow("a folder named like one") << "/Volumes/Media/Project.fcpbundles/A.mov" << true;
    }
    void locationsInsideABundleNeverEnter()
    {
        QFETCH(QString, path);
        QFETCH(bool, recorded);
        m_tracker->recordLocation({"A.mov", 10}, location(path));
        QCoro::waitFor(m_tracker->recordLocations({{{"B.mov", 10}, location(path)}}));
        QCOMPARE(m_tracker->locationsForKey("A.mov", 10).size(), recorded ? 1 : 0);
        QCOMPARE(m_tracker->locationsForKey("B.mov", 10).size(), recorded ? 1 : 0);
    }

    void aPathIsRecordedOnceAndTheFirstNameStays()
    {
        m_tracker->recordLocation({"Clip.mov", 10}, location("/Volumes/Media/Clip.mov"));
        FileLocation again = location("/Volumes/Media/Clip.mov", QStringLiteral("fp"));
        m_tracker->recordLocation({"clip (fcp1).mov", 10}, again);
        m_tracker->recordLocation({"CLIP.mov", 10}, location("/Volumes/Archive/CLIP.mov"));
        const FileDuplicationInfo record = m_tracker->duplications().value("clip.mov_10");
        QCOMPARE(record.identity.name, "Clip.mov");
        QCOMPARE(pathsOf(record.locations), (QStringList{"/Volumes/Media/Clip.mov", "/Volumes/Archive/CLIP.mov"}));
        QCOMPARE(record.locations.first().contentFingerprint, std::optional<QString>("fp"));
        QCOMPARE(m_tracker->dirtyKeys(), QSet<QString>{"clip.mov_10"});
    }

    // The same identity on two drives, asked for by the name of either copy.
    void aLookupFindsCopiesOnEveryVolume()
    {
        const QString nfd = QString::fromUtf8("Cafe\xCC\x81.mov");
        const QString nfc = QString::fromUtf8("Caf\xC3\xA9.mov");
        QCoro::waitFor(m_tracker->recordLocations({{{nfc, 500}, location("/Volumes/Media/Shoot/" + nfc)},
                                                   {{QString::fromUtf8("Caf\xC3\xA9 (fcp1).mov"), 500}, location("/Volumes/Archive/Copies/" + nfc)},
                                                   {{nfc, 501}, location("/Volumes/Archive/Other/" + nfc)}}));
        QCOMPARE(pathsOf(m_tracker->locationsForKey(nfd, 500)),
                 (QStringList{"/Volumes/Media/Shoot/" + nfc, "/Volumes/Archive/Copies/" + nfc}));
        const QUuid id = QUuid::createUuid();
        const auto found = m_tracker->locationsForFiles({{id, {nfd.toUpper(), 500}, std::nullopt}});
        QCOMPARE(found.keys(), QStringList{id.toString(QUuid::WithoutBraces).toUpper()});
        QCOMPARE(found.cbegin()->size(), 2);
    }

    void fingerprintsNarrowABatchLookup_data()
    {
        QTest::addColumn<std::optional<QString>>("asked");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("no fingerprint: every copy")
            << std::optional<QString>() << QStringList{"/Volumes/A/a.mov", "/Volumes/B/a.mov", "/Volumes/C/a.mov"};
        QTest::newRow("a fingerprint: its copies and the unknown")
            << std::optional<QString>("one") << QStringList{"/Volumes/A/a.mov", "/Volumes/C/a.mov"};
        QTest::newRow("another fingerprint") << std::optional<QString>("two")
                                             << QStringList{"/Volumes/B/a.mov", "/Volumes/C/a.mov"};
    }
    void fingerprintsNarrowABatchLookup()
    {
        QFETCH(std::optional<QString>, asked);
        QFETCH(QStringList, found);
        QCoro::waitFor(m_tracker->recordLocations({{{"a.mov", 10}, location("/Volumes/A/a.mov", QStringLiteral("one"))},
                                                   {{"a.mov", 10}, location("/Volumes/B/a.mov", QStringLiteral("two"))},
                                                   {{"a.mov", 10}, location("/Volumes/C/a.mov")}}));
        const QUuid id = QUuid::createUuid();
        const auto result = m_tracker->locationsForFiles({{id, {"a.mov", 10}, asked}});
        QCOMPARE(pathsOf(result.value(id.toString(QUuid::WithoutBraces).toUpper())), found);
    }

    void aFileWhoseCopiesAllDifferHasNoEntry()
    {
        QCoro::waitFor(m_tracker->recordLocations({{{"a.mov", 10}, location("/Volumes/A/a.mov", QStringLiteral("one"))}}));
        QVERIFY(m_tracker->locationsForFiles({{QUuid::createUuid(), {"a.mov", 10}, QStringLiteral("two")},
                                              {QUuid::createUuid(), {"unknown.mov", 10}, std::nullopt}})
                    .isEmpty());
    }

    void removingAFolderTakesItAndWhatIsBelowIt_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("removed");
        QTest::newRow("without a slash") << "/A/B" << QStringList{"/A/BC/d.mov"} << 2;
        QTest::newRow("with a slash") << "/A/B/" << QStringList{"/A/B", "/A/BC/d.mov"} << 1;
        QTest::newRow("the sibling") << "/A/BC" << QStringList{"/A/B/c.mov", "/A/B"} << 1;
    }
    void removingAFolderTakesItAndWhatIsBelowIt()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, kept);
        QFETCH(int, removed);
        QCoro::waitFor(m_tracker->recordLocations({{{"c.mov", 1}, location("/A/B/c.mov")},
                                                   {{"c.mov", 1}, location("/A/B")},
                                                   {{"c.mov", 1}, location("/A/BC/d.mov")}}));
        QCOMPARE(QCoro::waitFor(m_tracker->removeLocationsUnderFolder(folder)), qsizetype(removed));
        QCOMPARE(pathsOf(m_tracker->locationsForKey("c.mov", 1)), kept);
    }

    // Operations land in the order they were called, each whole, however
    // large: a refresh forgets its folder and records the new scan without
    // waiting in between, and what the scan found stays. 2,501 files, so a
    // removal that interleaved with the record item by item (in steps of a
    // thousand) would reach records the record had already put back.
    void operationsLandInTheOrderTheyWereCalled_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("placesInFolder");
        QTest::newRow("forget the folder, then record it again") << "forget folder" << "record all" << kFolderFiles;
        QTest::newRow("record it again, then forget the folder") << "record all" << "forget folder" << 0;
        QTest::newRow("forget the folder, then record one file") << "forget folder" << "record one" << 1;
        QTest::newRow("record one file, then forget the folder") << "record one" << "forget folder" << 0;
        QTest::newRow("forget one place, then record it") << "forget one" << "record one" << kFolderFiles;
        QTest::newRow("record one place, then forget it") << "record one" << "forget one" << kFolderFiles - 1;
        QTest::newRow("forget the identities, then record them") << "forget identities" << "record all"
                                                                 << kFolderFiles;
        QTest::newRow("record them, then forget the identities") << "record all" << "forget identities" << 0;
        // The neighbour: "Shoot 2" is another folder.
        QTest::newRow("forget the sibling, then record the folder") << "forget sibling" << "record all"
                                                                    << kFolderFiles;
    }
    void operationsLandInTheOrderTheyWereCalled()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, placesInFolder);
        QList<FileDuplicationTracker::IdentifiedLocation> folder;
        for (int i = 0; i < kFolderFiles - 1; ++i)
            folder.append({{QStringLiteral("f%1.mov").arg(i), 10}, location(QStringLiteral("/Volumes/Media/Shoot/f%1.mov").arg(i)), {}});
        folder.append({{"clip.mov", 10}, location("/Volumes/Media/Shoot/Card/clip.mov"), {}});
        QCoro::waitFor(m_tracker->recordLocations(folder));
        QCOMPARE(placesUnder("/Volumes/Media/Shoot/"), kFolderFiles);

        QList<FileIdentity> identities;
        for (const auto &pair : std::as_const(folder))
            identities.append(pair.identity);
        const auto issue = [&](const QString &operation) -> QCoro::Task<> {
            if (operation == "record all")
                return m_tracker->recordLocations(folder);
            if (operation == "forget identities")
                return m_tracker->removeIdentities(identities);
            if (operation == "forget one")
                return m_tracker->removeLocations({{"clip.mov", 10, "/Volumes/Media/Shoot/Card/clip.mov"}});
            if (operation == "record one") {
                m_tracker->recordLocation({"clip.mov", 10}, location("/Volumes/Media/Shoot/Card/clip.mov"));
                return []() -> QCoro::Task<> { co_return; }();
            }
            const QString gone = operation == "forget sibling" ? "/Volumes/Media/Shoot 2" : "/Volumes/Media/Shoot";
            return [](FileDuplicationTracker &tracker, QString gone) -> QCoro::Task<> {
                co_await tracker.removeLocationsUnderFolder(gone);
            }(*m_tracker, gone);
        };
        // Both called before either is waited for.
        QCoro::Task<> a = issue(first);
        QCoro::Task<> b = issue(second);
        QCoro::waitFor(std::move(a));
        QCoro::waitFor(std::move(b));
        // A single record called behind a batch lands after it, with no task
        // of its own to wait for.
        m_tracker->waitForUpdates();
        QCOMPARE(placesUnder("/Volumes/Media/Shoot/"), placesInFolder);
    }

    // Deleting the stored records drops what was called before it and had not
    // landed yet: nothing comes back after the clear.
    void aClearDropsWhatWasCalledBeforeIt()
    {
        QList<FileDuplicationTracker::IdentifiedLocation> folder;
        for (int i = 0; i < kFolderFiles; ++i)
            folder.append({{QStringLiteral("f%1.mov").arg(i), 10}, location(QStringLiteral("/Volumes/Media/Shoot/f%1.mov").arg(i)), {}});
        QCoro::Task<> recording = m_tracker->recordLocations(folder);
        m_tracker->deleteStorageFile();
        QCoro::waitFor(std::move(recording));
        QCOMPARE(m_tracker->recordCount(), 0);
        QVERIFY(m_tracker->dirtyKeys().isEmpty());
    }

    void theLastLocationTakesItsRecordAlong()
    {
        QCoro::waitFor(m_tracker->recordLocations({{{"a.mov", 1}, location("/V/x/a.mov")},
                                                   {{"a.mov", 1}, location("/V/y/a.mov")}}));
        const QDateTime updated = m_tracker->duplications().value("a.mov_1").lastUpdated;
        m_clock->advance(std::chrono::seconds(60));
        QCoro::waitFor(m_tracker->removeLocations({{"a.mov", 1, "/V/x/a.mov"}}));
        QCOMPARE(m_tracker->duplications().value("a.mov_1").lastUpdated, updated);
        QCOMPARE(m_tracker->locationsForKey("a.mov", 1).size(), 1);

        QCoro::waitFor(m_tracker->removeLocations({{"a.mov", 1, "/V/y/a.mov"}}));
        QVERIFY(!m_tracker->duplications().contains("a.mov_1"));
        QVERIFY(!m_tracker->secondLevelContains("a.mov_1"));
        QCOMPARE(m_tracker->deletedKeys(), QSet<QString>{"a.mov_1"});
        QVERIFY(!m_tracker->dirtyKeys().contains("a.mov_1"));
    }

    // Older files hold records under the key made without removing the copy
    // suffix: a lookup finds them and holds them under both keys from then.
    void aRecordUnderItsOlderKeyIsFoundAndCopied()
    {
        writeCache({{"clip (fcp1).mov_10", {"/Volumes/Media/clip (fcp1).mov"}}});
        QCoro::waitFor(m_tracker->loadAsync());
        // Forgetting by identity uses the current key only.
        QCoro::waitFor(m_tracker->removeIdentities({{"Clip (fcp1).mov", 10}}));
        QVERIFY(!m_tracker->hasPendingSave());
        QCOMPARE(pathsOf(m_tracker->locationsForKey("Clip (fcp1).mov", 10)),
                 QStringList{"/Volumes/Media/clip (fcp1).mov"});
        QCOMPARE(m_tracker->duplications().keys().size(), 2);
        QVERIFY(m_tracker->duplications().contains("clip.mov_10"));
    }

    // The look-up of many identities under one lock, and a record made
    // with the caller's key: each answers as the one-by-one way does, the
    // older key and the copy suffix included, in the order asked.
    void manyIdentitiesAtOnceAnswerAsOneByOne()
    {
        writeCache({{"take (fcp1).mov_10", {"/Volumes/Media/take (fcp1).mov"}}});
        QCoro::waitFor(m_tracker->loadAsync());
        const FileIdentity clip{"Clip.mov", 10};
        QCoro::waitFor(m_tracker->recordLocations(
            {{clip, location("/Volumes/Media/Clip.mov")},
             {{"clip (fcp1).mov", 10}, location("/Volumes/Archive/clip (fcp1).mov"),
              FileDuplicationTracker::identityKey({"clip (fcp1).mov", 10})}}));
        const QList<FileIdentity> asked{{"Take (fcp1).mov", 10}, {"CLIP (fcp2).mov", 10}, {"Clip.mov", 11},
                                        clip, {"absent.mov", 10}};
        const QList<QList<FileLocation>> found = m_tracker->locationsForIdentities(asked);
        QCOMPARE(found.size(), asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i)
            QCOMPARE(pathsOf(found.at(i)), pathsOf(m_tracker->locationsForKey(asked.at(i).name, asked.at(i).sizeBytes)));
        QCOMPARE(pathsOf(found.at(0)), QStringList{"/Volumes/Media/take (fcp1).mov"});
        QCOMPARE(pathsOf(found.at(1)), (QStringList{"/Volumes/Media/Clip.mov", "/Volumes/Archive/clip (fcp1).mov"}));
        QVERIFY(found.at(2).isEmpty() && found.at(4).isEmpty());
        QCOMPARE(m_tracker->duplications().keys().size(), 3); // the older key's record is held under both
    }

    void aRecordDroppedByTheLimitComesBackFromTheSecondLevel_data()
    {
        QTest::addColumn<bool>("lookUpFirst");
        QTest::newRow("looked up") << true;
        QTest::newRow("recorded again before a lookup") << false;
    }
    void aRecordDroppedByTheLimitComesBackFromTheSecondLevel()
    {
        QFETCH(bool, lookUpFirst);
        // 50000 records seen twice stay; the one seen once goes past the limit.
        QList<FileDuplicationTracker::IdentifiedLocation> pairs;
        for (int i = 0; i < 50000; ++i)
            for (const char *volume : {"A", "B"})
                pairs.append({{QStringLiteral("%1.mov").arg(i), 1},
                              location(QStringLiteral("/Volumes/%1/%2.mov").arg(QLatin1StringView(volume)).arg(i))});
        QCoro::waitFor(m_tracker->recordLocations(pairs));
        QCoro::waitFor(m_tracker->recordLocations({{{"once.mov", 1}, location("/Volumes/A/once.mov")}}));
        QVERIFY(!m_tracker->duplications().contains("once.mov_1"));
        QVERIFY(m_tracker->secondLevelContains("once.mov_1"));

        if (lookUpFirst) {
            QCOMPARE(pathsOf(m_tracker->locationsForKey("once.mov", 1)), QStringList{"/Volumes/A/once.mov"});
            QVERIFY(m_tracker->duplications().contains("once.mov_1"));
        } else {
            // Recording consults the map alone: a new record with only the new place.
            m_tracker->recordLocation({"once.mov", 1}, location("/Volumes/B/once.mov"));
            QCOMPARE(pathsOf(m_tracker->locationsForKey("once.mov", 1)), QStringList{"/Volumes/B/once.mov"});
        }
    }

    void thePurgeOfBundleLocationsRunsOncePerRun()
    {
        writeCache({{"a.mov_1", {"/V/P.fcpbundle/E/a.mov", "/V/Shoot/a.mov"}}, {"b.mov_1", {"/V/P.fcpbundle/E/b.mov"}}});
        QCoro::waitFor(m_tracker->loadAsync());
        m_tracker->purgeInBundleLocationsIfNeeded();
        QTRY_VERIFY(!m_tracker->duplications().contains("b.mov_1"));
        QCOMPARE(pathsOf(m_tracker->locationsForKey("a.mov", 1)), QStringList{"/V/Shoot/a.mov"});

        writeCache({{"c.mov_1", {"/V/P.fcpbundle/E/c.mov"}}});
        QCoro::waitFor(m_tracker->loadAsync());
        m_tracker->purgeInBundleLocationsIfNeeded(); // done already in this run
        drainEvents();
        QCOMPARE(m_tracker->locationsForKey("c.mov", 1).size(), 1);
    }

private:
    static constexpr int kFolderFiles = 2501;

    // Every location at or below `folder` ("/"-terminated), over all records.
    int placesUnder(const QString &folder) const
    {
        int count = 0;
        const QHash<QString, FileDuplicationInfo> all = m_tracker->duplications();
        for (const FileDuplicationInfo &record : all)
            for (const FileLocation &place : record.locations)
                count += place.absolutePath.startsWith(folder) ? 1 : 0;
        return count;
    }

    void writeCache(const QHash<QString, QStringList> &records)
    {
        QJsonObject duplications;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            FileDuplicationInfo info;
            info.identity = {it.key().section(u'_', 0, 0), 1};
            for (const QString &path : it.value())
                info.locations.append(location(path));
            info.createdAt = info.lastUpdated = m_clock->now();
            duplications.insert(it.key(), info.toJson());
        }
        QDir().mkpath(QFileInfo(m_tracker->storagePath()).path());
        QFile file(m_tracker->storagePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{"version", 2}, {"duplications", duplications},
                                             {"storedAt", "2026-01-01T12:00:00Z"}})
                       .toJson());
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FileDuplicationTracker> m_tracker;
};

QTEST_GUILESS_MAIN(DuplicationUpdatesTest)
#include "tst_duplicationupdates.moc"

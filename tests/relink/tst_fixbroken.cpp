#include "RelinkTesting.h"

#include "core/Localizable.h"
#include "core/StandardizedPath.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "relink/FixBrokenChoices.h"
#include "relink/FixBrokenLoad.h"
#include "library/FCPLibraryWatcher.h"
#include "monitored/MonitoredFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "support/FileJobShape.h"

#include <QScopeGuard>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

AlternativeCandidate candidateOn(const QString &volume, SizeMatchKind kind, const QString &path,
                                 CandidateMatchingMode mode = CandidateMatchingMode::exactName)
{
    AlternativeCandidate c;
    c.id = QUuid::createUuid();
    c.volumeName = volume;
    c.sizeMatchKind = kind;
    c.path = path;
    c.matchingMode = mode;
    return c;
}

RelinkEntry rowNamed(const QString &name, QList<AlternativeCandidate> alternatives)
{
    RelinkEntry row;
    row.id = QUuid::createUuid();
    row.brokenFile.id = row.id;
    row.brokenFile.name = name;
    row.alternatives = std::move(alternatives);
    row.status = RelinkEntryStatus::of(alternatives.isEmpty() ? RelinkEntryStatus::Kind::ready
                                                              : RelinkEntryStatus::Kind::ready);
    return row;
}

// Renames that wait until the test lets them fail.
class GatedRenames final : public RelinkFileOperations
{
public:
    QCoro::Task<RenameOutcome> renameExternalFile(QString path, QString, qint64) override
    {
        ++entered;
        m_gate = std::make_shared<QFutureInterface<void>>();
        m_gate->reportStarted();
        QFuture<void> wait = m_gate->future();
        co_await wait;
        co_return RenameOutcome{false, path};
    }
    SymlinkSwapOutcome swapSymlinkTarget(const QString &, const std::optional<QString> &, const QString &,
                                         const QString &) override
    {
        return SymlinkSwapOutcome::failed;
    }
    bool repointLibrarySymlink(const FCPMediaFile &, const QString &) override { return false; }
    void release() { m_gate->reportFinished(); }
    int entered = 0; // renames begun

private:
    std::shared_ptr<QFutureInterface<void>> m_gate;
};

} // namespace

class FixBrokenTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- choices ----

    void attributeMatch_data()
    {
        QTest::addColumn<int>("dateOffsetMs");
        QTest::addColumn<double>("durationOffset");
        QTest::addColumn<qint64>("rowSize");
        QTest::addColumn<qint64>("candidateSize");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("match");
        const int exact = int(CandidateMatchingMode::exactName);
        QTest::newRow("dates 3.0 s apart") << 3000 << 0.0 << 1000LL << 1000LL << exact << true;
        QTest::newRow("dates 3.1 s apart") << 3100 << 0.0 << 1000LL << 1000LL << exact << false;
        QTest::newRow("durations 0.5 s apart") << 0 << 0.5 << 1000LL << 1000LL << exact << true;
        QTest::newRow("durations 0.6 s apart") << 0 << 0.6 << 1000LL << 1000LL << exact << false;
        QTest::newRow("row size 0 matches any size") << 0 << 0.0 << 0LL << 777LL << exact << true;
        QTest::newRow("sizes differ") << 0 << 0.0 << 1000LL << 1001LL << exact << false;
        QTest::newRow("normalized name never matches")
            << 0 << 0.0 << 1000LL << 1000LL << int(CandidateMatchingMode::normalizedName) << false;
    }
    void attributeMatch()
    {
        QFETCH(int, dateOffsetMs);
        QFETCH(double, durationOffset);
        QFETCH(qint64, rowSize);
        QFETCH(qint64, candidateSize);
        QFETCH(int, mode);
        QFETCH(bool, match);
        const QDateTime when(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
        RelinkEntry row = rowNamed("a.mov", {});
        row.brokenFile.modificationDate = when;
        row.displaySizeBytes = rowSize;
        row.displayDurationSeconds = 10.0;
        AlternativeCandidate c = candidateOn("Media", SizeMatchKind::exact, "/x/a.mov", CandidateMatchingMode(mode));
        c.sizeBytes = candidateSize;
        c.modificationDate = when.addMSecs(dateOffsetMs);
        QCOMPARE(isAttributeMatch(row, c, {{c.id, 10.0 + durationOffset}}), match);
    }

    void recoveryVolumeTakesTheFirstQualifyingCandidate()
    {
        RelinkRig rig;
        AutoRelinkViewModel &model = *rig.model;
        // Row 1: the first exact candidate on Media comes after a better ranked one elsewhere.
        RelinkEntry first = rowNamed("one.mov", {candidateOn("Other", SizeMatchKind::exact, "/o/one.mov"),
                                                 candidateOn("Media", SizeMatchKind::estimated, "/m/est/one.mov"),
                                                 candidateOn("Media", SizeMatchKind::exact, "/m/a/one.mov"),
                                                 candidateOn("Media", SizeMatchKind::exact, "/m/b/one.mov")});
        // Row 2: only an estimated and a missing candidate on Media: keeps its choice.
        RelinkEntry second = rowNamed("two.mov", {candidateOn("Media", SizeMatchKind::estimated, "/m/two.mov"),
                                                  candidateOn("Media", SizeMatchKind::exact, "/m/gone/two.mov"),
                                                  candidateOn("Other", SizeMatchKind::exact, "/o/two.mov")});
        second.selectedAlternativeIndex = 2;
        // Row 3: hidden by the search, keeps its (absent) choice.
        RelinkEntry hidden = rowNamed("thidden.mp4", {candidateOn("Media", SizeMatchKind::exact, "/m/three.mov")});
        // Row 4: a volume name differing in case does not count.
        RelinkEntry caseOnly = rowNamed("four.mov", {candidateOn("media", SizeMatchKind::exact, "/m/four.mov")});
        QList<RelinkEntry> rows{first, second, hidden, caseOnly};
        // The rows as a load would publish them, with one path known missing.
        setRows(model, rows, {{standardizedPath("/m/gone/two.mov"), false}});
        model.setSearchText(" mov ");

        model.selectRecoveryVolume("Media");
        QCOMPARE(model.state().entries[0].selectedAlternativeIndex, std::optional<int>(2));
        QCOMPARE(model.state().entries[1].selectedAlternativeIndex, std::optional<int>(2));
        QCOMPARE(model.state().entries[2].selectedAlternativeIndex, std::nullopt);
        QCOMPARE(model.state().entries[3].selectedAlternativeIndex, std::nullopt);
        QCOMPARE(model.state().selectedRecoveryVolumeName, std::optional<QString>("Media"));

        // Clearing also drops choices made one by one, of shown rows only.
        model.setSearchText("");
        model.selectAlternative(model.state().entries[2].id, 0);
        QCOMPARE(model.state().selectedRecoveryVolumeName, std::nullopt);
        model.setSearchText("t");
        model.clearRecoveryVolume();
        QCOMPARE(model.state().entries[0].selectedAlternativeIndex, std::optional<int>(2)); // "one" hidden
        QCOMPARE(model.state().entries[1].selectedAlternativeIndex, std::nullopt);
        QCOMPARE(model.state().entries[2].selectedAlternativeIndex, std::nullopt);
    }

    void outOfRangeChoicesChangeNothing()
    {
        RelinkRig rig;
        AutoRelinkViewModel &model = *rig.model;
        setRows(model, {rowNamed("a.mov", {candidateOn("Media", SizeMatchKind::exact, "/m/a.mov")})}, {});
        model.selectRecoveryVolume("Media");
        const QUuid id = model.state().entries[0].id;
        for (int index : {-1, 1})
            model.selectAlternative(id, index);
        QCOMPARE(model.state().entries[0].selectedAlternativeIndex, std::optional<int>(0));
        QCOMPARE(model.state().selectedRecoveryVolumeName, std::optional<QString>("Media"));
        model.keepBroken(id);
        QCOMPARE(model.state().entries[0].selectedAlternativeIndex, std::nullopt);
        QCOMPARE(model.state().selectedRecoveryVolumeName, std::nullopt);
    }

    void fixBrokenBars()
    {
        RelinkRig rig;
        AutoRelinkViewModel &model = *rig.model;
        RelinkEntry row = rowNamed("a.mov", {candidateOn("b", SizeMatchKind::exact, rig.media + "/a.mov"),
                                             candidateOn("A", SizeMatchKind::exact, rig.media + "/A/a.mov"),
                                             candidateOn("a", SizeMatchKind::exact, rig.media + "/x/a.mov"),
                                             candidateOn("a", SizeMatchKind::exact, rig.media + "/y/a.mov"),
                                             candidateOn("Est", SizeMatchKind::estimated, rig.media + "/e/a.mov"),
                                             candidateOn("Chosen", SizeMatchKind::estimated, rig.media + "/c/a.mov",
                                                         CandidateMatchingMode::normalizedName)});
        row.selectedAlternativeIndex = 5;
        setRows(model, {row}, {});
        model.rebuildFixBrokenVolumeBars();
        QStringList names;
        for (const VolumeBarItem &bar : model.state().cachedFixBrokenVolumeBarItems)
            names.append(bar.volumeName);
        // Est has only an estimated candidate and no choice: no bar.
        QCOMPARE(names, (QStringList{"A", "Chosen", "a", "b"}));
        QCOMPARE(model.state().cachedFixBrokenVolumeBarItems[1].currentCount, 0);
        QCOMPARE(model.state().cachedFixBrokenVolumeBarItems[1].selectedCount, 1);
        QCOMPARE(model.state().cachedFixBrokenVolumeBarItems[2].currentCount, 1); // once per row

        // The filter hides the chosen normalized candidate's volume.
        model.setFixBrokenMatchedOnly(true);
        names.clear();
        for (const VolumeBarItem &bar : model.state().cachedFixBrokenVolumeBarItems)
            names.append(bar.volumeName);
        QCOMPARE(names, (QStringList{"A", "a", "b"}));

        // Typing leaves the bars as they were until the next choice.
        model.setSearchText("zzz");
        QCOMPARE(model.state().cachedFixBrokenVolumeBarItems.size(), 3);
        QSignalSpy changes(&model, &AutoRelinkViewModel::stateChanged);
        model.setFixBrokenMatchedOnly(true);
        QVERIFY(!changes.contains(QVariantList{QVariant::fromValue(AutoRelinkField::cachedFixBrokenVolumeBarItems)}));
        model.keepBroken(model.state().entries[0].id);
        QVERIFY(model.state().cachedFixBrokenVolumeBarItems.isEmpty());
    }

    // ---- loading ----

    void loadingBuildsRankedRowsFromATree()
    {
        RelinkRig rig;
        const QString root = rig.media + "/Load";
        const QString exact = writeMedia(root + "/Footage/clip.mov", 1000);
        const QString copy = writeMedia(root + "/Other/take (fcp2).mov", 2000);
        const QString remembered = writeMedia(root + "/Remembered/solo.wav", 300);
        rig.folders = {folderOf(root, {{exact, 1000}, {copy, 2000}})};
        FileLocation location;
        location.volumeName = "Media";
        location.absolutePath = remembered;
        location.isAvailable = true;
        rig.knownLocations.byKey.insert("solo.wav_300", {location});

        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        const FCPMediaFile clip = brokenLink(links + "/clip.mov", rig.media + "/Gone/clip.mov", 1000);
        const FCPMediaFile take = brokenLink(links + "/take.mov", rig.media + "/Gone/take.mov", 2000);
        const FCPMediaFile solo = brokenLink(links + "/solo.wav", rig.media + "/Gone/solo.wav", 300, MediaKind::audio);
        const FCPMediaFile lonely = brokenLink(links + "/lonely.mov", rig.media + "/Gone/lonely.mov", 5);
        const FCPMediaFile healthy = brokenLink(links + "/fine.mov", writeMedia(rig.media + "/fine.mov", 5), 5);
        const QList<FCPMediaFile> files{lonely, take, clip, healthy, solo};
        rig.model->loadBrokenFiles(files, {lonely.id, take.id, clip.id}, {solo.id, clip.id});
        QVERIFY(rig.model->state().isSearching);
        QVERIFY(rig.waitForPublish());
        const AutoRelinkViewState &state = rig.model->state();
        QVERIFY(!state.isSearching);
        QCOMPARE(state.entries.size(), 4);
        // Exact sizes first in input order, then estimated, then none.
        QCOMPARE(state.entries[0].id, take.id);
        QCOMPARE(state.entries[1].id, clip.id);
        QCOMPARE(state.entries[2].id, solo.id);
        QCOMPARE(state.entries[3].id, lonely.id);
        QCOMPARE(state.entries[0].alternatives[0].matchingMode, CandidateMatchingMode::normalizedName);
        QCOMPARE(state.entries[2].alternatives[0].path, remembered);
        QVERIFY(state.entries[2].isOfflineDrive);
        QCOMPARE(state.entries[3].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::noMatch));
        QVERIFY(state.locationExistenceMap.value(standardizedPath(exact)));
        // One lookup per key, the size-0 key too.
        QCOMPARE(rig.knownLocations.asked.count("clip.mov_1000"), 1);
        QCOMPARE(rig.knownLocations.asked.count("clip.mov_0"), 1);
        QCOMPARE(rig.events.first().second.value("broken_count").toInt(), 5); // clip counts twice
    }

    void onlyTheNewestLoadPublishes()
    {
        RelinkRig rig;
        const FCPMediaFile first = brokenLink(rig.media + "/L/a.mov", rig.media + "/Gone/a.mov", 10);
        const FCPMediaFile second = brokenLink(rig.media + "/L/b.mov", rig.media + "/Gone/b.mov", 10);
        QSignalSpy published(rig.model.get(), &AutoRelinkViewModel::brokenFilesPublished);
        rig.model->loadBrokenFiles({first}, {first.id}, {});
        rig.model->loadBrokenFiles({second}, {second.id}, {});
        QVERIFY(published.wait(10000));
        QCOMPARE(published.first().first().toLongLong(), 2);
        QCOMPARE(rig.model->state().entries.size(), 1);
        QCOMPARE(rig.model->state().entries[0].id, second.id);
        QVERIFY(!rig.model->state().isSearching);
        test::drainEvents();
        QCOMPARE(published.size(), 1);
    }

    void noBrokenFileEmptiesAtOnce()
    {
        RelinkRig rig;
        FCPMediaFile original = brokenLink(rig.media + "/L/a.mov", rig.media + "/Gone/a.mov", 10);
        original.isSymlink = false;
        original.symlinkTarget.reset();
        rig.model->loadBrokenFiles({original}, {QUuid::createUuid()}, {});
        QVERIFY(!rig.model->state().isSearching);
        QVERIFY(rig.model->state().entries.isEmpty());
    }

    // The record was made before a link's file was moved away: the links are
    // read on disk when the tab loads, and what is broken now is listed, as
    // link status and the records judge a link: a drive mounted under a
    // second name ("Shuttle-1") still leads to the file, a drive that is
    // not there is away, and a target of another kind is no healthy link.
    void aLinkBrokenSinceTheAnalysisIsListed_data()
    {
        QTest::addColumn<QString>("link");   // below the Media volume
        QTest::addColumn<QString>("target"); // "{volumes}" is the volumes folder
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("unmounted");
        QTest::newRow("healthy") << "L/kept.mov" << "{volumes}/Media/A/kept.mov" << false << false;
        QTest::newRow("moved away") << "L/moved.mov" << "{volumes}/Media/A/moved.mov" << true << false;
        QTest::newRow("a sibling sharing the healthy one's prefix, gone")
            << "L/kept 2.mov" << "{volumes}/Media/A/kept 2.mov" << true << false;
        QTest::newRow("relative, healthy") << "L/rel.mov" << "../A/kept.mov" << false << false;
        QTest::newRow("through a second mount point of its drive")
            << "L/shuttle.mov" << "{volumes}/Shuttle/Cards/take.mov" << false << false;
        QTest::newRow("gone from that drive too")
            << "L/shuttle gone.mov" << "{volumes}/Shuttle/Cards/gone.mov" << true << false;
        QTest::newRow("on a drive that is away") << "L/away.mov" << "{volumes}/Away/take.mov" << true << true;
        QTest::newRow("a target of another kind") << "L/sound.mov" << "{volumes}/Media/A/sound.m4a" << true << false;
    }
    void aLinkBrokenSinceTheAnalysisIsListed()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, broken);
        QFETCH(bool, unmounted);
        RelinkRig rig;
        const QString shuttle = rig.env.makeVolume("Shuttle-1");
        rig.volumes.setVolume(shuttle, "Shuttle");
        writeMedia(rig.media + "/A/kept.mov", 10);
        writeMedia(rig.media + "/A/sound.m4a", 10);
        writeMedia(shuttle + "/Cards/take.mov", 10);
        target.replace("{volumes}", rig.env.volumesFolder());
        const FCPMediaFile file = brokenLink(rig.media + u'/' + link, target, 10);
        rig.model->loadBrokenFiles({file}, {}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->state().isSearching, 10000);
        QCOMPARE(rig.model->state().entries.size(), broken ? 1 : 0);
        if (broken) {
            QCOMPARE(rig.model->state().entries.first().id, file.id);
            QCOMPARE(rig.model->state().entries.first().isOfflineDrive, unmounted);
        }
    }

    void expectedSizeFromTheCacheOfARelativeTarget()
    {
        // The link's target is read from the link's own folder.
        RelinkRig rig;
        GlobalFileMetadataCache cache(rig.clock);
        // Its load and write end before it goes: their results come back to it.
        const auto settle = qScopeGuard([&] { cache.waitUntilWritten(); });
        const QString link = rig.media + "/Rel/Links/clip.mov";
        cache.storeMetadata(rig.media + "/Rel/Media/clip.mov", 4321, rig.clock.now(), std::nullopt);
        FCPMediaFile file = brokenLink(link, "../Media/clip.mov", 0);
        QCOMPARE(FixBrokenLoad::resolveExpectedSize(file, {}, {"/"}), 4321);
        file.sizeBytes = 7;
        QCOMPARE(FixBrokenLoad::resolveExpectedSize(file, {{file.id, 99}}, {"/"}), 7);
        file.sizeBytes = -1;
        QCOMPARE(FixBrokenLoad::resolveExpectedSize(file, {{file.id, 99}}, {"/"}), 99);
    }

    // ---- durations ----

    void durationsArriveInBatchesOfEight_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<int>("measurable");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("20 measurable") << 20 << 20 << QList<int>{8, 8, 4};
        QTest::newRow("3 of 10 measurable") << 10 << 3 << QList<int>{3};
        QTest::newRow("exactly 8") << 8 << 8 << QList<int>{8};
    }
    void durationsArriveInBatchesOfEight()
    {
        QFETCH(int, candidates);
        QFETCH(int, measurable);
        QFETCH(QList<int>, batches);
        RelinkRig rig;
        QList<AlternativeCandidate> alternatives;
        QSet<QString> measurablePaths;
        for (int i = 0; i < candidates; ++i) {
            alternatives.append(candidateOn("Media", SizeMatchKind::exact, QString("/m/%1.mov").arg(i)));
            if (i < measurable)
                measurablePaths.insert(QString("/m/%1.mov").arg(i));
        }
        RelinkEntry video = rowNamed("v.mov", alternatives);
        RelinkEntry image = rowNamed("i.jpg", {candidateOn("Media", SizeMatchKind::exact, "/m/i.jpg")});
        image.brokenFile.mediaType = MediaKind::image;
        int measured = 0;
        auto model = makeModelMeasuring(rig, [&, measurablePaths](QString path, bool) -> QCoro::Task<MediaMetadata> {
            ++measured;
            if (!measurablePaths.contains(path))
                co_return MediaMetadata::error("unreadable");
            VideoMetadata::Fields fields;
            fields.duration = 12.5;
            co_return MediaMetadata::video(VideoMetadata(fields));
        });
        setRows(*model, {video, image}, {});
        QSignalSpy finished(model.get(), &AutoRelinkViewModel::candidateDurationsFinished);
        QList<int> seen;
        connect(model.get(), &AutoRelinkViewModel::stateChanged, [&](AutoRelinkField field) {
            if (field == AutoRelinkField::cachedAllFilesDistribution)
                seen.append(int(model->state().candidateDurations.size()));
        });
        model->setFixBrokenMatchedOnly(true);
        seen.clear();
        model->loadCandidateDurations();
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QCOMPARE(measured, candidates); // the image row costs nothing
        // With the matched-only filter on, each batch rebuilds the bars and the distribution.
        QList<int> batchSizes;
        int previous = 0;
        for (int total : seen) {
            batchSizes.append(total - previous);
            previous = total;
        }
        QCOMPARE(batchSizes, batches);
        QCOMPARE(model->state().candidateDurations.size(), measurable);
    }

    void cachedDurationsAreTakenAndOthersMeasured()
    {
        RelinkRig rig;
        GlobalFileMetadataCache cache(rig.clock);
        // Its load and write end before it goes: their results come back to it.
        const auto settle = qScopeGuard([&] { cache.waitUntilWritten(); });
        const QString root = rig.media + "/Durations";
        VideoMetadata::Fields known;
        known.duration = 42.0;
        cache.storeMetadata(root + "/known.mov", 10, rig.clock.now(), MediaMetadata::video(VideoMetadata(known)));
        cache.storeMetadata(root + "/still.mov", 10, rig.clock.now(), MediaMetadata::image(ImageMetadata()));
        cache.storeMetadata(root + "/broken.mov", 10, rig.clock.now(), MediaMetadata::error("unreadable"));
        QStringList measuredPaths;
        auto model = makeModelMeasuring(rig, [&](QString path, bool isVideo) -> QCoro::Task<MediaMetadata> {
            measuredPaths.append(path);
            AudioMetadata::Fields fields;
            fields.duration = isVideo ? 0.0 : 3.0;
            co_return MediaMetadata::audio(AudioMetadata(fields));
        });
        RelinkEntry row = rowNamed("v.mov", {candidateOn("Media", SizeMatchKind::exact, root + "/known.mov"),
                                             candidateOn("Media", SizeMatchKind::exact, root + "/still.mov"),
                                             candidateOn("Media", SizeMatchKind::exact, root + "/broken.mov")});
        RelinkEntry audio = rowNamed("a.wav", {candidateOn("Media", SizeMatchKind::exact, root + "/a.wav")});
        audio.brokenFile.mediaType = MediaKind::audio;
        setRows(*model, {row, audio}, {});
        QSignalSpy finished(model.get(), &AutoRelinkViewModel::candidateDurationsFinished);
        model->loadCandidateDurations();
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QCOMPARE(measuredPaths, (QStringList{root + "/still.mov", root + "/broken.mov", root + "/a.wav"}));
        const QHash<QUuid, double> &durations = model->state().candidateDurations;
        QCOMPARE(durations.value(row.alternatives[0].id), 42.0);
        QVERIFY(!durations.contains(row.alternatives[1].id)); // measured, no duration
        QCOMPARE(durations.value(audio.alternatives[0].id), 3.0);
    }

    void aNewLoadStopsTheDurationsOfTheOldOne()
    {
        RelinkRig rig;
        auto gate = std::make_shared<QFutureInterface<void>>();
        gate->reportStarted();
        int measured = 0;
        auto model = makeModelMeasuring(rig, [&, gate](QString, bool) -> QCoro::Task<MediaMetadata> {
            ++measured;
            QFuture<void> wait = gate->future();
            co_await wait;
            VideoMetadata::Fields fields;
            fields.duration = 5.0;
            co_return MediaMetadata::video(VideoMetadata(fields));
        });
        setRows(*model, {rowNamed("v.mov", {candidateOn("Media", SizeMatchKind::exact, "/m/1.mov"),
                                            candidateOn("Media", SizeMatchKind::exact, "/m/2.mov")})},
                {});
        model->loadCandidateDurations();
        QCOMPARE(measured, 1);
        model->loadBrokenFiles({}, {}, {}); // a new load: no broken file this time
        gate->reportFinished();
        test::drainEvents();
        QCOMPARE(measured, 1); // the old task ended before its next job
        QVERIFY(model->state().candidateDurations.isEmpty());
    }

    // ---- applying ----

    void applyProbesBeforeRenamingAndRecordsTheRenamedPath()
    {
        RelinkRig rig;
        const QString root = rig.media + "/Apply";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        // Row 1: a copy-suffixed candidate, renamed to the lost name, then linked.
        const QString copy = writeMedia(root + "/A/clip (fcp1).mov", 5000);
        FCPMediaFile clip = brokenLink(links + "/clip.mov", root + "/Gone/clip.mov", 5000);
        QVERIFY(QFile::link(root + "/Gone/clip.mov", clip.url));
        // Row 2: a size-only candidate that has the wrong size now: nothing is renamed or linked.
        const QString wrong = writeMedia(root + "/B/other.mov", 6000);
        FCPMediaFile take = brokenLink(links + "/take.mov", root + "/Gone/take.mov", 5000);
        QVERIFY(QFile::link(root + "/Gone/take.mov", take.url));
        // Row 3: an exact-name candidate given to a missing reference.
        const QString found = writeMedia(root + "/C/ref.mov", 100);
        FCPMediaFile ref = brokenLink(links + "/ref.mov", QString(), 100);
        ref.symlinkTarget.reset();
        ref.isSymlink = false;
        ref.isMissingReference = true;
        // Row 4: hidden by the search: not applied.
        const QString hiddenFile = writeMedia(root + "/D/zz.mp4", 10);
        FCPMediaFile zz = brokenLink(links + "/zz.mp4", root + "/Gone/zz.mp4", 10);

        auto row = [](const FCPMediaFile &file, const QString &path, CandidateMatchingMode mode) {
            RelinkEntry r = rowNamed(file.name, {candidateOn("Media", SizeMatchKind::exact, path, mode)});
            r.id = file.id;
            r.brokenFile = file;
            r.selectedAlternativeIndex = 0;
            return r;
        };
        RelinkEntry noChoice = row(zz, hiddenFile, CandidateMatchingMode::exactName);
        noChoice.id = QUuid::createUuid();
        noChoice.brokenFile.name = "nochoice.mov";
        noChoice.selectedAlternativeIndex.reset();
        setRows(*rig.model, {row(clip, copy, CandidateMatchingMode::normalizedName),
                             row(take, wrong, CandidateMatchingMode::sizeTypeOnly),
                             row(ref, found, CandidateMatchingMode::exactName),
                             row(zz, hiddenFile, CandidateMatchingMode::exactName), noChoice},
                {});
        rig.model->setSearchText("\tmov ");

        QCoro::waitFor(rig.model->applyFixBroken());
        const AutoRelinkViewState &state = rig.model->state();
        QVERIFY(!state.isRelinking);
        QCOMPARE(state.entries[0].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed));
        QCOMPARE(state.entries[2].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed));
        QCOMPARE(state.entries[3].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready)); // hidden
        QCOMPARE(state.entries[4].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready)); // no choice

        const QString renamed = root + "/A/clip.mov";
        QVERIFY(QFileInfo::exists(renamed));
        QCOMPARE(QFileInfo(clip.url).symLinkTarget(), renamed);
        QCOMPARE(rig.renameListener.renamed, (QList<std::pair<QString, QString>>{{copy, renamed}}));
        QCOMPARE(QFileInfo(ref.url).symLinkTarget(), found);

        const RelinkResult result = rig.model->fixBrokenRelinkResult();
        QCOMPARE(result.relinkedFileIds, (QSet<QUuid>{clip.id, ref.id}));
        QCOMPARE(result.newTargetPaths.value(clip.id), renamed);
        QCOMPARE(result.newTargetPaths.value(ref.id), found);
        QVERIFY(result.externalizedFileIds.isEmpty());
        QCOMPARE(state.relinkProgress, (Progress{3, 3}));
    }

    void aFailedProbeLeavesEveryFileAsItWas()
    {
        RelinkRig rig;
        const QString root = rig.media + "/Refused";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        const QString candidate = writeMedia(root + "/B/clip (fcp3).mov", 6000);
        FCPMediaFile clip = brokenLink(links + "/clip.mov", root + "/Gone/clip.mov", 5000);
        QVERIFY(QFile::link(root + "/Gone/clip.mov", clip.url));
        RelinkEntry r = rowNamed(clip.name, {candidateOn("Media", SizeMatchKind::exact, candidate,
                                                         CandidateMatchingMode::normalizedName)});
        r.id = clip.id;
        r.brokenFile = clip;
        r.selectedAlternativeIndex = 0;
        setRows(*rig.model, {r}, {});
        QCoro::waitFor(rig.model->applyFixBroken());
        QCOMPARE(rig.model->state().entries[0].status.kind, RelinkEntryStatus::Kind::failed);
        QVERIFY(!rig.model->state().entries[0].status.message.isEmpty());
        QVERIFY(rig.fileOperations.renames.isEmpty());
        QVERIFY(rig.fileOperations.swaps.isEmpty());
        QVERIFY(QFileInfo::exists(candidate));
        QCOMPARE(QFileInfo(clip.url).symLinkTarget(), root + "/Gone/clip.mov");
        QVERIFY(rig.renameListener.renamed.isEmpty());
        QVERIFY(rig.model->fixBrokenRelinkResult().relinkedFileIds.isEmpty());
    }

    // The rows are what the links read when the window listed them; the link
    // is turned only while it still reads that and still leads nowhere. One
    // that leads to its file again (its drive came back, the analysis's
    // record was old) or that another program re-pointed meanwhile keeps
    // what it has, and its row fails.
    void aLinkThatChangedSinceItWasListedKeepsWhatItHas_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the link after the rows were made
        QTest::addColumn<bool>("renaming");  // the copy found has another name, which the lost file's replaces
        QTest::addColumn<bool>("turned");
        for (const bool renaming : {false, true}) {
            const char *copy = renaming ? ", the copy named otherwise" : "";
            QTest::addRow("still broken%s", copy) << "none" << renaming << true;
            QTest::addRow("still broken, another spelling of the lost place%s", copy) << "respelled" << renaming << true;
            QTest::addRow("its file is back%s", copy) << "fileBack" << renaming << false;
            QTest::addRow("re-pointed to another file%s", copy) << "repointed" << renaming << false;
        }
        QTest::newRow("re-pointed to another lost place") << "repointedLost" << false << false;
        // The copy lies where the lost file was: its new name is the link's
        // own text, and the link leads to it once it is renamed.
        QTest::newRow("the copy beside the lost place, named otherwise") << "copyInLostPlace" << true << true;
    }
    void aLinkThatChangedSinceItWasListedKeepsWhatItHas()
    {
        QFETCH(QString, change);
        QFETCH(bool, renaming);
        QFETCH(bool, turned);
        RelinkRig rig;
        const QString root = rig.media + "/Changed";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        QDir().mkpath(root + "/Gone");
        const QString folder = change == "copyInLostPlace" ? "/Gone" : "/Found";
        const QString found = writeMedia(root + folder + (renaming ? "/clip (fcp1).mov" : "/clip.mov"), 5000);
        const QString candidate = root + folder + "/clip.mov"; // where the link leads once turned
        const QString lost = root + "/Gone/clip.mov";
        FCPMediaFile clip = brokenLink(links + "/clip.mov", lost, 5000);
        QVERIFY(QFile::link(lost, clip.url));
        RelinkEntry r = rowNamed(clip.name, {candidateOn("Media", SizeMatchKind::exact, found,
                                                         renaming ? CandidateMatchingMode::normalizedName
                                                                  : CandidateMatchingMode::exactName)});
        r.id = clip.id;
        r.brokenFile = clip;
        r.selectedAlternativeIndex = 0;
        setRows(*rig.model, {r}, {});

        QString now = lost;
        if (change == "respelled")
            now = root + "/Gone/./clip.mov";
        else if (change == "repointed")
            now = writeMedia(root + "/Fixed/clip.mov", 5000);
        else if (change == "repointedLost")
            now = root + "/Elsewhere/clip.mov";
        else if (change == "fileBack")
            writeMedia(lost, 5000);
        if (now != lost) {
            QVERIFY(QFile::remove(clip.url));
            QVERIFY(QFile::link(now, clip.url));
        }

        QCoro::waitFor(rig.model->applyFixBroken());
        const AutoRelinkViewState &state = rig.model->state();
        QCOMPARE(QFileInfo(clip.url).symLinkTarget(), turned ? candidate : QFileInfo(now).absoluteFilePath());
        QCOMPARE(state.entries[0].status.kind,
                 turned ? RelinkEntryStatus::Kind::completed : RelinkEntryStatus::Kind::failed);
        QCOMPARE(rig.model->fixBrokenRelinkResult().relinkedFileIds.contains(clip.id), turned);
        if (!turned)
            QCOMPARE(state.entries[0].status.message, localized("auto_relink_link_changed"));
        // A copy found under another name keeps it unless its link is turned.
        QCOMPARE(QFileInfo::exists(found), !turned || !renaming);
    }

    void aCancelStopsTheRelinksAfterTheFileItReached()
    {
        RelinkRig rig;
        const QString root = rig.media + "/Cancel";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        QList<RelinkEntry> rows;
        QList<FCPMediaFile> files;
        for (const QString name : {QStringLiteral("a.mov"), QStringLiteral("b.mov"), QStringLiteral("c.mov")}) {
            const QString candidate = writeMedia(root + "/Found/" + name, 100);
            FCPMediaFile file = brokenLink(links + "/" + name, root + "/Gone/" + name, 100);
            QVERIFY(QFile::link(root + "/Gone/" + name, file.url));
            RelinkEntry r = rowNamed(name, {candidateOn("Media", SizeMatchKind::exact, candidate,
                                                        CandidateMatchingMode::exactName)});
            r.id = file.id;
            r.brokenFile = file;
            r.selectedAlternativeIndex = 0;
            rows.append(r);
            files.append(file);
        }
        setRows(*rig.model, rows, {});
        CancellationToken cancel;
        rig.fileOperations.afterSwap = [cancel]() mutable { cancel.cancel(); };

        QCoro::waitFor(rig.model->applyFixBroken(FileJobControl{cancel, {}}));
        const AutoRelinkViewState &state = rig.model->state();
        QVERIFY(!state.isRelinking);
        QCOMPARE(rig.fileOperations.swaps.size(), 1);
        QCOMPARE(state.entries[0].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed));
        QCOMPARE(QFileInfo(files[0].url).symLinkTarget(), root + "/Found/a.mov");
        for (int i : {1, 2}) {
            QCOMPARE(state.entries[i].status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready));
            QCOMPARE(QFileInfo(files[i].url).symLinkTarget(), root + "/Gone/" + files[i].name);
        }
        QCOMPARE(rig.model->fixBrokenRelinkResult().relinkedFileIds, QSet<QUuid>{files[0].id});
    }

    // One run over rows that each end their own way: the result names every
    // row of the run once, in order, with how it ended; the rows a cancel
    // stops are undone (ready again, their links untouched), none failed.
    void theResultTellsHowEachRowEnded_data()
    {
        QTest::addColumn<QString>("rows"); // per row: ok, vanished (its chosen file), realFile (at the link), cancelAfter
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("one chosen file vanished, one link is a real file now")
            << "ok vanished realFile ok" << "succeeded failed failed succeeded";
        QTest::newRow("a cancel after the second link") << "ok cancelAfter ok ok" << "succeeded succeeded undone undone";
        QTest::newRow("one vanished, then a cancel after the first link")
            << "vanished cancelAfter ok" << "failed succeeded undone";
    }
    void theResultTellsHowEachRowEnded()
    {
        QFETCH(QString, rows);
        QFETCH(QString, outcomes);
        const QStringList kind = rows.split(u' ');
        RelinkRig rig;
        const QString root = rig.media + "/Shape";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        QList<RelinkEntry> entries;
        QList<FCPMediaFile> files;
        QList<QUuid> ids;
        QString cancelAt;
        for (qsizetype i = 0; i < kind.size(); ++i) {
            const QString name = QStringLiteral("clip%1.mov").arg(i);
            const QString candidate = writeMedia(root + "/Found/" + name, 100);
            FCPMediaFile file = brokenLink(links + "/" + name, root + "/Gone/" + name, 100);
            QVERIFY(QFile::link(root + "/Gone/" + name, file.url));
            RelinkEntry r = rowNamed(name, {candidateOn("Media", SizeMatchKind::exact, candidate,
                                                        CandidateMatchingMode::exactName)});
            r.id = file.id;
            r.brokenFile = file;
            r.selectedAlternativeIndex = 0;
            entries.append(r);
            files.append(file);
            ids.append(file.id);
            if (kind[i] == "vanished")
                QVERIFY(QFile::remove(candidate));
            if (kind[i] == "realFile") {
                QVERIFY(QFile::remove(file.url));
                writeMedia(file.url, 100);
            }
            if (kind[i] == "cancelAfter")
                cancelAt = file.url;
        }
        setRows(*rig.model, entries, {});
        CancellationToken cancel;
        rig.fileOperations.afterSwap = [&rig, cancel, cancelAt]() mutable {
            if (!rig.fileOperations.swaps.isEmpty() && rig.fileOperations.swaps.last().first == cancelAt)
                cancel.cancel();
        };

        const FileJobResult run = QCoro::waitFor(rig.model->applyFixBroken(FileJobControl{cancel, {}}));
        test::verifyJobShape(run, ids, outcomes);
        if (QTest::currentTestFailed())
            return;
        const AutoRelinkViewState &state = rig.model->state();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const FileJobItem &item = run.items[i];
            QCOMPARE(item.path, files[i].url);
            const RelinkEntryStatus::Kind shown = state.entries[i].status.kind;
            switch (item.outcome) {
            case FileJobOutcome::succeeded:
                QCOMPARE(shown, RelinkEntryStatus::Kind::completed);
                QCOMPARE(QFileInfo(files[i].url).symLinkTarget(), root + "/Found/" + files[i].name);
                break;
            case FileJobOutcome::failed:
                QCOMPARE(shown, RelinkEntryStatus::Kind::failed);
                QCOMPARE(item.error->code, kind[i] == "vanished" ? FileJobErrorCode::notVerified
                                                                 : FileJobErrorCode::linkFailed);
                QCOMPARE(item.error->textKey, QStringLiteral("symlink_creation_failed"));
                QCOMPARE(item.error->text, state.entries[i].status.message);
                break;
            default:
                QCOMPARE(shown, RelinkEntryStatus::Kind::ready);
                QCOMPARE(QFileInfo(files[i].url).symLinkTarget(), root + "/Gone/" + files[i].name);
                break;
            }
        }
        QCOMPARE(rig.model->fixBrokenRelinkResult().relinkedFileIds.size(), run.count(FileJobOutcome::succeeded));
    }

    void aRunHoldsTheWatcherAndRescanSwitchesToItsEnd()
    {
        RelinkRig rig;
        P2RestartProfiler profiler(rig.clock);
        FCPLibraryStorageManager store(rig.clock, profiler);
        GlobalFileMetadataCache metadata(rig.clock);
        const auto settle = qScopeGuard([&] { metadata.waitUntilWritten(); });
        FCPLibraryWatcher watcher(FCPLibraryWatcher::Services{store, metadata, rig.page1, rig.volumeEvents, rig.clock});
        MonitoredFoldersManager monitored(MonitoredFoldersManager::Services{store, watcher, rig.volumeEvents, rig.clock, {}});
        GatedRenames operations;
        const QString root = rig.media + "/Held";
        const QString copy = writeMedia(root + "/A/clip (fcp1).mov", 100);
        FCPMediaFile clip = brokenLink(root + "/Lib.fcpbundle/E/clip.mov", root + "/Gone/clip.mov", 100);
        RelinkEntry r = rowNamed(clip.name, {candidateOn("Media", SizeMatchKind::exact, copy,
                                                         CandidateMatchingMode::normalizedName)});
        r.id = clip.id;
        r.brokenFile = clip;
        r.selectedAlternativeIndex = 0;

        int renames = 0;
        for (bool releaseModel : {false, true}) {
            auto model = std::make_unique<AutoRelinkViewModel>(AutoRelinkViewModel::Services{
                rig.clock, rig.page1, rig.page2, rig.volumeEvents, rig.preferences, rig.mediaIndex, rig.snapshots,
                operations, nullptr, nullptr, &watcher, &monitored, {}, {}, {}, {}, {}, {}, [] { return 2; }});
            model->setEntriesForTesting({r}, {});
            watcher.setSuspendCount(0);
            auto run = model->applyFixBroken();
            QCOMPARE(watcher.suspendCount(), 1);
            QVERIFY(monitored.autoRescanSuspended());
            // The link is looked at on a worker before its copy is renamed.
            ++renames;
            QTRY_COMPARE(operations.entered, renames);
            if (releaseModel)
                model.reset(); // the window closed while the rename ran
            operations.release();
            test::drainEvents();
            QTRY_VERIFY(run.isReady());
            QCOMPARE(watcher.suspendCount(), 0);
            QVERIFY(!monitored.autoRescanSuspended());
            if (!releaseModel)
                QCOMPARE(model->state().entries[0].status.kind, RelinkEntryStatus::Kind::failed); // rename refused
        }
    }

    void relinkWidth_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("width");
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("four") << 4 << 4;
        QTest::newRow("sixteen") << 16 << 8;
    }
    void relinkWidth()
    {
        QFETCH(int, processors);
        QFETCH(int, width);
        QCOMPARE(FixBrokenLoad::relinkWidth(processors), width);
        QCOMPARE(MediaIndexCache::statWidth(processors), std::min(width, 6));
    }

    void existingLinkTarget()
    {
        TestEnvironment env;
        const QString root = env.root();
        writeMedia(root + "/Media/a.mov", 3);
        QDir().mkpath(root + "/Links");
        QVERIFY(QFile::link("../Media/a.mov", root + "/Links/a.mov"));
        QVERIFY(QFile::link("../Media/gone.mov", root + "/Links/gone.mov"));
        QCOMPARE(LibrarySymlinkResolution::existingLinkTargetURL(root + "/Links/a.mov"), std::optional(root + "/Media/a.mov"));
        QCOMPARE(LibrarySymlinkResolution::existingLinkTargetURL(root + "/Links/gone.mov"), std::nullopt);
        QCOMPARE(LibrarySymlinkResolution::existingLinkTargetURL(root + "/Media/a.mov"), std::nullopt);
    }

private:
    static void setRows(AutoRelinkViewModel &model, const QList<RelinkEntry> &rows,
                        const QHash<QString, bool> &existence);
    static std::unique_ptr<AutoRelinkViewModel> makeModelMeasuring(
        RelinkRig &rig, std::function<QCoro::Task<MediaMetadata>(QString, bool)> measure);
};

void FixBrokenTest::setRows(AutoRelinkViewModel &model, const QList<RelinkEntry> &rows,
                            const QHash<QString, bool> &existence)
{
    model.setEntriesForTesting(rows, existence);
}

std::unique_ptr<AutoRelinkViewModel> FixBrokenTest::makeModelMeasuring(
    RelinkRig &rig, std::function<QCoro::Task<MediaMetadata>(QString, bool)> measure)
{
    return std::make_unique<AutoRelinkViewModel>(AutoRelinkViewModel::Services{
        rig.clock, rig.page1, rig.page2, rig.volumeEvents, rig.preferences, rig.mediaIndex, rig.snapshots,
        rig.fileOperations, &rig.knownLocations, nullptr, nullptr, nullptr, {}, [] { return QList<MediaFolder>{}; },
        [] { return quint64(1); }, {}, {}, std::move(measure), [] { return 4; }});
}

QTEST_GUILESS_MAIN(FixBrokenTest)
#include "tst_fixbroken.moc"

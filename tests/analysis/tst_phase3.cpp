// Phase 3 of a folder: reuse of stored subfolder analyses, the launch's
// admission, a cancelled or stalled run, and the folder's own result.

#include "analysis/AnalysisEngine.h"
#include "analysis/FolderMatching.h"
#include "analysis/LibrarySnapshotCache.h"
#include "analysis/AnalysisTesting.h"
#include "core/Log.h"
#include "support/FakeMemoryInfo.h"

using namespace rc;
using namespace rc::test;

class TestPhase3 : public QObject
{
    Q_OBJECT

private:
    // /Media/F on disk with A (a.mov) and B (b.mov), each with a Phase 2 date.
    static MediaFolder makeFolder(AnalysisTestRun &run, const QDateTime &date)
    {
        const QString root = run.env.makeFolder(QStringLiteral("F"), {QStringLiteral("A/a.mov"), QStringLiteral("B/b.mov")});
        MediaFolder folder = folderValue(root);
        MediaSubfolder a = subfolder(root, QStringLiteral("A"), {QStringLiteral("a.mov")});
        MediaSubfolder b = subfolder(root, QStringLiteral("B"), {QStringLiteral("b.mov")});
        a.lastModificationDate = date;
        b.lastModificationDate = date;
        folder.subfolders = {a, b};
        folder.recalculateCachedCounts();
        return folder;
    }
    static LibraryRecords usingA(AnalysisTestRun &run)
    {
        return {{run.media(QStringLiteral("One.fcpbundle")),
                 libraryRecord({libraryFile(run.media(QStringLiteral("F/A/a.mov")))})}};
    }
    static EngineCallbacks quietCallbacks(QList<qint64> *completed = nullptr)
    {
        EngineCallbacks cb;
        cb.onStep1Progress = [](double) -> QCoro::Task<> { co_return; };
        cb.onSubfolderCompleted = [completed](qint64 n) -> QCoro::Task<> {
            if (completed)
                completed->append(n);
            co_return;
        };
        cb.onBatchProgress = [](QString, double) -> QCoro::Task<> { co_return; };
        return cb;
    }
    static SubfolderBatchResult runEngine(AnalysisTestRun &run, const MediaFolder &folder, const LibraryRecords &libraries)
    {
        FolderLibraryTracker tracker = run.tracker();
        EngineInput in;
        in.folder = folder;
        QHash<QString, qint64> counts;
        collectAnalyzableSubfolderCounts(folder.subfolders, in.subfolderURLs, counts);
        in.libraries = libraries;
        in.storedAnalyses = run.stores.folderAnalyses.makeSaveSnapshot();
        in.folderURL = *folder.resolvedURL;
        in.librarySnapshot = LibrarySnapshotID::compute(libraries);
        return await(runAnalysisEngine(tracker, in, quietCallbacks(), CancellationToken::none()));
    }

private slots:
    // Reuse needs the current version, the same libraries and the same date
    // (to the second the store keeps): a record matched against other
    // libraries would call a file unused that a new library uses.
    void reuse_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<int>("snapshot"); // 0 none, 1 same, 2 another
        QTest::addColumn<qint64>("dateOffsetMs");
        QTest::addColumn<bool>("reused");
        QTest::newRow("all the same") << 4LL << 1 << 0LL << true;
        QTest::newRow("same second, other milliseconds") << 4LL << 1 << 400LL << true;
        QTest::newRow("next second, 200 ms apart") << 4LL << 1 << 1200LL << false;
        QTest::newRow("30 s apart") << 4LL << 1 << 30000LL << false;
        QTest::newRow("older version") << 3LL << 1 << 0LL << false;
        QTest::newRow("no library set recorded") << 4LL << 0 << 0LL << false;
        QTest::newRow("other libraries") << 4LL << 2 << 0LL << false;
    }
    void reuse()
    {
        QFETCH(qint64, version);
        QFETCH(int, snapshot);
        QFETCH(qint64, dateOffsetMs);
        QFETCH(bool, reused);
        const LibrarySnapshotID current{QStringLiteral("aa")};
        StoredFolderAnalysis record;
        record.version = version;
        record.folderModificationDate = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 800), Qt::UTC);
        if (snapshot == 1)
            record.librarySnapshotID = current;
        if (snapshot == 2)
            record.librarySnapshotID = LibrarySnapshotID{QStringLiteral("bb")};
        const QDateTime onDisk = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).addMSecs(dateOffsetMs);
        QCOMPARE(isReusableAnalysis(record, onDisk, current), reused);
    }

    void aLibraryChangeInvalidatesReuse()
    {
        AnalysisTestRun run;
        const MediaFolder folder = makeFolder(run, run.clock.now().addDays(-1));
        LibraryRecords libraries = usingA(run);
        const SubfolderBatchResult first = runEngine(run, folder, libraries);
        QCOMPARE(first.cachedCount, 0);
        QCOMPARE(first.completions.size(), 2);

        const SubfolderBatchResult again = runEngine(run, folder, libraries);
        QCOMPARE(again.cachedCount, 2);
        QVERIFY(again.completions.isEmpty());
        QCOMPARE(again.rootAnalysisResult->usedFiles, 1);

        // A second library now uses b.mov: nothing stored may be reused.
        libraries.insert(run.media(QStringLiteral("Two.fcpbundle")),
                         libraryRecord({libraryFile(run.media(QStringLiteral("F/B/b.mov")))}));
        const SubfolderBatchResult changed = runEngine(run, folder, libraries);
        QCOMPARE(changed.cachedCount, 0);
        QCOMPARE(changed.completions.size(), 2);
        QVERIFY(changed.rootAnalysisResult);
        QCOMPARE(changed.rootAnalysisResult->usedFiles, 2);
        QVERIFY(changed.rootModDate);
    }

    // Most runs see the very records of the run before: they reuse its
    // digest, and handing it out keeps it for the next one.
    void theLibrariesDigestIsKeptWhileTheRecordsAreTheSame()
    {
        AnalysisTestRun run;
        const LibraryRecords libraries = usingA(run);
        const LibrarySnapshotID expected = LibrarySnapshotID::compute(libraries);
        LibrarySnapshotCache cache;
        QVERIFY(!cache.cached(libraries));
        QCOMPARE(await(cache.snapshotOf(libraries)), expected);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(cache.cached(libraries), std::optional<LibrarySnapshotID>(expected));
            QCOMPARE(await(cache.snapshotOf(libraries)), expected);
        }
        QCOMPARE(cache.cached(libraries), std::optional<LibrarySnapshotID>(expected));

        // Equal records that are not the same ones, and changed ones, are
        // digested anew; the store's empty digest is never kept.
        LibraryRecords equal;
        for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
            equal.insert(it.key(), it.value());
        QVERIFY(!cache.cached(equal));
        QCOMPARE(await(cache.snapshotOf(equal)), expected);
        LibraryRecords changed = equal;
        changed.insert(run.media(QStringLiteral("Two.fcpbundle")),
                       libraryRecord({libraryFile(run.media(QStringLiteral("F/B/b.mov")))}));
        QVERIFY(!cache.cached(changed));
        QVERIFY(await(cache.snapshotOf(changed)) != expected);
        const LibraryRecords none;
        QCOMPARE(await(cache.snapshotOf(none)), LibrarySnapshotID());
        QVERIFY(!cache.cached(none));
    }

    void launchCompletesTheFolder()
    {
        Phase3TestRun run;
        MediaFolder folder = makeFolder(run, run.clock.now().addDays(-1));
        run.registry->setFolders({folder});
        run.setLibraries(usingA(run));
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        run.runPhase3(folder);

        const MediaFolder after = run.folder(folder.id);
        QCOMPARE(after.loadState, FolderLoadState::complete);
        QCOMPARE(after.loadingProgress, 1.0);
        QVERIFY(after.isFullyLoaded);
        QVERIFY(!run.launcher->hasTask(folder.id));
        // Two subfolders from the batch, then the folder itself.
        QCOMPARE(announced.count(), 3);
        QCOMPARE(announced.last().at(0).toString(), *folder.resolvedURL);
        const auto root = run.stores.folderAnalyses.getFromMemory(*folder.resolvedURL, true);
        QVERIFY(root);
        QCOMPARE(root->analysisResult.usedFiles, 1);
        QCOMPARE(run.more.usage.batches.size(), 1);
        QCOMPARE(run.more.usage.updates.size(), 1);
        QVERIFY(!run.stores.dirtyQueue.isEmpty());
        QCOMPARE(run.registry->subfolderAnalysisState().value(folder.subfolders[0].url).state,
                 SubfolderAnalysisState::completed());
    }

    // A finished run stores the folder's own result whether or not any
    // library exists: without one, page 2 would call a folder that was
    // analysed "not analysed" for ever.
    void theFolderEndsAnalysedWithOrWithoutLibraries_data()
    {
        QTest::addColumn<bool>("withSubfolders");
        QTest::addColumn<bool>("withLibrary");
        QTest::addColumn<int>("used");
        QTest::newRow("subfolders, a library") << true << true << 1;
        QTest::newRow("subfolders, no library") << true << false << 0;
        QTest::newRow("files only, a library") << false << true << 1;
        QTest::newRow("files only, no library") << false << false << 0;
    }
    void theFolderEndsAnalysedWithOrWithoutLibraries()
    {
        QFETCH(bool, withSubfolders);
        QFETCH(bool, withLibrary);
        QFETCH(int, used);
        Phase3TestRun run;
        MediaFolder folder;
        if (withSubfolders) {
            folder = makeFolder(run, run.clock.now().addDays(-1));
        } else {
            const QString root = run.env.makeFolder(QStringLiteral("F"), {QStringLiteral("a.mov"), QStringLiteral("b.mov")});
            folder = folderValue(root);
            folder.files = {mediaFile(root, QStringLiteral("a.mov")), mediaFile(root, QStringLiteral("b.mov"))};
            folder.recalculateCachedCounts();
        }
        run.registry->setFolders({folder});
        const QString usedPath = withSubfolders ? run.media(QStringLiteral("F/A/a.mov")) : run.media(QStringLiteral("F/a.mov"));
        if (withLibrary)
            run.setLibraries({{run.media(QStringLiteral("One.fcpbundle")), libraryRecord({libraryFile(usedPath)})}});
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        run.runPhase3(folder);

        QCOMPARE(run.folder(folder.id).loadState, FolderLoadState::complete);
        const auto root = run.stores.folderAnalyses.getFromMemory(*folder.resolvedURL, true);
        QVERIFY(root);
        QCOMPARE(root->analysisResult.totalFiles, 2);
        QCOMPARE(root->analysisResult.usedFiles, used);
        QCOMPARE(announced.last().at(0).toString(), *folder.resolvedURL);
    }

    void aCancelledRunLeavesNoFolderEnrichingAndStoresNothing()
    {
        Phase3TestRun run;
        MediaFolder folder = makeFolder(run, run.clock.now().addDays(-1));
        run.registry->setFolders({folder});
        run.setLibraries(usingA(run));
        run.stores.tasks.setAnalyzing(true, AnalysisOwner::page2);
        // Cancelled as soon as the run reports progress.
        QObject::connect(run.registry.get(), &MediaFoldersService::foldersChanged, run.registry.get(), [&] {
            if (run.launcher->hasTask(folder.id) && run.folder(folder.id).loadingProgress > 0.2)
                run.launcher->cancelFolderAnalysis(folder.id);
        });
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        run.runPhase3(folder);

        const MediaFolder after = run.folder(folder.id);
        QCOMPARE(after.loadState, FolderLoadState::usable);
        QVERIFY(!run.stores.tasks.ownerState(AnalysisOwner::page2)->isAnalyzing);
        QCOMPARE(announced.count(), 0);
        QVERIFY(!run.stores.folderAnalyses.getFromMemory(*folder.resolvedURL, true));
        QVERIFY(run.more.usage.batches.isEmpty());
    }

    void admission_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("fastPath");
        QTest::addColumn<bool>("gate");
        QTest::newRow("5000 local") << 5000LL << true << true << false;
        QTest::newRow("5000 network") << 5000LL << false << false << false;
        QTest::newRow("5001 local") << 5001LL << true << false << false;
        QTest::newRow("29999") << 29999LL << true << false << false;
        QTest::newRow("30000") << 30000LL << true << false << true;
    }
    void admission()
    {
        QFETCH(qint64, files);
        QFETCH(bool, local);
        QFETCH(bool, fastPath);
        QFETCH(bool, gate);
        Phase3TestRun run;
        MediaFolder folder = folderValue(run.media("F"));
        folder.cachedTotalFileCount = files;
        run.registry->setFolders({folder});
        const Phase3Launcher::Options options = run.launcher->phase3Options(folder.id, local);
        QCOMPARE(options.isFastPath, fastPath);
        QCOMPARE(options.requiresSerialization, gate);
        // An unregistered folder always waits on the gate.
        QVERIFY(run.launcher->phase3Options(QUuid::createUuid(), true).requiresSerialization);
    }

    void largeFoldersAndCachedFolders_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<FolderLoadState>("state");
        QTest::newRow("249999 with a cache entry: ramped to complete") << 249999LL << FolderLoadState::complete;
        QTest::newRow("250000: protected, the cache not consulted") << 250000LL << FolderLoadState::degraded;
    }
    void largeFoldersAndCachedFolders()
    {
        QFETCH(qint64, files);
        QFETCH(FolderLoadState, state);
        Phase3TestRun run;
        MediaFolder folder = folderValue(run.media("F"));
        folder.cachedTotalFileCount = files;
        run.registry->setFolders({folder});
        run.registry->addToSubfolderAnalysisCacheIndex(folder.id);
        auto launch = run.launcher->launchPhase3Analysis(folder.id, *folder.resolvedURL, true, std::nullopt);
        for (int i = 0; i < 4; ++i)
            run.clock.advance(Phase3Launcher::kRampPause);
        await(std::move(launch));
        QCOMPARE(run.folder(folder.id).loadState, state);
        QVERIFY(!run.launcher->hasTask(folder.id));
    }

    void stallAndBackstop_data()
    {
        QTest::addColumn<bool>("isStall");
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("local stall") << true << true << "로컬 stall 5분";
        QTest::newRow("network stall") << true << false << "NAS stall 15분";
        QTest::newRow("local backstop") << false << true << "로컬 backstop 60분";
        QTest::newRow("network backstop") << false << false << "NAS backstop 180분";
    }
    void stallAndBackstop()
    {
        QFETCH(bool, isStall);
        QFETCH(bool, isLocal);
        QFETCH(QString, reason);
        Phase3TestRun run;
        MediaFolder folder = folderValue(run.media("F"));
        run.registry->setFolders({folder});
        QStringList lines;
        const int observer = addLogObserver([&](const QString &line) { lines.append(line); });
        run.launcher->handlePhase3Timeout(folder.id, *folder.resolvedURL, isStall, isLocal);
        removeLogObserver(observer);
        QCOMPARE(run.folder(folder.id).loadState, FolderLoadState::degraded);
        QCOMPARE(run.folder(folder.id).scanCompletionReason, ScanCompletionReason::timedOut);
        QVERIFY(lines.contains(QStringLiteral("⏰ [Phase 3] 분석 타임아웃: F (") + reason + u')'));
    }

    // A running analysis is watched: progress that has not risen more than
    // half a percent above where it last rose, for the volume's limit, is a
    // stall; progress that keeps rising, however slowly, runs on to the
    // backstop. The run is held at the
    // memory gate (critical pressure keeps it waiting) while the test moves
    // the folder's progress and the clock.
    void theWatchdogTellsStallsFromLongRuns_data()
    {
        QTest::addColumn<double>("risePerPoll");
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("firesAtSeconds");
        QTest::newRow("local, creeping") << 0.0001 << true << "로컬 stall 5분" << 330;
        QTest::newRow("local, slow but rising") << 0.002 << true << "로컬 backstop 60분" << 3600;
        QTest::newRow("local, moving") << 0.006 << true << "로컬 backstop 60분" << 3600;
        QTest::newRow("network, creeping") << 0.0001 << false << "NAS stall 15분" << 930;
        QTest::newRow("network, moving") << 0.006 << false << "NAS backstop 180분" << -1;
    }
    void theWatchdogTellsStallsFromLongRuns()
    {
        QFETCH(double, risePerPoll);
        QFETCH(bool, isLocal);
        QFETCH(QString, reason);
        QFETCH(int, firesAtSeconds);
        FakeMemoryInfo memory(16 * FakeMemoryInfo::GiB, 0, platform::MemoryPressure::critical);
        MemoryInfoOverride held(memory);
        Phase3TestRun run;
        MediaFolder folder = folderValue(run.media("F"));
        folder.cachedTotalFileCount = 30000; // waits for the gate
        run.registry->setFolders({folder});
        QStringList lines;
        const int observer = addLogObserver([&](const QString &line) { lines.append(line); });
        await(run.launcher->launchPhase3Analysis(folder.id, *folder.resolvedURL, isLocal, std::nullopt));
        QVERIFY(run.launcher->hasTask(folder.id));
        int elapsed = 0;
        while (run.launcher->hasTask(folder.id) && elapsed < 4000) {
            elapsed += 30;
            const double progress = risePerPoll * (elapsed / 30);
            run.registry->updateFolder(folder.id, [progress](MediaFolder &f) { f.loadingProgress = progress; });
            run.clock.advance(Phase3Launcher::kWatchdogInterval);
            drainEvents();
        }
        removeLogObserver(observer);
        if (firesAtSeconds < 0) {
            // Still running past an hour: only the longer backstop of a
            // network volume would end it.
            QVERIFY(run.launcher->hasTask(folder.id));
            return;
        }
        QCOMPARE(elapsed, firesAtSeconds);
        QCOMPARE(run.folder(folder.id).scanCompletionReason, ScanCompletionReason::timedOut);
        QVERIFY(lines.contains(QStringLiteral("⏰ [Phase 3] 분석 타임아웃: F (") + reason + u')'));
    }

    void rootMatchKeepsSeedsAndFindsRootFilesOnAnotherMount()
    {
        AnalysisTestRun run;
        run.mountMediaTwice();
        MediaFolder folder = makeFolder(run, run.clock.now());
        folder.files = {sizedFile(*folder.resolvedURL, QStringLiteral("root.mov"), 16),
                        sizedFile(*folder.resolvedURL, QStringLiteral("spare.mov"), 16)};
        folder.recalculateCachedCounts();
        const QString lib = run.media(QStringLiteral("One.fcpbundle"));
        const MatchedFile seeded{QUuid::createUuid(), folder.subfolders[0].files[0].url, "a.mov", MatchType::symlink, 16,
                                 MediaKind::video, "16 bytes"};
        FolderAnalysisResult seed;
        seed.libraryMatches = {LibraryMatch{QUuid::createUuid(), lib, "One", {seeded}}};
        const LibraryRecords libraries{
            {lib, libraryRecord({libraryFile(folder.subfolders[0].files[0].url),
                                 libraryFile(run.otherMount(QStringLiteral("F/root.mov"))),
                                 libraryFile(run.media(QStringLiteral("Other/spare.mov")))})}};
        const FolderAnalysisResult root = matchFolderAgainstLibraries(folder, {{folder.subfolders[0].url, seed}}, libraries);
        QCOMPARE(root.totalFiles, 4);
        QCOMPARE(usedPathsOf(root), sortedPaths({seeded.filePath, *folder.resolvedURL + "/root.mov"}));
        QCOMPARE(root.libraryMatches.size(), 1);
        QCOMPARE(root.libraryMatches[0].matchedFiles[0].id, seeded.id); // the seed's stays
        QCOMPARE(root.reusableFilePaths, QStringList{*folder.resolvedURL + "/spare.mov"});
    }
};

QTEST_GUILESS_MAIN(TestPhase3)
#include "tst_phase3.moc"

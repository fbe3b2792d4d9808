// The appearance of page 2: the restore, its progress, the usage preload and
// the reconnection of running pipelines.
#include "page2/Page2PartRigs.h"

#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2UsagePreload.h"
#include "storage/StoredFolderAnalysis.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage2Restore : public QObject
{
    Q_OBJECT

private slots:
    void twoAppearancesDuringOneRestoreStartOneTask()
    {
        Page2Rig rig;
        const MediaFolder a = folderAt(rig.env.root() + "/a");
        rig.folders.list = {a};
        rig.folders.structureRestored = false;
        rig.folders.holdRestore = true;
        Page2ViewModel &model = rig.make();
        QSignalSpy finished(&model.restore(), &Page2Restore::restoreOrPreloadFinished);
        await(model.restore().page2OnAppear());
        QVERIFY(model.restore().isRestoreOrPreloadRunning());
        QVERIFY(model.restoreProgress().isRestoringFromStorage());
        QCOMPARE(model.restoreProgress().restoringFolderIds(), QSet<QUuid>{a.id});
        QCOMPARE(model.restoreProgress().restoringProgress().value(a.id), 0.0);
        model.restoreProgress().recordRestoreProgress(a.id, 0.4);
        model.restoreProgress().flushRestoreProgress();
        await(model.restore().page2OnAppear());
        QCOMPARE(rig.folders.restoreCalls, 1);
        QCOMPARE(model.restoreProgress().restoringProgress().value(a.id), 0.4); // left as it was
        rig.folders.releaseRestore();
        QVERIFY(reached(finished, 1));
        QVERIFY(!model.restoreProgress().isRestoringFromStorage());
        QVERIFY(model.restoreProgress().isUsageDataReady());
        QVERIFY(model.restoreProgress().restoringFolderIds().isEmpty());
        QVERIFY(model.restoreProgress().restoringProgress().isEmpty());
    }

    void withNoFoldersOnlyTheUsagePreloadRuns()
    {
        Page2Rig rig;
        rig.folders.structureRestored = false;
        Page2ViewModel &model = rig.make();
        QSignalSpy finished(&model.restore(), &Page2Restore::restoreOrPreloadFinished);
        QSignalSpy restoring(&model.restoreProgress(), &Page2RestoreProgress::isRestoringFromStorageChanged);
        QSignalSpy progress(&model.restoreProgress(), &Page2RestoreProgress::restoringProgressChanged);
        await(model.restore().page2OnAppear());
        QVERIFY(reached(finished, 1));
        QCOMPARE(rig.folders.restoreCalls, 0);
        QCOMPARE(restoring.size(), 2); // true, then false
        QVERIFY(model.restoreProgress().isUsageDataReady());
        QVERIFY(!model.restoreProgress().isRestoringFromStorage());
        QVERIFY(model.restoreProgress().restoringProgress().isEmpty());
        QVERIFY(rig.usage.addedUsedPaths.isEmpty());
        Q_UNUSED(progress);
    }

    void everythingRestoredAndReadyStartsNothing()
    {
        Page2Rig rig;
        rig.folders.list = {folderAt(rig.env.root() + "/a")};
        Page2ViewModel &model = rig.make();
        QSignalSpy finished(&model.restore(), &Page2Restore::restoreOrPreloadFinished);
        await(model.restore().page2OnAppear());
        QVERIFY(reached(finished, 1)); // the first preload
        await(model.restore().page2OnAppear());
        QVERIFY(!model.restore().isRestoreOrPreloadRunning());
        QVERIFY(model.restoreProgress().restoringFolderIds().isEmpty());
        QVERIFY(model.restoreProgress().restoringProgress().isEmpty());
        drainEvents();
        QCOMPARE(finished.size(), 1);
    }

    void progressWithinOneFlushIsPublishedOnce()
    {
        Page2PartRig<Page2PreloadParts> rig;
        const QUuid id = QUuid::createUuid();
        Page2PreloadParts &parts = rig.make();
        QSignalSpy progress(&parts.restoreProgress, &Page2RestoreProgress::restoringProgressChanged);
        QSignalSpy ids(&parts.restoreProgress, &Page2RestoreProgress::restoringFolderIdsChanged);
        parts.restoreProgress.recordRestoreProgress(id, 0.2);
        rig.clock.advance(30ms);
        parts.restoreProgress.recordRestoreProgress(id, 0.6);
        rig.clock.advance(30ms);
        parts.restoreProgress.recordRestoreProgress(id, 1.0);
        QCOMPARE(progress.size(), 0);
        rig.clock.advance(40ms);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(parts.restoreProgress.restoringProgress().value(id), 1.0);
        rig.clock.advance(500ms);
        QCOMPARE(progress.size(), 1);
    }

    void runningFoldersAreTheUnfinishedOnesNotInMemory_data()
    {
        QTest::addColumn<bool>("fullyLoaded");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("running");
        QTest::newRow("still loading") << false << false << false << true << true << false << true;
        QTest::newRow("loaded, background analysis") << true << true << false << true << true << false << true;
        QTest::newRow("loaded, no background") << true << false << false << true << true << false << false;
        QTest::newRow("offline") << false << false << true << true << true << false << false;
        QTest::newRow("inaccessible") << false << false << false << false << true << false << false;
        QTest::newRow("scan not complete") << false << false << false << true << false << false << false;
        QTest::newRow("its analysis in memory") << false << false << false << true << true << true << false;
    }
    void runningFoldersAreTheUnfinishedOnesNotInMemory()
    {
        QFETCH(bool, fullyLoaded);
        QFETCH(bool, background);
        QFETCH(bool, offline);
        QFETCH(bool, accessible);
        QFETCH(bool, scanned);
        QFETCH(bool, inMemory);
        QFETCH(bool, running);
        Page2Rig rig;
        MediaFolder folder = folderAt(rig.env.root() + "/a");
        folder.isFullyLoaded = fullyLoaded;
        folder.isOffline = offline;
        folder.isAccessible = accessible;
        folder.isScanComplete = scanned;
        if (background)
            rig.folders.backgroundIds = {folder.id};
        if (inMemory) {
            rig.analyses.saveAnalysis(*folder.resolvedURL, rig.clock.now(), FolderAnalysisResult{});
        }
        Page2ViewModel &model = rig.make();
        QCOMPARE(model.restore().isRunningFolder(folder), running);
    }

    void plansFollowTheExpandedSubfolders()
    {
        Page2PartRig<Page2PreloadParts> rig;
        const QString r = rig.env.root() + "/m";
        MediaFolder expanded =
            folderAt(r, {}, {subfolderAt(r + "/A", {}, {subfolderAt(r + "/A/A1", {fileAt(r + "/A/A1/x.mov")})}),
                             subfolderAt(r + "/B", {}, {subfolderAt(r + "/B/B1", {fileAt(r + "/B/B1/y.mov")})})});
        MediaFolder collapsed = folderAt(rig.env.root() + "/n", {}, {subfolderAt(rig.env.root() + "/n/S")});
        MediaFolder gone = folderAt(rig.env.root() + "/g");
        gone.resolvedURL.reset();
        rig.folders.list = {expanded, collapsed, gone};
        rig.folders.expandedIds = {expanded.id};
        rig.folders.expandedPaths = {r + "/A"};
        Page2PreloadParts &parts = rig.make();
        const QList<FolderPreloadPlan> plans = parts.usagePreload.buildFolderPreloadPlans();
        QCOMPARE(plans.size(), 3);
        QStringList urls;
        for (const FolderPreloadTarget &target : plans.at(0).targets)
            urls.append(target.url);
        QCOMPARE(urls, (QStringList{r, r + "/A", r + "/A/A1", r + "/B"}));
        QCOMPARE(plans.at(1).targets.size(), 1);
        QVERIFY(plans.at(2).targets.isEmpty());
    }

    void aPlanReadsTheStoreForFoldersWithFiles()
    {
        Page2PartRig<Page2PreloadParts> rig;
        const QString r = rig.env.root() + "/m";
        FolderAnalysisResult stored;
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.matchedFiles = {MatchedFile{QUuid::createUuid(), r + "/x.mov", "x.mov"}};
        stored.libraryMatches = {match};
        rig.analyses.saveAnalysis(r, rig.clock.now(), stored);
        Page2PreloadParts &parts = rig.make();
        const FolderPreloadPlan plan{QUuid::createUuid(), {{r, 3}, {r + "/empty", 0}, {r + "/unknown", 2}}};
        const FolderPreloadResult result = QCoro::waitFor(parts.usagePreload.preloadFolderPlan(plan));
        QCOMPARE(result.loadedCount, 2);
        QCOMPARE(result.cacheHitCount, 1);
        QCOMPARE(result.totalPathsLoaded, 1);
        QCOMPARE(result.usedPaths, QSet<QString>{r + "/x.mov"});
        QCOMPARE(result.analyzedCount, 0);
    }

    void sevenFoldersPreloadThreeAtATimeWithBatchedLightSyncs()
    {
        Page2PartRig<Page2PreloadParts> rig;
        for (int i = 0; i < 7; ++i)
            rig.folders.list.append(folderAt(rig.env.root() + QStringLiteral("/f%1").arg(i)));
        rig.folders.list[2].resolvedURL.reset(); // no targets: still completes
        Page2PreloadParts &parts = rig.make();
        QSignalSpy ids(&parts.restoreProgress, &Page2RestoreProgress::restoringFolderIdsChanged);
        QSignalSpy folders(&parts.registered, &Page2RegisteredFolders::foldersChanged);
        parts.restoreProgress.restoringProgress(); // seeded by the constructor's sync
        QCOMPARE(parts.restoreProgress.restoringFolderIds().size(), 7);
        // Every folder ends within 0.2 s: light syncs at the fifth and at the end.
        rig.folders.list.first().isOffline = true; // something for a light sync to copy
        await(parts.usagePreload.preloadAllFolderUsageData());
        QVERIFY(parts.restoreProgress.isUsageDataReady());
        QCOMPARE(rig.usage.addedUsedPaths.size(), 7);
        QCOMPARE(ids.size(), 7);
        QVERIFY(parts.restoreProgress.restoringFolderIds().isEmpty());
        for (const MediaFolder &folder : rig.folders.list)
            QCOMPARE(parts.restoreProgress.restoringProgress().value(folder.id), 1.0);
        QCOMPARE(folders.size(), 1); // one light sync copied the change; the later one found it done
        QVERIFY(parts.registered.folders().first().isOffline);
    }

    // The folders come back from the lightweight restore without their paths;
    // the structure restore resolves them, and the preload reads the store
    // for the paths it resolved.
    void thePreloadReadsTheFoldersTheRestoreResolved()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        MediaFolder a = folderAt(r, {fileAt(r + "/x.mov")});
        a.resolvedURL.reset();
        rig.folders.list = {a};
        rig.folders.structureRestored = false;
        rig.folders.onRestore = [&] {
            rig.folders.list[0].resolvedURL = r;
            ++rig.folders.revision;
        };
        FolderAnalysisResult stored;
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.matchedFiles = {MatchedFile{QUuid::createUuid(), r + "/x.mov", "x.mov"}};
        stored.libraryMatches = {match};
        rig.analyses.saveAnalysis(r, rig.clock.now(), stored);
        Page2ViewModel &model = rig.make();
        QSignalSpy finished(&model.restore(), &Page2Restore::restoreOrPreloadFinished);
        await(model.restore().page2OnAppear());
        QVERIFY(reached(finished, 1));
        QCOMPARE(rig.usage.addedUsedPaths, (QList<QSet<QString>>{{r + "/x.mov"}}));
    }

    // Seven plans, at most three store reads at once: each read that ends
    // starts the next plan's, and each folder is handled as its read ends.
    void sevenPlansReadTheStoreThreeAtATime()
    {
        Page2PartRig<Page2PreloadParts> rig;
        for (int i = 0; i < 7; ++i) {
            const QString path = rig.env.root() + QStringLiteral("/f%1").arg(i);
            rig.folders.list.append(folderAt(path, {fileAt(path + "/clip.mov")}));
        }
        Page2PreloadParts &parts = rig.make();
        using Read = QFutureInterface<std::optional<StoredFolderAnalysis>>;
        QList<std::pair<QString, std::shared_ptr<Read>>> reads;
        Page2UsagePreload &preload = parts.usagePreload;
        preload.readStoredAnalysisHook = [&reads](QString url) -> QCoro::Task<std::optional<StoredFolderAnalysis>> {
            auto read = std::make_shared<Read>();
            read->reportStarted();
            reads.append({url, read});
            co_return co_await read->future();
        };
        auto finish = [&](int index) {
            StoredFolderAnalysis record;
            LibraryMatch match;
            match.id = QUuid::createUuid();
            match.matchedFiles = {MatchedFile{QUuid::createUuid(), reads.at(index).first + "/clip.mov", "clip.mov"}};
            record.analysisResult.libraryMatches = {match};
            reads.at(index).second->reportResult(std::optional<StoredFolderAnalysis>(record));
            reads.at(index).second->reportFinished();
            drainEvents();
        };
        bool done = false;
        auto run = [](Page2UsagePreload *preload, bool *finished) -> QCoro::Task<> {
            co_await preload->preloadAllFolderUsageData();
            *finished = true;
        };
        run(&preload, &done);
        drainEvents();
        QCOMPARE(reads.size(), 3);
        // Out of order: the second read ends first and the fourth plan starts.
        finish(1);
        QCOMPARE(reads.size(), 4);
        QCOMPARE(reads.at(3).first, rig.folders.list.at(3).resolvedURL.value());
        QVERIFY(!parts.restoreProgress.restoringFolderIds().contains(rig.folders.list.at(1).id));
        QVERIFY(parts.restoreProgress.restoringFolderIds().contains(rig.folders.list.at(0).id));
        finish(0);
        finish(2);
        QCOMPARE(reads.size(), 6);
        QVERIFY(!done);
        for (int i : {3, 4, 5}) {
            finish(i);
            QCOMPARE(reads.size(), 7); // never more than three in flight
        }
        QVERIFY(!done);
        finish(6);
        QVERIFY(done);
        QVERIFY(parts.restoreProgress.isUsageDataReady());
        QList<QString> handled;
        for (const QSet<QString> &paths : std::as_const(rig.usage.addedUsedPaths))
            handled.append(*paths.cbegin());
        const QString root = rig.env.root();
        QCOMPARE(handled, (QList<QString>{root + "/f1/clip.mov", root + "/f0/clip.mov", root + "/f2/clip.mov",
                                          root + "/f3/clip.mov", root + "/f4/clip.mov", root + "/f5/clip.mov",
                                          root + "/f6/clip.mov"}));
    }

    void aRestoreAfterAnAppearanceReconnectsRunningFoldersOnce()
    {
        Page2Rig rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isFullyLoaded = false;
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        await(model.restore().page2OnAppear());
        QVERIFY(model.restore().isReconnectingPipelines());
        QVERIFY(rig.tasks.hasAnalysisTask(AnalysisOwner::page2));
        await(model.restore().page2OnAppear()); // a chain runs: no second one
        // The pipeline polls until the folder is loaded.
        rig.folders.list.first().isFullyLoaded = true;
        rig.clock.advance(1000ms);
        drainEvents();
        QVERIFY(!model.restore().isReconnectingPipelines());
        QCOMPARE(rig.folders.needsGlobalAnalysisWrites.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPage2Restore)
#include "tst_page2restore.moc"

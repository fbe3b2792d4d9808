// Subscriptions, folder invalidation, the state sync, the light and coalesced
// syncs and the event handlers, on the fake clock.
#include "page2/Page2PartRigs.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2UsageMarks.h"

#include <QTest>
#include <QThreadPool>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage2Syncs : public QObject
{
    Q_OBJECT

    // Lets the queued bus deliveries run, then time pass.
    static void pass(FakeClock &clock, std::chrono::milliseconds by)
    {
        drainEvents();
        clock.advance(by);
    }

private slots:
    // ---- invalidation ----

    void oneWindowOfInvalidationsGivesOneReanalysis()
    {
        Page2Rig rig;
        const QString a = rig.env.root() + "/a";
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(a);
        emit rig.bus.foldersInvalidated({a});
        pass(rig.clock, 100ms);
        emit rig.bus.foldersInvalidated({a, rig.env.root() + "/b"});
        pass(rig.clock, 100ms);
        QVERIFY(rig.analysed.isEmpty()); // still collecting
        pass(rig.clock, 150ms);
        QCOMPARE(rig.analysed, QStringList{a});
        pass(rig.clock, 1000ms);
        QCOMPARE(rig.analysed, QStringList{a});
    }

    void anInvalidationAffectsTheSelectionOrItsAncestorsOnly_data()
    {
        QTest::addColumn<QString>("invalidated");
        QTest::addColumn<bool>("affects");
        QTest::newRow("the selection") << "/m/bc" << true;
        QTest::newRow("its parent") << "/m" << true;
        QTest::newRow("a sibling sharing the prefix") << "/m/b" << false;
        QTest::newRow("a folder inside it") << "/m/bc/x" << false;
        QTest::newRow("a longer sibling") << "/m/bcd" << false;
    }
    void anInvalidationAffectsTheSelectionOrItsAncestorsOnly()
    {
        QFETCH(QString, invalidated);
        QFETCH(bool, affects);
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/bc"));
        model.invalidation().handleFolderInvalidation({invalidated});
        QCOMPARE(rig.analysed, affects ? QStringList{"/m/bc"} : QStringList{});
    }

    void aDroppedInvalidationRunsOnceWhenTheWindowEnds()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a"));
        model.invalidation().handleFolderInvalidation({"/m/a"});
        QCOMPARE(rig.analysed.size(), 1);
        pass(rig.clock, 100ms);
        model.invalidation().handleFolderInvalidation({"/m/a"});
        model.invalidation().handleFolderInvalidation({"/m"});
        QCOMPARE(rig.analysed.size(), 1); // inside the window
        pass(rig.clock, 200ms);
        QCOMPARE(rig.analysed.size(), 2); // the change that came late still reaches the pane
        pass(rig.clock, 1000ms);
        QCOMPARE(rig.analysed.size(), 2);
        model.invalidation().handleFolderInvalidation({"/m/a"});
        QCOMPARE(rig.analysed.size(), 3);
    }

    void invalidationsDuringAnAnalysisAreHandledOnceWhenItEnds()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a"));
        model.selection().setIsAnalyzing(true);
        model.invalidation().handleFolderInvalidation({"/m/a"});
        model.invalidation().handleFolderInvalidation({"/m"});
        pass(rig.clock, 1000ms);
        QVERIFY(rig.analysed.isEmpty());
        QCOMPARE(model.invalidation().pendingInvalidationURLs().size(), 2);
        model.selection().setIsAnalyzing(false);
        drainEvents();
        QCOMPARE(rig.analysed, QStringList{"/m/a"});
        QVERIFY(model.invalidation().pendingInvalidationURLs().isEmpty());
        pass(rig.clock, 1000ms);
        QCOMPARE(rig.analysed.size(), 1);
    }

    void theSelfDeletionSuppressionIsBoundToTheDeletedFolder_data()
    {
        QTest::addColumn<bool>("selectOtherFirst");
        QTest::addColumn<int>("analysesAfterFirst");
        QTest::newRow("the deleted folder's invalidation is swallowed") << false << 0;
        QTest::newRow("a new selection clears it") << true << 1;
    }
    void theSelfDeletionSuppressionIsBoundToTheDeletedFolder()
    {
        QFETCH(bool, selectOtherFirst);
        QFETCH(int, analysesAfterFirst);
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a"));
        model.selection().suppressNextInvalidationForSelfDeletion();
        if (selectOtherFirst)
            model.selection().setSelectedFolderURL(QStringLiteral("/m/b"));
        const QString selected = *model.selection().selectedFolderURL();
        model.invalidation().handleFolderInvalidation({selected});
        QCOMPARE(rig.analysed.size(), analysesAfterFirst);
        QVERIFY(!model.selection().isInvalidationSuppressed());
        pass(rig.clock, 400ms);
        model.invalidation().handleFolderInvalidation({selected});
        QCOMPARE(rig.analysed.size(), analysesAfterFirst + 1);
    }

    void theSuppressionDoesNotSwallowAnotherFoldersInvalidation()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a"));
        model.selection().suppressNextInvalidationForSelfDeletion();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a")); // the same selection again
        QVERIFY(model.selection().isInvalidationSuppressed());
        model.selection().setSelectedFolderURL(QStringLiteral("/n/c"));
        model.invalidation().handleFolderInvalidation({"/n"});
        QCOMPARE(rig.analysed, QStringList{"/n/c"});
    }

    void otherInvalidatedFoldersAreWarmedInTheStore()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(QStringLiteral("/m/a"));
        QSignalSpy warmed(&model.invalidation(), &Page2Invalidation::invalidationWarmUpFinished);
        model.invalidation().handleFolderInvalidation({"/m/a", "/other"});
        QVERIFY(reached(warmed, 1));
        model.invalidation().handleFolderInvalidation({"/unrelated"});
        drainEvents();
        QCOMPARE(warmed.size(), 1);
    }

    // ---- debounces and the coalesced syncs ----

    void aBurstOfRegistryNoticesGivesOneSync()
    {
        Page2Rig rig;
        const QString a = rig.env.root() + "/a";
        rig.folders.list = {folderAt(a)};
        Page2ViewModel &model = rig.make();
        QSignalSpy folders(&model.registered(), &Page2RegisteredFolders::foldersChanged);
        for (int i = 0; i < 5; ++i) {
            rig.folders.list.first().cachedTotalFileCount = i + 1;
            ++rig.folders.revision;
            emit rig.folders.foldersChanged();
            pass(rig.clock, 100ms);
        }
        QVERIFY(!model.stateSync().isCoalescedStateSyncRunning());
        pass(rig.clock, 300ms);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(model.stateSync().lastSyncedManagerStateRevision(), rig.folders.revision);
        pass(rig.clock, 1000ms);
        QVERIFY(!model.stateSync().isCoalescedStateSyncRunning());
    }

    void anUnchangedRevisionStartsNothing()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        emit rig.folders.foldersChanged();
        emit rig.folders.pausedTasksChanged();
        pass(rig.clock, 400ms);
        QVERIFY(!model.stateSync().isCoalescedStateSyncRunning());
        QVERIFY(!model.stateSync().hasPendingCoalescedStateSync());
    }

    void aNoticeDuringAnInteractionIsDeferred()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        model.interactionGate().beginHighPriorityInteraction();
        ++rig.folders.revision;
        emit rig.folders.stateRevisionChanged(rig.folders.revision);
        emit rig.usage.willChange();
        pass(rig.clock, 400ms);
        QVERIFY(model.interactionGate().hasDeferredStateSync());
        QVERIFY(model.interactionGate().hasDeferredUsageSync());
        QVERIFY(!model.stateSync().isCoalescedStateSyncRunning());
        QVERIFY(!model.stateSync().isCoalescedUsageSyncRunning());
    }

    void usageNoticesCoalesceIntoOneApplication()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy versions(&model.usageMarks(), &Page2UsageMarks::cacheVersionChanged);
        for (int i = 0; i < 4; ++i) {
            rig.usage.version = i + 1;
            emit rig.usage.willChange();
            pass(rig.clock, 200ms);
        }
        QCOMPARE(versions.size(), 0);
        pass(rig.clock, 350ms);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(model.usageMarks().cacheVersion(), 4);
    }

    void whileThePipelineRunsStatePassesApplyOnlyTheLightSync()
    {
        Page2Rig rig;
        MediaFolder a = folderAt(rig.env.root() + "/a", {fileAt(rig.env.root() + "/a/x.mov")});
        rig.folders.list = {a};
        rig.folders.summary = {3, 1500};
        Page2ViewModel &model = rig.make();
        rig.tasks.setAnalyzing(true, AnalysisOwner::page2);
        // A rename the light sync does not carry.
        rig.folders.list.first().files = {fileAt(rig.env.root() + "/a/y.mov")};
        rig.folders.list.first().loadingProgress = 0.5;
        ++rig.folders.revision;
        emit rig.folders.foldersChanged();
        pass(rig.clock, 300ms);
        QVERIFY(model.stateSync().isCoalescedStateSyncRunning());
        QCOMPARE(model.registered().folders().first().loadingProgress, 0.5);
        QCOMPARE(model.registered().folders().first().files.first().name, QStringLiteral("x.mov"));
        QCOMPARE(model.stateSync().lastSyncedManagerStateRevision(), rig.folders.revision);
        // The next pass comes 500 ms later (1500 subfolder entries).
        ++rig.folders.revision;
        emit rig.folders.foldersChanged();
        pass(rig.clock, 300ms); // the debounce raises the flag
        pass(rig.clock, 150ms);
        QVERIFY(model.stateSync().hasPendingCoalescedStateSync());
        pass(rig.clock, 100ms);
        QVERIFY(!model.stateSync().hasPendingCoalescedStateSync());
    }

    // ---- the state sync ----

    void aSyncPublishesOnlyWhatChanged()
    {
        Page2Rig rig;
        rig.folders.list = {folderAt(rig.env.root() + "/a")};
        rig.folders.summary = {5, 1};
        rig.folders.subfolderStates = {{"/a/s", SubfolderAnalysisProgress{"/a/s", {}, 1, 2}}};
        Page2ViewModel &model = rig.make();
        QCOMPARE(model.registered().subfolderAnalysisState().size(), 1);
        QSignalSpy folders(&model.registered(), &Page2RegisteredFolders::foldersChanged);
        QSignalSpy scan(&model.registered(), &Page2RegisteredFolders::isScanCompleteChanged);
        QSignalSpy paused(&model.registered(), &Page2RegisteredFolders::pausedTasksChanged);
        QSignalSpy subfolders(&model.registered(), &Page2RegisteredFolders::subfolderAnalysisStateChanged);
        const QList<MediaFolder> before = model.registered().folders();
        model.stateSync().syncStateFromRegistry();
        QCOMPARE(folders.size() + scan.size() + paused.size() + subfolders.size(), 0);
        QVERIFY(model.registered().folders().isSharedWith(before));

        // The map alone moves nothing; a new summary revision copies it.
        rig.folders.subfolderStates.insert("/a/t", SubfolderAnalysisProgress{"/a/t", {}, 0, 1});
        model.stateSync().syncStateFromRegistry();
        QCOMPARE(subfolders.size(), 0);
        rig.folders.summary.revision = 6;
        model.stateSync().syncStateFromRegistry();
        QCOMPARE(subfolders.size(), 1);
        QCOMPARE(model.registered().subfolderAnalysisState().size(), 2);

        rig.folders.scanComplete = true;
        rig.folders.paused = {rig.folders.list.first().id};
        model.stateSync().syncStateFromRegistry();
        QCOMPARE(scan.size(), 1);
        QCOMPARE(paused.size(), 1);
        QCOMPARE(folders.size(), 0);
    }

    void aTreeChangeWithEqualCountsReplacesTheFolders_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("a renamed root file") << 0;
        QTest::newRow("a renamed file two levels down") << 1;
        QTest::newRow("a replaced subfolder") << 2;
    }
    void aTreeChangeWithEqualCountsReplacesTheFolders()
    {
        QFETCH(int, change);
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {
            folderAt(r, {fileAt(r + "/x.mov")},
                     {subfolderAt(r + "/A", {}, {subfolderAt(r + "/A/B", {fileAt(r + "/A/B/b.mov")})})})};
        Page2ViewModel &model = rig.make();
        MediaFolder &folder = rig.folders.list.first();
        if (change == 0)
            folder.files = {fileAt(r + "/y.mov")};
        else if (change == 1)
            folder.subfolders = {subfolderAt(r + "/A", {}, {subfolderAt(r + "/A/B", {fileAt(r + "/A/B/c.mov")})})};
        else
            folder.subfolders = {subfolderAt(r + "/Z", {}, {subfolderAt(r + "/Z/B", {fileAt(r + "/Z/B/b.mov")})})};
        QVERIFY(model.registered().foldersNeedReplacement(rig.folders.list));
        // The same trees shared with the registry need nothing.
        model.stateSync().syncStateFromRegistry();
        QVERIFY(!model.registered().foldersNeedReplacement(rig.folders.list));
    }

    void aReorderedRegistryIsReplacedWholeByTheLightSync()
    {
        Page2PartRig<Page2RegisteredParts> rig;
        const MediaFolder a = folderAt(rig.env.root() + "/a");
        const MediaFolder b = folderAt(rig.env.root() + "/b");
        rig.folders.list = {a, b};
        Page2RegisteredParts &parts = rig.make();
        rig.folders.list = {b, a};
        rig.folders.paused = {a.id};
        parts.registered.syncLightweightFolderStates();
        QCOMPARE(parts.registered.folders().first().id, b.id);
        QVERIFY(parts.registered.pausedTasks().isEmpty()); // skipped in that call
    }

    void theLightSyncRepublishesProgressAboveOneHundredth_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("republished");
        QTest::newRow("0.501 to 0.509") << 0.501 << 0.509 << false;
        QTest::newRow("0.50 to 0.52") << 0.50 << 0.52 << true;
    }
    void theLightSyncRepublishesProgressAboveOneHundredth()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, republished);
        Page2PartRig<Page2RegisteredParts> rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isFullyLoaded = false;
        a.loadingProgress = from;
        rig.folders.list = {a};
        Page2RegisteredParts &parts = rig.make();
        rig.folders.list.first().loadingProgress = to;
        QSignalSpy folders(&parts.registered, &Page2RegisteredFolders::foldersChanged);
        parts.registered.syncLightweightFolderStates();
        QCOMPARE(folders.size(), republished ? 1 : 0);
        QCOMPARE(parts.registered.folders().first().loadingProgress, republished ? to : from);
    }

    void theLightSyncWaitsItsInterval()
    {
        Page2PartRig<Page2RegisteredParts> rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        rig.folders.list = {a};
        rig.folders.summary = {1, 2500};
        Page2RegisteredParts &parts = rig.make();
        QCOMPARE(parts.registered.lightweightSyncInterval(), 800ms);
        parts.registered.syncLightweightFolderStates();
        rig.folders.list.first().isOffline = true;
        rig.clock.advance(700ms);
        parts.registered.syncLightweightFolderStates();
        QVERIFY(!parts.registered.folders().first().isOffline);
        rig.clock.advance(100ms);
        parts.registered.syncLightweightFolderStates();
        QVERIFY(parts.registered.folders().first().isOffline);
    }

    void aFolderBecomingLoadedBringsItsTree()
    {
        Page2PartRig<Page2RegisteredParts> rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isFullyLoaded = false;
        rig.folders.list = {a};
        Page2RegisteredParts &parts = rig.make();
        MediaFolder &registryFolder = rig.folders.list.first();
        registryFolder.isFullyLoaded = true;
        registryFolder.files = {fileAt(rig.env.root() + "/a/x.mov")};
        registryFolder.recalculateCachedCounts();
        parts.registered.syncLightweightFolderStates();
        QCOMPARE(parts.registered.folders().first().files.size(), 1);
    }

    void theChangeNoticeIsLimitedPerInterval_data()
    {
        QTest::addColumn<bool>("pipeline");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("idle") << false << 250;
        QTest::newRow("the page 2 pipeline runs") << true << 350;
    }
    void theChangeNoticeIsLimitedPerInterval()
    {
        QFETCH(bool, pipeline);
        QFETCH(int, intervalMs);
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        if (pipeline)
            rig.tasks.setAnalyzing(true, AnalysisOwner::page2);
        QSignalSpy notices(&model.stateSync(), &Page2StateSync::objectWillChange);
        model.stateSync().requestLocalObjectWillChange();
        QCOMPARE(notices.size(), 1); // the first one at once
        rig.clock.advance(100ms);
        model.stateSync().requestLocalObjectWillChange();
        model.stateSync().requestLocalObjectWillChange();
        QCOMPARE(notices.size(), 1);
        rig.clock.advance(std::chrono::milliseconds(intervalMs - 1));
        QCOMPARE(notices.size(), 1);
        rig.clock.advance(1ms);
        QCOMPARE(notices.size(), 2);
        rig.clock.advance(1000ms);
        QCOMPARE(notices.size(), 2);
    }

    void aCancelledChangeNoticeSendsNothing()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy notices(&model.stateSync(), &Page2StateSync::objectWillChange);
        model.stateSync().requestLocalObjectWillChange();
        model.stateSync().requestLocalObjectWillChange();
        model.refresh().setUpdatingFolderIds({QUuid::createUuid()});
        model.cancelAllTasks();
        QVERIFY(model.refresh().updatingFolderIds().isEmpty());
        rig.clock.advance(1000ms);
        QCOMPARE(notices.size(), 1);
    }

    // ---- handlers ----

    void theSortPreferencesRebuildOnChangeOnly()
    {
        Page2Rig rig;
        rig.folders.list = {folderAt(rig.env.root() + "/b"), folderAt(rig.env.root() + "/a")};
        Page2ViewModel &model = rig.make();
        QSignalSpy rows(&model.rows(), &Page2Rows::flatDisplayItemsChanged);
        drainEvents();
        QCOMPARE(rows.size(), 0); // subscribing delivers no current value
        rig.preferences.setMediaFolderSortDirection(LibrarySortDirection::descending);
        drainEvents();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rig.rowIds().first(), rig.env.root() + "/b");
        rig.preferences.setMediaFolderSortField(LibrarySortField::creationDate);
        drainEvents();
        QVERIFY(rows.size() >= 2);
        // A date order reads the roots' dates on a worker and rebuilds once
        // more when they arrive, never more than that.
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QVERIFY(rows.size() <= 3);
    }

    void aFolderRemovedByThePageIsSwallowedOnce()
    {
        Page2Rig rig;
        const MediaFolder a = folderAt(rig.env.root() + "/a");
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        model.removal().removeFolder(a.id);
        QCOMPARE(rig.folders.removed, QList<QUuid>{a.id});
        QVERIFY(model.registered().folders().isEmpty());
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events.first().first, AnalyticsEvent::p2FolderRemoved);
        QSignalSpy rows(&model.rows(), &Page2Rows::flatDisplayItemsChanged);
        drainEvents(); // the bus's own announcement
        QCOMPARE(rows.size(), 0);
        emit rig.bus.folderRemoved(a.id);
        drainEvents();
        QCOMPARE(rows.size(), 1);
    }

    void anAnalysisOfAnotherFolderChangesNothing()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        FolderAnalysisResult result;
        result.totalFiles = 3;
        emit rig.bus.analysisCompleted("/m/a", result);
        drainEvents();
        QCOMPARE(model.selection().analysisResult().totalFiles, 0);
        model.selection().setSelectedFolderURL(QStringLiteral("/m/b"));
        model.selection().setIsAnalyzing(true);
        emit rig.bus.analysisCompleted("/m/a", result);
        drainEvents();
        QVERIFY(model.selection().isAnalyzing());
        emit rig.bus.analysisCompleted("/m/b", result);
        drainEvents();
        QVERIFY(!model.selection().isAnalyzing());
        QCOMPARE(model.selection().analysisResult().totalFiles, 3);
        QCOMPARE(model.selection().lastAnalyzedAt(), std::optional<QDateTime>(rig.clock.now()));
    }

    void colourEventsAndUsageStateReplaceTheColours()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        emit rig.bus.folderColorsUpdated({{"/a", true}, {"/b", false}});
        drainEvents();
        QCOMPARE(model.usageMarks().folderColors().value("/a"), UsageColor::yellow);
        QCOMPARE(model.usageMarks().folderColors().value("/b"), UsageColor::gray);
        emit rig.bus.folderColorsUpdated({});
        drainEvents();
        QVERIFY(model.usageMarks().folderColors().isEmpty());

        // An unchanged version leaves the colours alone.
        rig.usage.fileColourMap = {{"/a/x.mov", UsageColor::yellow}};
        model.rows().applyUsageState();
        QVERIFY(model.usageMarks().fileColors().isEmpty());
        rig.usage.version = 2;
        model.rows().applyUsageState();
        QCOMPARE(model.usageMarks().fileColors().size(), 1);
        emit rig.bus.cacheVersionChanged(9);
        drainEvents();
        QCOMPARE(model.usageMarks().cacheVersion(), 9);
    }

    void theMatchMapsFollowTheResult()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        FolderAnalysisResult result;
        LibraryMatch match;
        match.id = QUuid::createUuid();
        MatchedFile audio{QUuid::createUuid(), "/x/a.wav", "a.wav"};
        audio.mediaType = MediaKind::audio;
        MatchedFile ten{QUuid::createUuid(), "/x/Clip 10.mov", "Clip 10.mov"};
        MatchedFile two{QUuid::createUuid(), "/x/Clip 2.mov", "Clip 2.mov"};
        match.matchedFiles = {audio, ten, two};
        LibraryMatch empty;
        empty.id = QUuid::createUuid();
        result.libraryMatches = {match, empty};
        model.selection().setAnalysisResult(result);
        model.libraryMatches().setExpandedLibraryId(match.id);
        model.selection().rebuildLibraryMatchMaps();
        QCOMPARE(model.libraryMatches().libraryOrder(), (QList<QUuid>{match.id, empty.id}));
        QCOMPARE(model.libraryMatches().libraryIdToFileIds().value(match.id), (QList<QUuid>{two.id, ten.id, audio.id}));
        QVERIFY(model.libraryMatches().libraryIdToFileIds().value(empty.id).isEmpty());
        QCOMPARE(model.libraryMatches().fileIdToLibraryId().value(audio.id), match.id);
        QCOMPARE(model.libraryMatches().analysisNavigator().items(), (QList<QUuid>{two.id, ten.id, audio.id}));
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::optional<QUuid>(match.id));

        model.libraryMatches().setActiveSection(Page2Section::libraryMatches);
        model.selection().setAnalysisResult(emptyFolderAnalysisResult());
        model.selection().rebuildLibraryMatchMaps();
        QVERIFY(model.libraryMatches().libraryOrder().isEmpty());
        QVERIFY(model.libraryMatches().matchedFileMap().isEmpty());
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::nullopt);
        QCOMPARE(model.libraryMatches().activeSection(), Page2Section::folderList);
    }

    void aFileAloneWithReusableMatchesIsConnectable()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        FolderAnalysisResult result;
        result.libraryMatches = {LibraryMatch{}};
        model.selection().setAnalysisResult(result);
        model.selection().setSelectedFileURL(QStringLiteral("/x/a.mov"));
        QVERIFY(!model.selection().isSelectedFileConnectable());
        rig.usage.reusable = {"/x/a.mov"};
        QVERIFY(model.selection().isSelectedFileConnectable());
        model.selection().setSelectedFolderURL(QStringLiteral("/x"));
        QVERIFY(!model.selection().isSelectedFileConnectable());
    }

    void revalidationClearsOnlyWhatLiesInAnOfflineFolder()
    {
        Page2Rig rig;
        MediaFolder offline = folderAt(rig.env.root() + "/off");
        offline.isOffline = true;
        rig.folders.list = {offline, folderAt(rig.env.root() + "/on")};
        Page2ViewModel &model = rig.make();
        QList<std::optional<QString>> checked;
        model.removal().checkSelectionExistsHook = [&](std::optional<QString> file, std::optional<QString>) {
            checked.append(file);
        };
        model.removal().revalidateSelection();
        QVERIFY(checked.isEmpty()); // nothing selected, nothing checked
        model.selection().setSelectedFileURL(rig.env.root() + "/on/a.mov");
        model.removal().revalidateSelection();
        QCOMPARE(checked.size(), 1);
        model.selection().setSelectedFileURL(rig.env.root() + "/off/a.mov");
        model.selection().setLastAnalyzedAt(rig.clock.now());
        model.removal().revalidateSelection();
        QCOMPARE(model.selection().selectedFileURL(), std::nullopt);
        QCOMPARE(model.selection().lastAnalyzedAt(), std::nullopt);
        QCOMPARE(checked.size(), 1);
    }

    void aRootStillLoadingIsNotToggled()
    {
        Page2Rig rig;
        MediaFolder loading = folderAt(rig.env.root() + "/a");
        loading.isFullyLoaded = false;
        rig.folders.list = {loading};
        Page2ViewModel &model = rig.make();
        model.expansion().toggleRootFolderExpanded(loading.id);
        model.expansion().toggleRootFolderExpanded(QUuid::createUuid());
        QVERIFY(rig.folders.toggled.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPage2Syncs)
#include "tst_page2syncs.moc"

// The refresh of a root folder and its cascade over the folders nested in it,
// and the gate that holds syncs back while the folder picker is open.
#include "page2/Page2Testing.h"

#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

// Moves the fake clock in small steps until the spy has `count` signals.
bool runUntil(Page2Rig &rig, QSignalSpy &spy, int count = 1)
{
    for (int step = 0; step < 2000 && spy.size() < count; ++step) {
        QCoreApplication::processEvents();
        rig.clock.advance(10ms);
    }
    return spy.size() >= count;
}

} // namespace

class TestPage2Refresh : public QObject
{
    Q_OBJECT

private slots:
    void aFolderWithNothingNestedPublishesNoMarkers()
    {
        Page2Rig rig;
        const MediaFolder root = folderAt(rig.env.root() + "/m");
        rig.folders.list = {root};
        Page2ViewModel &model = rig.make();
        QSignalSpy markers(&model.refresh(), &Page2Refresh::updatingFolderIdsChanged);
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        LogCapture log;
        model.refresh().refreshFolder(root.id);
        QVERIFY(runUntil(rig, done));
        QCOMPARE(markers.size(), 0);
        QCOMPARE(rig.folders.refreshed, QList<QUuid>{root.id});
        QCOMPARE(log.linesContaining("새로고침 완료: ").size(), 1);
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events.at(0).first, AnalyticsEvent::p2FolderRefreshed);
    }

    void nestedFoldersAreCollapsedAndLeaveTheMarkersOneByOne()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        const MediaFolder root = folderAt(r);
        const MediaFolder first = folderAt(r + "/A");
        const MediaFolder second = folderAt(r + "/A/B");
        rig.folders.list = {root, first, second};
        rig.folders.nested.insert(root.id, {first, second});
        rig.folders.expandedIds = {second.id, root.id};
        rig.folders.refreshClock = &rig.clock;
        rig.folders.refreshDelay = 100ms;
        Page2ViewModel &model = rig.make();
        QList<QSet<QUuid>> history;
        connect(&model.refresh(), &Page2Refresh::updatingFolderIdsChanged, &model,
                [&] { history.append(model.refresh().updatingFolderIds()); });
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        model.refresh().refreshFolder(root.id);
        // Both at once, and the expanded one collapsed with its whole tree.
        QCOMPARE(model.refresh().updatingFolderIds(), (QSet<QUuid>{first.id, second.id}));
        QCOMPARE(rig.folders.treeExpansions, (QList<std::pair<QUuid, bool>>{{second.id, false}}));
        QVERIFY(rig.folders.expandedIds.contains(root.id));
        QVERIFY(runUntil(rig, done));
        QCOMPARE(history, (QList<QSet<QUuid>>{{first.id, second.id}, {second.id}, {}}));
        QCOMPARE(rig.folders.refreshed, (QList<QUuid>{root.id, first.id, second.id}));
    }

    void aSecondRefreshKeepsItsMarkersFromTheFirstCascade()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        const MediaFolder root = folderAt(r);
        const MediaFolder first = folderAt(r + "/A");
        const MediaFolder second = folderAt(r + "/B");
        rig.folders.list = {root, first, second};
        rig.folders.nested.insert(root.id, {first, second});
        rig.folders.refreshClock = &rig.clock;
        rig.folders.refreshDelay = 100ms;
        Page2ViewModel &model = rig.make();
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        model.refresh().refreshFolder(root.id);
        rig.clock.advance(50ms);
        model.refresh().refreshFolder(root.id);
        QVERIFY(runUntil(rig, done)); // the first cascade, cancelled, ends
        QCOMPARE(done.at(0).at(0).toULongLong(), quint64(1));
        QCOMPARE(model.refresh().updatingFolderIds(), (QSet<QUuid>{first.id, second.id}));
        QVERIFY(runUntil(rig, done, 2));
        QVERIFY(model.refresh().updatingFolderIds().isEmpty());
        // The first cascade stopped before its nested folders.
        QCOMPARE(rig.folders.refreshed, (QList<QUuid>{root.id, root.id, first.id, second.id}));
    }

    void anUnknownFolderLogsTheFailure()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        LogCapture log;
        model.refresh().refreshFolder(QUuid::createUuid());
        QVERIFY(runUntil(rig, done));
        QCOMPARE(log.linesContaining("❌ [Page2VM.refreshFolder] 새로고침 실패: ").size(), 1);
        QVERIFY(rig.folders.refreshed.isEmpty());
    }

    void onlyASelectionInsideTheRefreshedFolderIsCleared_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("asFile");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("the folder") << "Media" << false << true;
        QTest::newRow("a subfolder") << "Media/Day1" << false << true;
        QTest::newRow("a file inside") << "Media/Day1/a.mov" << true << true;
        QTest::newRow("sibling Media2") << "Media2/Day1" << false << false;
        QTest::newRow("a file in Media2") << "Media2/a.mov" << true << false;
    }
    void onlyASelectionInsideTheRefreshedFolderIsCleared()
    {
        QFETCH(QString, selected);
        QFETCH(bool, asFile);
        QFETCH(bool, cleared);
        Page2Rig rig;
        const MediaFolder media = folderAt(rig.env.root() + "/Media");
        rig.folders.list = {media, folderAt(rig.env.root() + "/Media2")};
        rig.folders.refreshClock = &rig.clock; // the rescan has not answered yet
        rig.folders.refreshDelay = 100ms;
        Page2ViewModel &model = rig.make();
        const QString url = rig.env.root() + "/" + selected;
        FolderAnalysisResult shown;
        shown.totalFiles = 4;
        model.selection().setAnalysisResult(shown);
        if (asFile)
            model.selection().setSelectedFileURL(url);
        else
            model.selection().setSelectedFolderURL(url);
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        model.refresh().refreshFolder(media.id);
        QCOMPARE(!model.selection().selectedFolderURL() && !model.selection().selectedFileURL(), cleared);
        QCOMPARE(model.selection().analysisResult().totalFiles, cleared ? 0 : 4);
        QVERIFY(runUntil(rig, done)); // leaves no rescan waiting on the clock
    }

    // ---- the gate ----

    void aShortInteractionWithoutChangesRunsNothing()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy rows(&model.rows(), &Page2Rows::flatDisplayItemsChanged);
        LogCapture log;
        model.interactionGate().beginHighPriorityInteraction();
        QVERIFY(rig.folders.interaction);
        rig.clock.advance(200ms);
        model.interactionGate().endHighPriorityInteraction();
        QVERIFY(!rig.folders.interaction);
        QCOMPARE(rows.size(), 0);
        QVERIFY(log.lines().isEmpty());
    }

    void aLongInteractionRunsEachDeferredSyncOnceAndWarns()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy versions(&model.usageMarks(), &Page2UsageMarks::cacheVersionChanged);
        QSignalSpy folders(&model.registered(), &Page2RegisteredFolders::foldersChanged);
        LogCapture log;
        model.interactionGate().beginHighPriorityInteraction();
        for (int change = 0; change < 2; ++change) {
            rig.folders.list.append(folderAt(rig.env.root() + QStringLiteral("/f%1").arg(change)));
            emit rig.folders.stateRevisionChanged(++rig.folders.revision);
            rig.clock.advance(400ms);
        }
        ++rig.usage.version;
        emit rig.usage.willChange();
        rig.clock.advance(700ms);
        QCOMPARE(folders.size(), 0);
        QVERIFY(!model.stateSync().isCoalescedStateSyncRunning());
        model.interactionGate().endHighPriorityInteraction();
        QCOMPARE(folders.size(), 1);
        QCOMPARE(model.registered().folders().size(), 2);
        QCOMPARE(model.stateSync().lastSyncedManagerStateRevision(), rig.folders.revision);
        QCOMPARE(versions.size(), 1);
        const QStringList warnings = log.linesContaining("[Page2 HighPriority]");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains("1.500s (stateDeferred=true, usageDeferred=true)"), qPrintable(warnings.at(0)));
    }

    void aUsageOnlyInteractionAppliesOnlyTheUsageState()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        const quint64 synced = model.stateSync().lastSyncedManagerStateRevision();
        QSignalSpy versions(&model.usageMarks(), &Page2UsageMarks::cacheVersionChanged);
        QSignalSpy folders(&model.registered(), &Page2RegisteredFolders::foldersChanged);
        model.interactionGate().beginHighPriorityInteraction();
        ++rig.usage.version;
        emit rig.usage.willChange();
        rig.clock.advance(400ms);
        model.interactionGate().endHighPriorityInteraction();
        QCOMPARE(versions.size(), 1);
        QCOMPARE(folders.size(), 0);
        QCOMPARE(model.stateSync().lastSyncedManagerStateRevision(), synced);
    }

    void anImmediateUsageSyncWithTheSameVersionChangesNothing()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QSignalSpy versions(&model.usageMarks(), &Page2UsageMarks::cacheVersionChanged);
        QSignalSpy rows(&model.rows(), &Page2Rows::flatDisplayItemsChanged);
        model.stateSync().requestUsageSync(true);
        QCOMPARE(versions.size(), 0);
        QCOMPARE(rows.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPage2Refresh)
#include "tst_page2refresh.moc"

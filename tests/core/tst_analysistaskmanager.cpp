#include "core/AnalysisTaskManager.h"
#include "core/Continuation.h"
#include "core/Localizable.h"
#include "support/FakeClock.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace rc;
using namespace std::chrono_literals;

namespace {

// A step handler that stays suspended until the test releases it, so a test
// can look at the state while a step runs.
struct StepGate {
    std::optional<Continuation> waiting;
    int runs = 0;

    bool isWaiting() const { return waiting && !waiting->isResumed(); }
    void release()
    {
        QVERIFY(isWaiting());
        const Continuation continuation = *waiting;
        waiting.reset();
        continuation.resume();
        test::drainEvents();
    }
};

PipelineStep gatedStep(const QString &name, double weight, StepGate &gate)
{
    return PipelineStep{name, weight, [&gate]() -> QCoro::Task<> {
                            ++gate.runs;
                            co_await suspendUntilResumed([&gate](Continuation c) { gate.waiting = c; });
                        }};
}

const QString completeText = QStringLiteral("Analysis complete");

} // namespace

class TestAnalysisTaskManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void cleanupTestCase() { setLocalizationLanguage(std::nullopt); }
    // A manager destroyed with a refresh pending wakes its sleeper through the
    // event loop; let that run so no coroutine frame outlives the test.
    void cleanup() { test::drainEvents(); }

    void weightedStepsCombineIntoOneProgress()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        StepGate first, second;
        manager.runPipeline(AnalysisOwner::page1, "Analysing",
                            {gatedStep("Events", 85, first), gatedStep("Media", 15, second)});

        auto state = manager.ownerState(AnalysisOwner::page1);
        QVERIFY(state && state->isAnalyzing);
        QCOMPARE(state->currentTask, QString("Events"));
        QCOMPARE(state->totalStepWeight, 100.0);
        QCOMPARE(state->pipelineStepWeights, std::optional(QList<double>{85, 15}));
        QCOMPARE(manager.isAnalyzing(), true);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page1));
        QCOMPARE(second.runs, 0);

        first.release();
        state = manager.ownerState(AnalysisOwner::page1);
        QCOMPARE(state->currentStepIndex, 1);
        QCOMPARE(state->currentTask, QString("Media"));
        QCOMPARE(state->progress, 0.85);

        // The step start does not count as a report: this one passes at once.
        manager.updateStepProgress(AnalysisOwner::page1, 0.5);
        QCOMPARE(manager.ownerState(AnalysisOwner::page1)->progress, 0.925);

        // Both changes came within 0.3 s of the first refresh: one deferred refresh.
        QCOMPARE(manager.currentTask(), QString("Analysing"));
        clock.advance(300ms);
        QCOMPARE(manager.currentTask(), QString("Media"));
        QCOMPARE(manager.progress(), 0.925);
        QCOMPARE(manager.progressPercent(), 92);

        second.release();
        state = manager.ownerState(AnalysisOwner::page1);
        QVERIFY(!state->isAnalyzing);
        QCOMPARE(state->progress, 1.0);
        QCOMPARE(state->currentTask, completeText);
        QVERIFY(!state->pipelineStepWeights);
        // Nobody analyses: the display is cleared but keeps the last figures.
        QCOMPARE(manager.isAnalyzing(), false);
        QCOMPARE(manager.displayOwner(), std::nullopt);
        QCOMPARE(manager.currentTask(), QString("Media"));
        QCOMPARE(manager.progress(), 0.925);
        QVERIFY(manager.hasAnalysisTask(AnalysisOwner::page1));
        QVERIFY(!manager.hasPendingRefresh());
    }

    void emptyPipelineCompletesAtOnce()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        manager.runPipeline(AnalysisOwner::page2, "folder_analysis_pipeline", {});
        const auto state = manager.ownerState(AnalysisOwner::page2);
        QVERIFY(state && !state->isAnalyzing);
        QCOMPARE(state->progress, 1.0);
        QCOMPARE(state->currentTask, completeText);
        QCOMPARE(manager.isAnalyzing(), false);
    }

    void zeroWeightsNeverMoveTheProgress()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        StepGate first, second;
        manager.runPipeline(AnalysisOwner::page1, "p", {gatedStep("a", 0, first), gatedStep("b", 0, second)});
        manager.updateStepProgress(AnalysisOwner::page1, 0.5);
        QCOMPARE(manager.ownerState(AnalysisOwner::page1)->progress, 0.0);
        first.release();
        manager.updateStepProgress(AnalysisOwner::page1, 1.0);
        const auto state = manager.ownerState(AnalysisOwner::page1);
        QCOMPARE(state->progress, 0.0);
        // Neither report was applied, so neither holds the next one back.
        manager.updateProgress(7, 100, AnalysisOwner::page1);
        QCOMPARE(manager.ownerState(AnalysisOwner::page1)->progress, 0.07);
        second.release();
        QCOMPARE(manager.ownerState(AnalysisOwner::page1)->progress, 1.0);
    }

    void stepReportsAreClampedAndThrottled_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("0.5 within 0.3 s is dropped") << 100 << 0.5 << 0.4;
        QTest::newRow("0.5 after 0.3 s is applied") << 300 << 0.5 << 0.5;
        QTest::newRow("1.7 is applied as 1, unthrottled") << 100 << 1.7 << 1.0;
        QTest::newRow("-0.2 is applied as 0, unthrottled") << 100 << -0.2 << 0.0;
        QTest::newRow("NaN reads as 0") << 100 << nan << 0.0;
    }

    void stepReportsAreClampedAndThrottled()
    {
        QFETCH(int, afterMs);
        QFETCH(double, fraction);
        QFETCH(double, expected);
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        StepGate gate;
        manager.runPipeline(AnalysisOwner::page3, "p", {gatedStep("only", 4, gate)});
        manager.updateStepProgress(AnalysisOwner::page3, 0.4);
        clock.advance(std::chrono::milliseconds(afterMs));
        manager.updateStepProgress(AnalysisOwner::page3, fraction);
        QCOMPARE(manager.ownerState(AnalysisOwner::page3)->progress, expected);
        gate.release();
    }

    void countReportsPassAtMilestones_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("expected");
        // The baseline report (1 of 2) leaves 0.5.
        QTest::newRow("7 of 15 is a milestone (stride 1)") << 100 << qint64(7) << qint64(15) << 7.0 / 15.0;
        QTest::newRow("25 of 100 within 0.3 s is dropped") << 100 << qint64(25) << qint64(100) << 0.5;
        QTest::newRow("25 of 100 after 0.3 s is applied") << 300 << qint64(25) << qint64(100) << 0.25;
        QTest::newRow("30 of 100 is a milestone (stride 10)") << 100 << qint64(30) << qint64(100) << 0.3;
        QTest::newRow("the total is a milestone") << 100 << qint64(100) << qint64(100) << 1.0;
        QTest::newRow("0 of 0 gives 0") << 100 << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("3 of 0 is no milestone") << 100 << qint64(3) << qint64(0) << 0.5;
        QTest::newRow("3 of 0 after 0.3 s gives 0") << 300 << qint64(3) << qint64(0) << 0.0;
    }

    void countReportsPassAtMilestones()
    {
        QFETCH(int, afterMs);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(double, expected);
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        manager.setAnalyzing(true, AnalysisOwner::page2);
        manager.updateProgress(1, 2, AnalysisOwner::page2);
        QCOMPARE(manager.ownerState(AnalysisOwner::page2)->progress, 0.5);
        clock.advance(std::chrono::milliseconds(afterMs));
        manager.updateProgress(current, total, AnalysisOwner::page2);
        QCOMPARE(manager.ownerState(AnalysisOwner::page2)->progress, expected);
    }

    void reportsForAnOwnerWithoutStateCreateNone()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        manager.updateProgress(5, 10, AnalysisOwner::page1);
        manager.updateStepProgress(AnalysisOwner::page1, 0.5);
        manager.changeOwnerState(AnalysisOwner::page1, [](auto &state) { state.progress = 0.7; });
        QVERIFY(manager.ownerStates().isEmpty());
    }

    void replacingAPipelineCancelsTheOldOne()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        StepGate oldFirst, oldSecond, fresh;
        manager.runPipeline(AnalysisOwner::page1, "old",
                            {gatedStep("old 1", 1, oldFirst), gatedStep("old 2", 1, oldSecond)});
        manager.runPipeline(AnalysisOwner::page1, "new", {gatedStep("new 1", 1, fresh)});
        QCOMPARE(fresh.runs, 1);

        // The old handler returns after the replacement: the old pipeline
        // stops, and its completion must not mark the new pipeline's state.
        oldFirst.release();
        QCOMPARE(oldSecond.runs, 0);
        auto state = manager.ownerState(AnalysisOwner::page1);
        QVERIFY(state->isAnalyzing);
        QCOMPARE(state->currentTask, QString("new 1"));
        QVERIFY(state->pipelineStepWeights);
        QCOMPARE(manager.isAnalyzing(), true);

        fresh.release();
        state = manager.ownerState(AnalysisOwner::page1);
        QVERIFY(!state->isAnalyzing);
        QCOMPARE(state->currentTask, completeText);
    }

    void cancelStopsBeforeTheNextStep()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        StepGate first, second;
        manager.runPipeline(AnalysisOwner::page2, "p", {gatedStep("a", 1, first), gatedStep("b", 1, second)});
        QSignalSpy analysing(&manager, &AnalysisTaskManager::isAnalyzingChanged);
        manager.cancelAnalysis(AnalysisOwner::page2);
        // The refresh is immediate, though the last one was just now.
        QCOMPARE(analysing.count(), 1);
        QCOMPARE(manager.isAnalyzing(), false);
        QVERIFY(!manager.hasAnalysisTask(AnalysisOwner::page2));
        QCOMPARE(manager.ownerState(AnalysisOwner::page2)->currentTask, QString("a"));

        first.release();
        QCOMPARE(second.runs, 0);
        const auto state = manager.ownerState(AnalysisOwner::page2);
        QCOMPARE(state->progress, 1.0);
        QCOMPARE(state->currentTask, completeText);
    }

    void refreshRequestsCoalesceIntoOneDeferredRefresh()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        for (AnalysisOwner owner : allAnalysisOwners)
            manager.setAnalyzing(true, owner);
        clock.advance(1s);
        manager.refreshPublishedState(AnalysisOwner::page1);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page1));

        QSignalSpy refreshes(&manager, &AnalysisTaskManager::isAnalyzingChanged);
        clock.advance(100ms);
        manager.scheduleRefresh(AnalysisOwner::page2);
        clock.advance(100ms);
        manager.scheduleRefresh(AnalysisOwner::page3);
        clock.advance(50ms);
        manager.scheduleRefresh(std::nullopt);
        clock.advance(149ms);
        QCOMPARE(refreshes.count(), 0);
        clock.advance(1ms); // 0.3 s after the first request
        QCOMPARE(refreshes.count(), 1);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page2));
        clock.advance(1s);
        QCOMPARE(refreshes.count(), 1);

        // A forced request refreshes at once and drops the pending one.
        manager.scheduleRefresh(std::nullopt);
        clock.advance(100ms);
        manager.scheduleRefresh(AnalysisOwner::page3); // pending
        manager.scheduleRefresh(AnalysisOwner::page1, true);
        QCOMPARE(refreshes.count(), 3);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page1));
        clock.advance(1s);
        QCOMPARE(refreshes.count(), 3);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page1));
    }

    void deferredRefreshOfADestroyedManagerDoesNothing()
    {
        test::FakeClock clock;
        {
            AnalysisTaskManager manager(clock);
            manager.refreshPublishedState();
            manager.scheduleRefresh(AnalysisOwner::page1);
            QVERIFY(manager.hasPendingRefresh());
        }
        clock.advance(1s); // must not touch the destroyed manager
        QCOMPARE(clock.pendingSleepers(), 0);
    }

    void preferredOwnerTakesTheDisplay_data()
    {
        QTest::addColumn<std::optional<AnalysisOwner>>("preferred");
        QTest::addColumn<std::optional<AnalysisOwner>>("expected");
        QTest::newRow("preferring page1 switches to page1") << std::optional(AnalysisOwner::page1)
                                                            << std::optional(AnalysisOwner::page1);
        QTest::newRow("preferring nobody keeps page2")
            << std::optional<AnalysisOwner>() << std::optional(AnalysisOwner::page2);
        QTest::newRow("preferring idle page3 keeps page2") << std::optional(AnalysisOwner::page3)
                                                           << std::optional(AnalysisOwner::page2);
    }

    void preferredOwnerTakesTheDisplay()
    {
        QFETCH(std::optional<AnalysisOwner>, preferred);
        QFETCH(std::optional<AnalysisOwner>, expected);
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        manager.setAnalyzing(true, AnalysisOwner::page1);
        manager.setAnalyzing(true, AnalysisOwner::page2);
        manager.changeOwnerState(AnalysisOwner::page1, [](auto &state) { state.currentTask = "one"; });
        manager.changeOwnerState(AnalysisOwner::page2, [](auto &state) { state.currentTask = "two"; });
        manager.refreshPublishedState(AnalysisOwner::page2);
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page2));

        manager.refreshPublishedState(preferred);
        QCOMPARE(manager.displayOwner(), expected);
        QCOMPARE(manager.currentTask(), QString(expected == AnalysisOwner::page1 ? "one" : "two"));
    }

    void displayFallsBackInPageOrder()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        for (AnalysisOwner owner : {AnalysisOwner::page3, AnalysisOwner::page2, AnalysisOwner::page1})
            manager.setAnalyzing(true, owner);
        manager.refreshPublishedState(AnalysisOwner::page3);
        manager.changeOwnerState(AnalysisOwner::page3, [](auto &state) { state.isAnalyzing = false; });
        manager.refreshPublishedState();
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page1));
        manager.changeOwnerState(AnalysisOwner::page1, [](auto &state) { state.isAnalyzing = false; });
        manager.refreshPublishedState();
        QCOMPARE(manager.displayOwner(), std::optional(AnalysisOwner::page2));
    }

    void everyRefreshNotifiesEvenWithoutChange()
    {
        test::FakeClock clock;
        AnalysisTaskManager manager(clock);
        manager.setAnalyzing(true, AnalysisOwner::page1);
        QSignalSpy analysing(&manager, &AnalysisTaskManager::isAnalyzingChanged);
        QSignalSpy task(&manager, &AnalysisTaskManager::currentTaskChanged);
        QSignalSpy progress(&manager, &AnalysisTaskManager::progressChanged);
        manager.refreshPublishedState();
        manager.refreshPublishedState();
        QCOMPARE(analysing.count(), 2);
        QCOMPARE(task.count(), 2);
        QCOMPARE(progress.count(), 2);
    }

    void ownerTextsRoundTrip()
    {
        for (AnalysisOwner owner : allAnalysisOwners)
            QCOMPARE(json::enumFromText<AnalysisOwner>(json::enumText(owner)), std::optional(owner));
        QCOMPARE(json::enumText(AnalysisOwner::page2), QString("page2"));
        QCOMPARE(json::enumFromText<AnalysisOwner>("page4"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestAnalysisTaskManager)
#include "tst_analysistaskmanager.moc"

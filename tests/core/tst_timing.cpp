#include "core/CancellationToken.h"
#include "core/Collector.h"
#include "core/Debouncer.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;

class TestTiming : public QObject
{
    Q_OBJECT

private slots:
    void tokenRunsCallbacksOnce()
    {
        CancellationToken token;
        int calls = 0;
        token.onCancel([&] { ++calls; });
        const auto removed = token.onCancel([&] { calls += 100; });
        token.removeCallback(removed);
        token.cancel();
        token.cancel();
        QCOMPARE(calls, 1);
        token.onCancel([&] { ++calls; }); // already cancelled: runs at once
        QCOMPARE(calls, 2);
        QVERIFY(!CancellationToken::none().isCancelled());
        CancellationToken::none().cancel();
        QVERIFY(!CancellationToken::none().isCancelled());
    }

    void fakeSleepEndsAtDeadlineOrCancel()
    {
        test::FakeClock clock;
        std::optional<bool> first, second;
        CancellationToken token;
        // The closures must outlive their coroutines: a coroutine lambda keeps
        // only a pointer to its closure.
        auto sleepA = [&]() -> QCoro::Task<> { first = co_await clock.sleep(500ms, CancellationToken::none()); };
        auto sleepB = [&]() -> QCoro::Task<> { second = co_await clock.sleep(10s, token); };
        auto a = sleepA();
        auto b = sleepB();
        clock.advance(499ms);
        QVERIFY(!first);
        clock.advance(1ms);
        QCOMPARE(first, std::optional<bool>(true));
        token.cancel();
        test::drainEvents();
        QCOMPARE(second, std::optional<bool>(false));
        QCOMPARE(clock.monotonicMs(), 500);
    }

    void systemSleepCanBeCancelled()
    {
        CancellationToken token;
        QElapsedTimer timer;
        timer.start();
        QTimer::singleShot(20, [&] { token.cancel(); });
        const bool slept = QCoro::waitFor(Clock::system().sleep(10s, token));
        QVERIFY(!slept);
        QVERIFY(timer.elapsed() < 5000);
    }

    void debouncerRunsOnceAfterTheLastSchedule()
    {
        test::FakeClock clock;
        int runs = 0;
        Debouncer debouncer(300ms, [&] { ++runs; }, clock);
        debouncer.schedule();
        clock.advance(200ms);
        debouncer.schedule();
        clock.advance(200ms);
        QCOMPARE(runs, 0);
        clock.advance(100ms);
        QCOMPARE(runs, 1);
        debouncer.schedule();
        debouncer.flush();
        QCOMPARE(runs, 2);
        clock.advance(1s);
        QCOMPARE(runs, 2);
    }

    void throttlerRunsFirstAndOneTrailing()
    {
        test::FakeClock clock;
        int runs = 0;
        Throttler throttler(300ms, [&] { ++runs; }, clock);
        throttler.trigger();
        QCOMPARE(runs, 1);
        throttler.trigger();
        throttler.trigger();
        clock.advance(299ms);
        QCOMPARE(runs, 1);
        clock.advance(1ms);
        QCOMPARE(runs, 2);
    }

    void collectorBatchesAWindow()
    {
        test::FakeClock clock;
        QList<QList<int>> batches;
        Collector<int> collector(300ms, [&](QList<int> b) { batches.append(b); }, clock);
        collector.add(1);
        clock.advance(100ms);
        collector.add(2);
        clock.advance(200ms);
        collector.add(3);
        clock.advance(300ms);
        QCOMPARE(batches, (QList<QList<int>>{{1, 2}, {3}}));
    }

    void destroyedDebouncerDropsItsRun()
    {
        test::FakeClock clock;
        int runs = 0;
        {
            Debouncer debouncer(300ms, [&] { ++runs; }, clock);
            debouncer.schedule();
        }
        clock.advance(1s);
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(TestTiming)
#include "tst_timing.moc"

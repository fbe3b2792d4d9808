#include "core/CancellationToken.h"
#include "core/Collector.h"
#include "core/Debouncer.h"
#include "core/ThrottledProgress.h"
#include "core/Throttler.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(rc::Throttler::Trailing)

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

    // Either source stops the linked token; the linked one stops neither,
    // and a source cancelled already gives a cancelled token.
    void eitherTokenFollowsBothSources_data()
    {
        QTest::addColumn<int>("cancelled"); // 0 none, 1 the first, 2 the second, 3 the linked one
        QTest::addColumn<bool>("before");   // the source was cancelled before the link was made
        QTest::newRow("nothing") << 0 << false;
        QTest::newRow("the first, later") << 1 << false;
        QTest::newRow("the second, later") << 2 << false;
        QTest::newRow("the first, before") << 1 << true;
        QTest::newRow("the second, before") << 2 << true;
        QTest::newRow("the linked one") << 3 << false;
    }
    void eitherTokenFollowsBothSources()
    {
        QFETCH(int, cancelled);
        QFETCH(bool, before);
        CancellationToken first;
        CancellationToken second;
        const auto cancelSource = [&] {
            if (cancelled == 1)
                first.cancel();
            if (cancelled == 2)
                second.cancel();
        };
        if (before)
            cancelSource();
        CancellationToken linked = CancellationToken::either(first, second);
        int calls = 0;
        linked.onCancel([&] { ++calls; });
        if (!before)
            cancelSource();
        if (cancelled == 3)
            linked.cancel();
        QCOMPARE(linked.isCancelled(), cancelled != 0);
        QCOMPARE(calls, cancelled != 0 ? 1 : 0);
        QCOMPARE(first.isCancelled(), cancelled == 1);
        QCOMPARE(second.isCancelled(), cancelled == 2);
        QVERIFY(CancellationToken::either(first, CancellationToken::none()) == first);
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

    // Each step is "op@ms": t trigger, n runNow, m markRun, c cancel, f flush,
    // a admit (an event let through counts among the runs), r reset, i the
    // interval set to 100 ms.
    void throttlerRules_data()
    {
        QTest::addColumn<Throttler::Trailing>("trailing");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<qint64>>("runs");
        const auto atEnd = Throttler::Trailing::atIntervalEnd;
        const auto afterRequest = Throttler::Trailing::afterRequest;
        QTest::newRow("a burst is one run at once and one at the interval's end")
            << atEnd << "t@0 t@100 t@200" << QList<qint64>{0, 300};
        QTest::newRow("after a request the trailing run waits a whole interval")
            << afterRequest << "t@0 t@100 t@200" << QList<qint64>{0, 400};
        QTest::newRow("a trigger just inside the interval waits")
            << atEnd << "t@0 t@299" << QList<qint64>{0, 300};
        QTest::newRow("a trigger at the interval's end runs at once")
            << afterRequest << "t@0 t@300" << QList<qint64>{0, 300};
        QTest::newRow("a trigger once due takes the waiting run's place")
            << afterRequest << "t@0 t@100 t@350" << QList<qint64>{0, 350};
        QTest::newRow("runNow drops the waiting run") << atEnd << "t@0 t@100 n@150" << QList<qint64>{0, 150};
        QTest::newRow("a run the owner made restarts the interval")
            << atEnd << "m@0 t@100" << QList<qint64>{300};
        QTest::newRow("a run the owner made leaves the waiting run")
            << afterRequest << "t@0 t@100 m@200" << QList<qint64>{0, 400};
        QTest::newRow("cancel drops the waiting run")
            << afterRequest << "t@0 t@100 c@200 t@250" << QList<qint64>{0, 550};
        QTest::newRow("flush runs the waiting run now") << atEnd << "t@0 t@100 f@150" << QList<qint64>{0, 150};
        QTest::newRow("flush without a waiting run does nothing") << atEnd << "t@0 f@100" << QList<qint64>{0};
        QTest::newRow("a gate lets the first event through and one per interval")
            << atEnd << "a@50 a@100 a@349 a@350 a@700" << QList<qint64>{50, 350, 700};
        QTest::newRow("an event the gate drops does not restart the interval")
            << atEnd << "a@0 a@299 a@300" << QList<qint64>{0, 300};
        QTest::newRow("a gate counts the action's runs") << atEnd << "t@0 a@100 a@300" << QList<qint64>{0, 300};
        QTest::newRow("a trigger after an admitted event waits")
            << atEnd << "a@0 t@100" << QList<qint64>{0, 300};
        QTest::newRow("reset lets the next event through") << atEnd << "a@0 r@100 a@100" << QList<qint64>{0, 100};
        QTest::newRow("a shorter interval counts from the last run")
            << atEnd << "a@0 i@0 a@99 a@100" << QList<qint64>{0, 100};
    }
    void throttlerRules()
    {
        QFETCH(Throttler::Trailing, trailing);
        QFETCH(QString, steps);
        QFETCH(QList<qint64>, runs);
        test::FakeClock clock;
        QList<qint64> ranAt;
        Throttler throttler(300ms, [&] { ranAt.append(clock.monotonicMs()); }, clock, trailing);
        for (const QString &step : steps.split(u' ')) {
            const qint64 at = step.section(u'@', 1).toLongLong();
            clock.advance(std::chrono::milliseconds(at - clock.monotonicMs()));
            switch (step.at(0).toLatin1()) {
            case 't': throttler.trigger(); break;
            case 'n': throttler.runNow(); break;
            case 'm': throttler.markRun(); break;
            case 'c': throttler.cancel(); break;
            case 'f': throttler.flush(); break;
            case 'a':
                if (throttler.admit())
                    ranAt.append(clock.monotonicMs());
                break;
            case 'r': throttler.reset(); break;
            case 'i': throttler.setInterval(100ms); break;
            default: QFAIL(qPrintable(step));
            }
        }
        clock.advance(2s);
        QCOMPARE(ranAt, runs);
        QVERIFY(!throttler.isPending());
    }

    // Each step is "op@ms:value": r report, n reportNow, f flush; each
    // published report is "value@ms".
    void throttledProgressHandsOverTheLatest_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("published");
        QTest::newRow("the first at once, the latest at the interval's end")
            << "r@0:1 r@50:2 r@80:3" << QStringList{"1@0", "3@100"};
        QTest::newRow("flush hands the waiting one over at once") << "r@0:1 r@50:2 f@60" << QStringList{"1@0", "2@60"};
        QTest::newRow("flush with none waiting publishes nothing") << "r@0:1 f@60" << QStringList{"1@0"};
        QTest::newRow("a report once due goes at once") << "r@0:1 r@100:2" << QStringList{"1@0", "2@100"};
        QTest::newRow("reportNow takes the waiting one's place")
            << "r@0:1 r@50:2 n@60:3" << QStringList{"1@0", "3@60"};
    }
    void throttledProgressHandsOverTheLatest()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, published);
        test::FakeClock clock;
        QStringList seen;
        ThrottledProgress progress(
            [&](qint64 completed, qint64 total, const QString &) {
                QCOMPARE(total, 10);
                seen.append(QStringLiteral("%1@%2").arg(completed).arg(clock.monotonicMs()));
            },
            clock);
        for (const QString &step : steps.split(u' ')) {
            const qint64 at = step.section(u'@', 1).section(u':', 0, 0).toLongLong();
            const qint64 value = step.section(u':', 1).toLongLong();
            clock.advance(std::chrono::milliseconds(at - clock.monotonicMs()));
            switch (step.at(0).toLatin1()) {
            case 'r': progress.report(value, 10); break;
            case 'n': progress.reportNow(value, 10); break;
            case 'f': progress.flush(); break;
            default: QFAIL(qPrintable(step));
            }
        }
        clock.advance(2s);
        QCOMPARE(seen, published);
    }

    void debouncerTakesADelayPerSchedule()
    {
        test::FakeClock clock;
        QList<qint64> ranAt;
        Debouncer debouncer(300ms, [&] { ranAt.append(clock.monotonicMs()); }, clock);
        debouncer.schedule(10s);
        clock.advance(100ms);
        debouncer.schedule(); // the default delay, from now
        clock.advance(1s);
        debouncer.schedule(1s);
        clock.advance(999ms);
        QCOMPARE(ranAt, (QList<qint64>{400}));
        clock.advance(1ms);
        QCOMPARE(ranAt, (QList<qint64>{400, 2100}));
        clock.advance(20s);
        QCOMPARE(ranAt.size(), 2);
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

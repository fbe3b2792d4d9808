#include "core/EventThrottle.h"
#include "support/FakeClock.h"

#include <QtConcurrent>
#include <QtTest>

#include <atomic>

using namespace rc;
using namespace std::chrono_literals;

class TestEventThrottle : public QObject
{
    Q_OBJECT

private slots:
    void nonPositiveIntervalsAlwaysPassAndRecordNothing_data()
    {
        QTest::addColumn<double>("interval");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
    }

    void nonPositiveIntervalsAlwaysPassAndRecordNothing()
    {
        QFETCH(double, interval);
        test::FakeClock clock;
        const QString key = QStringLiteral("page2-folder-expanded:%1").arg(QTest::currentDataTag());
        QVERIFY(shouldProcessThrottledEvent(key, interval, clock));
        QVERIFY(shouldProcessThrottledEvent(key, interval, clock));
        QCOMPARE(throttledEventTime(key), std::nullopt);
    }

    void aPositiveIntervalDropsEventsInsideIt()
    {
        test::FakeClock clock;
        clock.advance(10s);
        const QString key = QStringLiteral("page3-event-collapsed:A");
        QVERIFY(shouldProcessThrottledEvent(key, 0.5, clock));
        QCOMPARE(throttledEventTime(key), std::optional(10.0));

        clock.advance(499ms);
        QVERIFY(!shouldProcessThrottledEvent(key, 0.5, clock));
        QCOMPARE(throttledEventTime(key), std::optional(10.0));
        // Another key has its own time.
        QVERIFY(shouldProcessThrottledEvent(QStringLiteral("page3-event-collapsed:B"), 0.5, clock));

        clock.advance(1ms);
        QVERIFY(shouldProcessThrottledEvent(key, 0.5, clock));
        QCOMPARE(throttledEventTime(key), std::optional(10.5));
    }

    void concurrentCallersAcceptOneEventPerInterval()
    {
        test::FakeClock clock; // time stands still: only the first call may pass
        std::atomic<int> accepted{0};
        QList<int> callers(64);
        QtConcurrent::blockingMap(callers, [&](int &) {
            if (shouldProcessThrottledEvent(QStringLiteral("page3-volume-collapsed:X"), 1.0, clock))
                ++accepted;
        });
        QCOMPARE(accepted.load(), 1);
    }

    void page2WorkerIsOneSerialExecutor()
    {
        QCOMPARE(&Page2AnalysisWorker::shared(), &Page2AnalysisWorker::shared());
        QCOMPARE(Page2AnalysisWorker::shared().executor().maxThreadCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEventThrottle)
#include "tst_eventthrottle.moc"

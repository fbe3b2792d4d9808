#include "bootstrap/BootstrapFirstResumeClaim.h"
#include "bootstrap/BootstrapLimiter.h"
#include "bootstrap/BootstrapMetricsCollector.h"
#include "bootstrap/FirstResumeRace.h"
#include "core/Continuation.h"
#include "support/FakeClock.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace rc;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> acquireInto(BootstrapLimiter *limiter, QStringList *order, QString name)
{
    co_await limiter->acquire();
    order->append(name);
}

// Work that ends after `duration` on the fake clock, recording whether its
// token was cancelled by then.
QCoro::Task<> timedWork(test::FakeClock *clock, std::chrono::milliseconds duration, CancellationToken token,
                        std::shared_ptr<std::optional<bool>> sawCancel)
{
    const CancellationToken none = CancellationToken::none();
    const bool elapsed = co_await clock->sleep(duration, none);
    Q_UNUSED(elapsed);
    *sawCancel = token.isCancelled();
}

QCoro::Task<> race(test::FakeClock *clock, std::chrono::milliseconds limit, std::chrono::milliseconds workTime,
                   std::shared_ptr<std::optional<bool>> result, std::shared_ptr<std::optional<bool>> sawCancel,
                   std::shared_ptr<int> resumes)
{
    RaceWork work = [clock, workTime, sawCancel](CancellationToken token) {
        return timedWork(clock, workTime, token, sawCancel);
    };
    const bool won = co_await raceFirstResume(*clock, limit, std::move(work));
    ++*resumes;
    *result = won;
}

} // namespace

class TestBootstrapConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void limiterAdmitsFourThenServesWaitersInArrivalOrder()
    {
        BootstrapLimiter limiter(4);
        QStringList order;
        for (const char *name : {"p1", "p2", "p3", "p4", "A", "B"})
            acquireInto(&limiter, &order, QString::fromLatin1(name));
        test::drainEvents();
        QCOMPARE(order, (QStringList{"p1", "p2", "p3", "p4"}));
        QCOMPARE(limiter.waiterCount(), 2);
        QCOMPARE(limiter.availablePermits(), 0);

        limiter.release(); // passes straight to A, not to B
        test::drainEvents();
        QCOMPARE(order.mid(4), (QStringList{"A"}));
        QCOMPARE(limiter.availablePermits(), 0);

        limiter.release();
        test::drainEvents();
        QCOMPARE(order.mid(4), (QStringList{"A", "B"}));
    }

    void releaseWithoutWaitersRaisesThePermitsAboveTheStart()
    {
        BootstrapLimiter limiter(4);
        limiter.release();
        QCOMPARE(limiter.availablePermits(), 5);
    }

    void permitGuardGivesThePermitBackOnScopeExit()
    {
        BootstrapLimiter limiter(1);
        QStringList order;
        acquireInto(&limiter, &order, QStringLiteral("holder"));
        test::drainEvents();
        {
            BootstrapPermit permit(limiter);
        }
        QCOMPARE(limiter.availablePermits(), 1);
    }

    void claimGoesToTheFirstCallerOnly()
    {
        BootstrapFirstResumeClaim claim;
        QVERIFY(claim.tryClaim());
        QVERIFY(!claim.tryClaim());
        QVERIFY(!claim.tryClaim());
    }

    void raceTellsWhoCameFirst_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("workWins");
        QTest::newRow("work well inside the limit") << 1000 << true;
        QTest::newRow("work just inside the limit") << 59900 << true;
        QTest::newRow("work just past the limit") << 60100 << false;
        // Both due at the same instant: the work's sleeper was queued first
        // and claims first; either way the caller is resumed once.
        QTest::newRow("work and timer at the same moment") << 60000 << true;
    }

    void raceTellsWhoCameFirst()
    {
        QFETCH(int, workMs);
        QFETCH(bool, workWins);
        test::FakeClock clock;
        auto result = std::make_shared<std::optional<bool>>();
        auto sawCancel = std::make_shared<std::optional<bool>>();
        auto resumes = std::make_shared<int>(0);
        race(&clock, 60000ms, std::chrono::milliseconds(workMs), result, sawCancel, resumes);
        clock.advance(120s);
        QCOMPARE(*resumes, 1);
        QCOMPARE(result->value(), workWins);
        // The work runs to its end either way; a lost race only asked it to stop.
        QVERIFY(sawCancel->has_value());
        QCOMPARE(sawCancel->value(), !workWins);
    }

    void slowestStepsAreLongestFirstWithTiesInRecordingOrder_data()
    {
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fewer than the limit") << QList<double>{1, 3, 2} << 5 << QStringList{"s1", "s2", "s0"};
        QTest::newRow("ties keep recording order") << QList<double>{2, 2, 2} << 5 << QStringList{"s0", "s1", "s2"};
        QTest::newRow("cut at the limit")
            << QList<double>{1, 6, 2, 5, 3, 4} << 5 << QStringList{"s1", "s3", "s5", "s4", "s2"};
        QTest::newRow("exactly the limit") << QList<double>{1, 2} << 2 << QStringList{"s1", "s0"};
    }

    void slowestStepsAreLongestFirstWithTiesInRecordingOrder()
    {
        QFETCH(QList<double>, durations);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        BootstrapMetricsCollector collector;
        for (qsizetype i = 0; i < durations.size(); ++i)
            collector.record({QStringLiteral("s%1").arg(i), durations[i], true});
        QStringList names;
        for (const BootstrapStepMetric &metric : collector.slowestSteps(limit))
            names.append(metric.name);
        QCOMPARE(names, expected);
        QCOMPARE(collector.metrics().size(), durations.size()); // the collector itself is untouched
    }
};

QTEST_GUILESS_MAIN(TestBootstrapConcurrency)
#include "tst_bootstrapconcurrency.moc"

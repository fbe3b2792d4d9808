// The runner of the folder checks: answers in time are kept in order, a
// check that runs out of time counts as no answer, and its answer coming
// later touches nothing of what went meanwhile (its caller, the runner, the
// clock). In the sanitizer pass too, which sees a late answer written into
// freed memory.
#include "MonitoredTesting.h"

#include "monitored/TimeBoundedRunner.h"
#include "support/FakeClock.h"

#include <QSemaphore>
#include <QTest>

#include <memory>

using namespace rc;
using namespace std::chrono_literals;

namespace {

// Released when the last copy of the work that holds it is gone: the pool
// has then run the work and handed its answer in.
struct EndMarker {
    explicit EndMarker(QSemaphore &ended) : ended(ended) {}
    ~EndMarker() { ended.release(); }
    QSemaphore &ended;
};

} // namespace

class TestTimeBoundedRunner : public QObject
{
    Q_OBJECT

private slots:
    // "a" answers at once, "h" is held until the end, "s" is held and
    // answers once the others are in.
    void answersWithinTheBoundAreKeptInOrder_data()
    {
        QTest::addColumn<QString>("works");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("answered"); // per work: "y" or "n"
        QTest::newRow("all in time") << "aaa" << 4 << "yyy";
        QTest::newRow("one runs out of time") << "aha" << 4 << "yny";
        QTest::newRow("the last runs out of time") << "aah" << 4 << "yyn";
        QTest::newRow("all out of time") << "hh" << 4 << "nn";
        QTest::newRow("queued behind a held one runs out of time with it") << "ha" << 1 << "nn";
        QTest::newRow("one work") << "a" << 4 << "y";
        QTest::newRow("no work") << "" << 4 << "";
    }

    void answersWithinTheBoundAreKeptInOrder()
    {
        QFETCH(QString, works);
        QFETCH(int, threads);
        QFETCH(QString, answered);
        test::FakeClock clock;
        TimeBoundedRunner runner(clock, threads);
        const auto held = std::make_shared<test::StuckCheck>();
        held->hold();
        QSemaphore ended;
        QList<std::function<QString()>> list;
        for (qsizetype i = 0; i < works.size(); ++i)
            list.append([held, i, kind = works.at(i), marker = std::make_shared<EndMarker>(ended)] {
                if (kind == u'h')
                    held->passOrWait();
                return QString::number(i);
            });
        auto task = runner.runAll<QString>(std::move(list), 5000ms);
        if (works.contains(u'h')) {
            QVERIFY(held->waitUntilEntered());
            // The time runs out once the others have answered.
            QVERIFY(ended.tryAcquire(int(answered.count(u'y')), 10000));
            clock.advance(4999ms);
            QCOMPARE(clock.pendingSleepers(), 1); // still waiting
            clock.advance(1ms);
        }
        const QList<std::optional<QString>> results = QCoro::waitFor(std::move(task));
        QCOMPARE(results.size(), works.size());
        for (qsizetype i = 0; i < works.size(); ++i)
            QCOMPARE(results.at(i), answered.at(i) == u'y' ? std::optional(QString::number(i)) : std::nullopt);
        held->release();
        runner.waitForIdle();
    }

    // The answer of a check that ran out of time comes after its caller,
    // the runner and the clock are gone: it goes nowhere.
    void aLateAnswerOutlivesItsRunnerAndItsClock_data()
    {
        QTest::addColumn<bool>("runnerFirst");
        QTest::newRow("the runner goes, then the clock") << true;
        QTest::newRow("the clock goes, then the runner") << false;
    }

    void aLateAnswerOutlivesItsRunnerAndItsClock()
    {
        QFETCH(bool, runnerFirst);
        QSemaphore ended;
        const auto held = std::make_shared<test::StuckCheck>();
        held->hold();
        {
            auto clock = std::make_unique<test::FakeClock>();
            auto runner = std::make_unique<TimeBoundedRunner>(*clock, 2);
            QSemaphore answered;
            QList<std::function<QStringList()>> list;
            list.append([held, marker = std::make_shared<EndMarker>(ended)] {
                held->passOrWait();
                return QStringList(64, QStringLiteral("late"));
            });
            list.append([marker = std::make_shared<EndMarker>(answered)] { return QStringList{QStringLiteral("in time")}; });
            auto task = runner->runAll<QStringList>(std::move(list), 100ms);
            QVERIFY(held->waitUntilEntered());
            QVERIFY(answered.tryAcquire(1, 10000));
            clock->advance(100ms);
            const QList<std::optional<QStringList>> results = QCoro::waitFor(std::move(task));
            QVERIFY(!results.at(0));
            QCOMPARE(results.at(1), std::optional(QStringList{QStringLiteral("in time")}));
            if (runnerFirst)
                runner.reset(); // waits a moment for the held check, then leaves it behind
            clock.reset();
            runner.reset();
        }
        held->release();
        QVERIFY(ended.tryAcquire(1, 10000));
        test::drainEvents();
    }
};

QTEST_GUILESS_MAIN(TestTimeBoundedRunner)
#include "tst_timeboundedrunner.moc"

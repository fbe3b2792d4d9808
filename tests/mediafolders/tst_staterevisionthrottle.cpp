#include "mediafolders/StateRevisionThrottle.h"

#include "RegistryTesting.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

class StateRevisionThrottleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<StateRevisionThrottle> m_throttle;
    // Monotonic times of each published change.
    QList<qint64> m_published;

private slots:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_published.clear();
        m_throttle = std::make_unique<StateRevisionThrottle>(*m_clock,
                                                             [this] { m_published.append(m_clock->monotonicMs()); });
    }
    void cleanup()
    {
        m_throttle.reset();
        drainEvents(); // the cancelled sleep ends
        m_clock.reset();
    }

    void aBurstAfterAPublishedChangeGivesOneMore300msAfterItsFirstRequest()
    {
        m_throttle->bump(); // the distant past: at once
        QCOMPARE(m_published, QList<qint64>{0});
        m_clock->advance(50ms);
        for (int i = 0; i < 10; ++i) {
            m_throttle->bump();
            m_clock->advance(20ms);
        }
        // First deferred request at 50 ms: published at 350 ms, not restarted.
        m_clock->advance(1s);
        QCOMPARE(m_published, (QList<qint64>{0, 350}));
    }

    void aScheduledChangeIsNotBroughtForwardOnceTheIntervalHasPassed()
    {
        m_throttle->bump();
        m_clock->advance(100ms);
        m_throttle->bump(); // scheduled for 400 ms
        m_clock->advance(220ms);
        m_throttle->bump(); // 320 ms: 0.3 s since the last change, yet one is scheduled
        QCOMPARE(m_published, QList<qint64>{0});
        m_clock->advance(1s);
        QCOMPARE(m_published, (QList<qint64>{0, 400}));
    }

    void aRequestAfterTheIntervalIsPublishedAtOnce()
    {
        m_throttle->bump();
        m_clock->advance(300ms);
        m_throttle->bump();
        QCOMPARE(m_published, (QList<qint64>{0, 300}));
        QVERIFY(!m_throttle->hasPending());
    }

    void anInteractionHoldsEveryChangeBackUntilItEnds()
    {
        m_throttle->bump();
        m_clock->advance(100ms);
        m_throttle->bump(); // scheduled for 400 ms
        m_throttle->beginHighPriorityInteraction();
        for (int i = 0; i < 5; ++i)
            m_throttle->bump();
        m_clock->advance(300ms); // the change scheduled before still comes
        QCOMPARE(m_published, (QList<qint64>{0, 400}));
        m_throttle->bump();
        m_clock->advance(2s);
        QCOMPARE(m_published.size(), 2);
        m_throttle->endHighPriorityInteraction();
        QCOMPARE(m_published, (QList<qint64>{0, 400, 2400}));
        m_throttle->endHighPriorityInteraction(); // nothing deferred any more
        m_clock->advance(1s);
        QCOMPARE(m_published.size(), 3);
    }

    void scanProgressIsThrottledPerKey_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("soon, a small step") << qint64(100) << 0.205 << false;
        QTest::newRow("soon, a step over 0.01") << qint64(100) << 0.215 << true;
        QTest::newRow("late, no step") << qint64(300) << 0.2 << true;
    }
    void scanProgressIsThrottledPerKey()
    {
        QFETCH(qint64, afterMs);
        QFETCH(double, fraction);
        QFETCH(bool, accepted);
        QVERIFY(m_throttle->publishScanProgress(QStringLiteral("/a"), 0.2));
        m_clock->advance(std::chrono::milliseconds(afterMs));
        QCOMPARE(m_throttle->publishScanProgress(QStringLiteral("/a"), fraction), accepted);
    }

    void anotherKeyStartsFromZero()
    {
        QVERIFY(m_throttle->publishScanProgress(QStringLiteral("/a"), 0.5));
        m_clock->advance(10ms);
        QVERIFY(!m_throttle->publishScanProgress(QStringLiteral("/b"), 0.005));
        QVERIFY(m_throttle->publishScanProgress(QStringLiteral("/b"), 0.02));
        m_throttle->beginHighPriorityInteraction();
        m_clock->advance(1s);
        QVERIFY(!m_throttle->publishScanProgress(QStringLiteral("/b"), 0.9));
    }
};

QTEST_GUILESS_MAIN(StateRevisionThrottleTest)
#include "tst_staterevisionthrottle.moc"

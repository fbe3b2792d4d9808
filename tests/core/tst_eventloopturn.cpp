#include "core/EventLoopTurn.h"

#include "support/AsyncWaits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtTest>

using namespace rc;

namespace {

// Writes down each event it is sent, in order.
class EventLog final : public QObject
{
public:
    QStringList seen;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() >= QEvent::User) {
            seen.append(QStringLiteral("event %1").arg(int(event->type()) - QEvent::User));
            return true;
        }
        return QObject::event(event);
    }
};

QCoro::Task<> turnThenNote(EventLog &log)
{
    QCoro::Task<> turn = eventLoopTurn();
    co_await turn;
    log.seen.append(QStringLiteral("turn ended"));
}

QCoro::Task<> twoTimeouts(QTimer &timer, int &resumed)
{
    co_await TimerTimeout(timer);
    ++resumed;
    co_await TimerTimeout(timer);
    ++resumed;
}

} // namespace

class TestEventLoopTurn : public QObject
{
    Q_OBJECT

private slots:
    // A turn lets everything queued before it run first, whatever its
    // priority: a restore that yields a turn so that the window draws what
    // it published must not continue before the window's repaint, which Qt
    // queues at low priority.
    void aTurnRunsWhatWasQueuedBeforeIt_data()
    {
        QTest::addColumn<int>("priority");
        QTest::newRow("a normal event") << int(Qt::NormalEventPriority);
        QTest::newRow("a low-priority event, as a repaint is queued") << int(Qt::LowEventPriority);
        QTest::newRow("a high-priority event") << int(Qt::HighEventPriority);
    }
    void aTurnRunsWhatWasQueuedBeforeIt()
    {
        QFETCH(int, priority);
        EventLog log;
        QCoreApplication::postEvent(&log, new QEvent(QEvent::User), priority);
        QCoreApplication::postEvent(&log, new QEvent(QEvent::Type(QEvent::User + 1)), priority);
        QCoro::Task<> task = turnThenNote(log);
        // The coroutine waits for the loop; it does not go on at once.
        QVERIFY(log.seen.isEmpty());
        test::await(std::move(task));
        QCOMPARE(log.seen, (QStringList{QStringLiteral("event 0"), QStringLiteral("event 1"), QStringLiteral("turn ended")}));
    }

    // Each wait ends at one timeout: a repeating timer resumes the coroutine
    // once per wait, never again a wait that has ended (which would resume a
    // finished coroutine).
    void aTimeoutEndsOneWait()
    {
        QTimer timer;
        timer.start(0);
        int resumed = 0;
        QCoro::Task<> task = twoTimeouts(timer, resumed);
        QCOMPARE(resumed, 0);
        test::await(std::move(task));
        QCOMPARE(resumed, 2);
        // More timeouts after the coroutine has ended resume nothing.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(resumed, 2);
    }

    // A timer that is not running has no timeout to wait for: the coroutine
    // goes on at once.
    void aStoppedTimerDoesNotSuspend()
    {
        QTimer timer;
        int resumed = 0;
        QCoro::Task<> task = twoTimeouts(timer, resumed);
        QCOMPARE(resumed, 2);
        test::await(std::move(task));
    }
};

QTEST_GUILESS_MAIN(TestEventLoopTurn)
#include "tst_eventloopturn.moc"

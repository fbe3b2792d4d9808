#include "core/AsyncSemaphore.h"
#include "support/FakeClock.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using namespace rc;

namespace {

// Free coroutine with arguments by value: it outlives the statement that starts it.
QCoro::Task<> waitAndRecord(AsyncSemaphore *semaphore, CancellationToken token, QString name, QStringList *order,
                            std::optional<bool> *result)
{
    const bool granted = co_await semaphore->wait(token);
    *result = granted;
    order->append(name);
}

// How scans use the semaphore: work and signal only after a grant.
QCoro::Task<> scanLike(AsyncSemaphore *semaphore, CancellationToken token, int *granted)
{
    const bool holdsPermit = co_await semaphore->wait(token);
    if (!holdsPermit)
        co_return;
    ++*granted;
    semaphore->signal();
}

} // namespace

class TestAsyncSemaphore : public QObject
{
    Q_OBJECT

private slots:
    void freePermitsAreTakenAtOnceAndTheRestWait()
    {
        AsyncSemaphore semaphore(2);
        QStringList order;
        std::optional<bool> a, b, c;
        waitAndRecord(&semaphore, CancellationToken::none(), "A", &order, &a);
        waitAndRecord(&semaphore, CancellationToken::none(), "B", &order, &b);
        waitAndRecord(&semaphore, CancellationToken::none(), "C", &order, &c);
        QCOMPARE(order, (QStringList{"A", "B"}));
        QCOMPARE(a, std::optional<bool>(true));
        QCOMPARE(b, std::optional<bool>(true));
        QVERIFY(!c);
        QCOMPARE(semaphore.waiterCount(), 1);

        semaphore.signal();
        test::drainEvents();
        QCOMPARE(c, std::optional<bool>(true));
        QCOMPARE(semaphore.availablePermits(), 0);
        QCOMPARE(semaphore.waiterCount(), 0);
    }

    void waitersAreServedFirstInFirstOut()
    {
        AsyncSemaphore semaphore(0);
        QStringList order;
        std::optional<bool> a, b, c;
        waitAndRecord(&semaphore, CancellationToken::none(), "A", &order, &a);
        waitAndRecord(&semaphore, CancellationToken::none(), "B", &order, &b);
        waitAndRecord(&semaphore, CancellationToken::none(), "C", &order, &c);
        for (const QStringList &expected : {QStringList{"A"}, QStringList{"A", "B"}, QStringList{"A", "B", "C"}}) {
            semaphore.signal();
            test::drainEvents();
            QCOMPARE(order, expected);
        }
        QCOMPARE(semaphore.availablePermits(), 0);
    }

    void cancelledWaiterLeavesAtOnceWithoutAPermit()
    {
        AsyncSemaphore semaphore(0);
        QStringList order;
        std::optional<bool> a, b, c;
        CancellationToken tokenB;
        waitAndRecord(&semaphore, CancellationToken::none(), "A", &order, &a);
        waitAndRecord(&semaphore, tokenB, "B", &order, &b);
        waitAndRecord(&semaphore, CancellationToken::none(), "C", &order, &c);

        tokenB.cancel();
        QCOMPARE(semaphore.waiterCount(), 2); // removed before any event runs
        test::drainEvents();
        QCOMPARE(order, QStringList{"B"});
        QCOMPARE(b, std::optional<bool>(false));

        semaphore.signal();
        semaphore.signal();
        test::drainEvents();
        QCOMPARE(order, (QStringList{"B", "A", "C"}));
        QCOMPARE(a, std::optional<bool>(true));
        QCOMPARE(c, std::optional<bool>(true));
        QCOMPARE(semaphore.availablePermits(), 0);
    }

    void alreadyCancelledTokenGetsNoPermitUnlessOneIsFree()
    {
        CancellationToken cancelled;
        cancelled.cancel();
        QStringList order;

        AsyncSemaphore empty(0);
        std::optional<bool> queued;
        waitAndRecord(&empty, cancelled, "queued", &order, &queued);
        test::drainEvents();
        QCOMPARE(queued, std::optional<bool>(false));
        QCOMPARE(empty.waiterCount(), 0);
        QCOMPARE(empty.availablePermits(), 0);

        // A free permit is taken before the token is looked at; the caller
        // holds it and gives it back as usual.
        AsyncSemaphore free(1);
        std::optional<bool> taken;
        waitAndRecord(&free, cancelled, "taken", &order, &taken);
        QCOMPARE(taken, std::optional<bool>(true));
        QCOMPARE(free.availablePermits(), 0);
    }

    void cancelAfterTheGrantKeepsThePermit()
    {
        AsyncSemaphore semaphore(0);
        QStringList order;
        std::optional<bool> result;
        CancellationToken token;
        waitAndRecord(&semaphore, token, "A", &order, &result);
        semaphore.signal(); // granted; the waiter has not run yet
        token.cancel();
        test::drainEvents();
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(semaphore.availablePermits(), 0);
        QCOMPARE(semaphore.waiterCount(), 0);
    }

    void signalWithoutWaitersRaisesPermitsPastTheStart()
    {
        AsyncSemaphore semaphore(1);
        semaphore.signal();
        semaphore.signal();
        QCOMPARE(semaphore.availablePermits(), 3);
    }

    void cancelledScansDoNotWearTheLimitAway()
    {
        AsyncSemaphore semaphore(1);
        QStringList order;
        std::optional<bool> holder;
        waitAndRecord(&semaphore, CancellationToken::none(), "holder", &order, &holder);
        QCOMPARE(holder, std::optional<bool>(true));

        int granted = 0;
        for (int i = 0; i < 5; ++i) {
            CancellationToken token;
            scanLike(&semaphore, token, &granted);
            token.cancel();
            test::drainEvents();
        }
        semaphore.signal(); // the holder's work ends
        QCOMPARE(granted, 0);
        QCOMPARE(semaphore.availablePermits(), 1);
    }

    // Signals and cancels from another thread race the main thread's waiters:
    // every permit given must end up either held by a granted waiter or free,
    // never lost and never doubled.
    void racingSignalsAndCancelsConservePermits()
    {
        constexpr int waiterCount = 200;
        constexpr int signalCount = 120;
        AsyncSemaphore semaphore(0);
        std::vector<CancellationToken> tokens(waiterCount);
        std::vector<std::optional<bool>> results(waiterCount);
        QStringList order;
        for (int i = 0; i < waiterCount; ++i)
            waitAndRecord(&semaphore, tokens[size_t(i)], QString::number(i), &order, &results[size_t(i)]);

        std::unique_ptr<QThread> worker(QThread::create([&] {
            for (int i = 0; i < waiterCount; ++i) {
                if (i < signalCount)
                    semaphore.signal();
                tokens[size_t((i * 7) % waiterCount)].cancel();
            }
        }));
        worker->start();
        while (!worker->wait(1))
            test::drainEvents();
        test::drainEvents();

        int grantedCount = 0;
        for (const auto &r : results) {
            QVERIFY(r.has_value());
            grantedCount += *r ? 1 : 0;
        }
        QCOMPARE(semaphore.waiterCount(), 0);
        QCOMPARE(grantedCount + semaphore.availablePermits(), qint64(signalCount));
    }

    // A signal() from another thread that lands while wait() goes from
    // finding no permit to queueing itself: the waiter must take that
    // permit, never sit in the queue beside it (nothing would wake it).
    // Looked at after each race, once the signaller is done: a waiter queued
    // beside a free permit is the lost signal.
    void aSignalFromAnotherThreadDuringTheWaitIsNeverLost()
    {
        constexpr int rounds = 20000;
        AsyncSemaphore semaphore(0);
        std::atomic<int> go{0};
        std::atomic<int> signalled{0};
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> signaller(QThread::create([&] {
            for (int round = 1; round <= rounds; ++round) {
                while (go.load(std::memory_order_acquire) < round) {
                    if (stop.load(std::memory_order_acquire))
                        return;
                    QThread::yieldCurrentThread(); // one core may run both threads
                }
                semaphore.signal();
                signalled.store(round, std::memory_order_release);
            }
        }));
        signaller->start();
        int lostAt = 0;
        int unresumedAt = 0;
        for (int round = 1; round <= rounds && !lostAt && !unresumedAt; ++round) {
            std::optional<bool> result;
            QStringList order;
            go.store(round, std::memory_order_release);
            waitAndRecord(&semaphore, CancellationToken::none(), QString(), &order, &result);
            while (signalled.load(std::memory_order_acquire) < round)
                QThread::yieldCurrentThread();
            if (semaphore.waiterCount() == 1 && semaphore.availablePermits() == 1) {
                lostAt = round;
                semaphore.signal(); // lets this round's waiter go before the semaphore does
            }
            test::drainEvents();
            if (!result)
                unresumedAt = round;
        }
        stop.store(true, std::memory_order_release);
        signaller->wait();
        QCOMPARE(lostAt, 0);
        QCOMPARE(unresumedAt, 0);
        QCOMPARE(semaphore.availablePermits() + semaphore.waiterCount(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestAsyncSemaphore)
#include "tst_asyncsemaphore.moc"

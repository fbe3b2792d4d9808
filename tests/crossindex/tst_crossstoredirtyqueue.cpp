#include "crossindex/CrossStoreDirtyQueue.h"

#include "support/FakeClock.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace rc;

using Kind = CrossStoreDirtyQueue::Kind;
using Op = CrossStoreDirtyQueue::Op;

class TestCrossStoreDirtyQueue : public QObject
{
    Q_OBJECT

private slots:
    void marksCoalesceToTheLastOp()
    {
        CrossStoreDirtyQueue queue;
        for (int i = 0; i < 3; ++i)
            queue.mark(Kind::library, QStringLiteral("/A"), Op::sync);
        queue.mark(Kind::library, QStringLiteral("/B"), Op::sync);
        queue.mark(Kind::library, QStringLiteral("/B"), Op::remove);
        queue.mark(Kind::folder, QStringLiteral("/A"), Op::remove);
        queue.mark(Kind::folder, QStringLiteral("/A"), Op::sync);
        const DrainedBatch batch = queue.drainBatch(4, 4);
        QCOMPARE(batch.librarySync, QStringList{QStringLiteral("/A")});
        QCOMPARE(batch.libraryRemove, QStringList{QStringLiteral("/B")});
        QCOMPARE(batch.folderSync, QStringList{QStringLiteral("/A")}); // separate name space
        QVERIFY(batch.folderRemove.isEmpty());
        QVERIFY(queue.drainBatch(4, 4).isEmpty());
    }

    void drainTakesRemovalsFirstWithinTheLimits()
    {
        CrossStoreDirtyQueue queue;
        for (int i = 0; i < 6; ++i)
            queue.mark(Kind::library, QStringLiteral("/r%1").arg(i), Op::remove);
        for (int i = 0; i < 3; ++i)
            queue.mark(Kind::library, QStringLiteral("/s%1").arg(i), Op::sync);
        queue.mark(Kind::folder, QStringLiteral("/f1"), Op::sync);
        queue.mark(Kind::folder, QStringLiteral("/f2"), Op::remove);

        DrainedBatch first = queue.drainBatch(4, 4);
        QCOMPARE(first.libraryRemove.size(), 4);
        QVERIFY(first.librarySync.isEmpty());
        QCOMPARE(first.folderSync.size() + first.folderRemove.size(), 2);
        DrainedBatch second = queue.drainBatch(4, 4);
        QCOMPARE(second.libraryRemove.size(), 2);
        QCOMPARE(second.librarySync.size(), 2);
        QCOMPARE(queue.drainBatch(4, 4).librarySync.size(), 1);
        QVERIFY(queue.isEmpty());
    }

    void awaitDirtyWakesEveryWaiter()
    {
        CrossStoreDirtyQueue queue;
        queue.mark(Kind::library, QStringLiteral("/A"), Op::sync);
        auto pending = queue.awaitDirty();
        QVERIFY(pending.isReady()); // something is pending: no suspension

        queue.drainBatch(4, 4);
        auto first = queue.awaitDirty();
        auto second = queue.awaitDirty();
        test::drainEvents();
        QVERIFY(!first.isReady());
        QCOMPARE(queue.waiterCount(), 2);
        queue.mark(Kind::folder, QStringLiteral("/F"), Op::remove);
        test::drainEvents();
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
        QCOMPARE(queue.waiterCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCrossStoreDirtyQueue)
#include "tst_crossstoredirtyqueue.moc"

// Work finished on a pool thread, handed to an object on the main thread that
// may be deleted at any moment.

#include "platform/WhenFinished.h"

#include <QPromise>
#include <QTest>

#include <memory>

using namespace rc;

namespace {

void drain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class WhenFinishedTest : public QObject
{
    Q_OBJECT

private slots:
    void aFinishedFutureIsHandedOverFromTheEventLoop()
    {
        QObject context;
        QList<int> seen;
        platform::whenFinished(QtFuture::makeReadyFuture(7), &context, [&](int value) { seen.append(value); });
        QVERIFY(seen.isEmpty()); // not inside the call
        drain();
        QCOMPARE(seen, QList<int>{7});
    }

    void aVoidFutureAndACancelledOne()
    {
        QObject context;
        int calls = 0;
        QPromise<void> done;
        done.start();
        platform::whenFinished(done.future(), &context, [&] { ++calls; });
        QPromise<int> dropped;
        dropped.start();
        platform::whenFinished(dropped.future(), &context, [&](int) { ++calls; });
        dropped.future().cancel();
        dropped.finish();
        done.finish();
        drain();
        QCOMPARE(calls, 1);
    }

    void nothingReachesAContextDeletedBeforeTheEnd()
    {
        auto context = std::make_unique<QObject>();
        int calls = 0;
        QPromise<int> promise;
        promise.start();
        platform::whenFinished(promise.future(), context.get(), [&](int) { ++calls; });
        context.reset();
        promise.addResult(1);
        promise.finish();
        drain();
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(WhenFinishedTest)
#include "tst_whenfinished.moc"

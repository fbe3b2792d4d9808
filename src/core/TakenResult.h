#pragma once

#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace rc {

// Waits for `future` and moves its result out of the future's store.
// `co_await future` hands back a copy and leaves the original in the store,
// which is freed with the future's last copy: in a coroutine's frame on the
// main thread, after the caller's own copy went to a worker to be freed (a
// 50,000-file folder's match tables: 40 ms there). Taken, the caller's value
// is the only one, and releaseOffMainThread frees it all on the pool.
template<typename T>
QCoro::Task<T> takeResultWhenDone(QFuture<T> future)
{
    QFuture<void> finished(future);
    co_await finished;
    co_return future.takeResult();
}

} // namespace rc

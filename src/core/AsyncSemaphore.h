#pragma once

#include "core/CancellationToken.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace rc {

// A counting semaphore for coroutines: a waiter that finds no permit is
// suspended (never a blocked thread) and waiters are served first in, first
// out. There is no upper bound: signal() always gives a permit back, also
// above the starting count.
//
// wait() tells the caller whether it holds a permit. A wait ended by its
// token holds none, and its caller must not signal; otherwise every cancelled
// scan would leave one extra permit behind and wear the limit away.
class AsyncSemaphore
{
public:
    explicit AsyncSemaphore(qint64 permits);
    ~AsyncSemaphore();
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    // True once the caller holds a permit, false when `token` ended the wait
    // first. A free permit is taken at once, cancelled token or not. The
    // coroutine continues on the thread that called wait().
    // Bind the result before testing it (`const bool granted = co_await
    // s.wait(t);`): GCC 12 miscompiles a co_await on a task inside an if
    // condition, and the caller crashes when the task completes.
    QCoro::Task<bool> wait(CancellationToken token = CancellationToken::none());

    void signal();

    qint64 availablePermits() const;
    int waiterCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace rc

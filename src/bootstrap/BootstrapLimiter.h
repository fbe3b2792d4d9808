#pragma once

#include "core/AsyncSemaphore.h"

#include <qcoro/qcorotask.h>

namespace rc {

// At most a fixed number of start-up preloads run at once. Waiters are served
// strictly first in, first out, and a waiter stays queued when the task that
// waits is cancelled: it gets its permit in turn. A release without a
// matching acquire raises the count above its start; nothing caps it.
//
// The coroutine of acquire() continues on the thread that called it.
class BootstrapLimiter
{
public:
    explicit BootstrapLimiter(qint64 permits) : m_semaphore(permits) {}
    BootstrapLimiter(const BootstrapLimiter &) = delete;
    BootstrapLimiter &operator=(const BootstrapLimiter &) = delete;

    QCoro::Task<> acquire();
    // Hands the permit straight to the oldest waiter, if there is one.
    void release() { m_semaphore.signal(); }

    qint64 availablePermits() const { return m_semaphore.availablePermits(); }
    int waiterCount() const { return m_semaphore.waiterCount(); }

private:
    AsyncSemaphore m_semaphore;
};

// Gives an acquired permit back when the scope ends, on every exit path
// (a preload's operation that throws must not keep a place for good).
class BootstrapPermit
{
public:
    explicit BootstrapPermit(BootstrapLimiter &limiter) : m_limiter(limiter) {}
    ~BootstrapPermit() { m_limiter.release(); }
    BootstrapPermit(const BootstrapPermit &) = delete;
    BootstrapPermit &operator=(const BootstrapPermit &) = delete;

private:
    BootstrapLimiter &m_limiter;
};

} // namespace rc

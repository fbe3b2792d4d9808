#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>

namespace rc {

// co_await TimerTimeout(timer): the coroutine continues at the running
// timer's next timeout, inside its emission, on the timer's thread; at once
// when the timer is not running. The awaiter holds nothing but the timer
// (a temporary of a co_await expression may be destroyed twice by GCC 12).
class TimerTimeout
{
public:
    explicit TimerTimeout(QTimer &timer) : m_timer(&timer) {}

    bool await_ready() const noexcept { return !m_timer->isActive(); }

    void await_suspend(std::coroutine_handle<> handle) const
    {
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [handle] { handle.resume(); },
                         Qt::SingleShotConnection);
    }

    void await_resume() const noexcept {}

private:
    QTimer *m_timer;
};

// One turn of the calling thread's event loop: a zero timer, not a queued
// call, so that what is already queued, the windows' low-priority repaints
// among it, runs first.
QCoro::Task<> eventLoopTurn();

} // namespace rc

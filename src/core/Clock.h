#pragma once

#include "core/CancellationToken.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace rc {

// Time as the services see it. Everything that waits, debounces or throttles
// takes a Clock so that tests drive time instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;

    // Milliseconds on a steady clock (never jumps back); for intervals.
    virtual qint64 monotonicMs() const = 0;

    // Suspends the calling coroutine for `duration`, or until `token` is
    // cancelled. True when the whole duration passed, false when cancelled.
    // Needs an event loop on the calling thread; the coroutine continues there.
    virtual QCoro::Task<bool> sleep(std::chrono::milliseconds duration,
                                    CancellationToken token = CancellationToken::none()) = 0;

    // The real clock, shared by the whole process.
    static Clock &system();
};

class SystemClock final : public Clock
{
public:
    SystemClock();
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token) override;

private:
    std::chrono::steady_clock::time_point m_start;
};

} // namespace rc

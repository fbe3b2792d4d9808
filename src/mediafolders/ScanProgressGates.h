#pragma once

// The rules that pick which scan and analysis progress reports are shown,
// each on a Throttler for its time (an injectable clock).

#include "core/Clock.h"
#include "core/Throttler.h"

#include <QMutex>

namespace rc {

// Which running counts of a scan are reported: one at least every 0.3 s, or
// once the count moved on by the minimum delta since the last one let
// through. The first report always passes. Callable from any thread.
class ProgressDispatchGate
{
public:
    explicit ProgressDispatchGate(Clock &clock, qint64 minCountDelta = 100)
        : m_interval(std::chrono::milliseconds(kMinIntervalMs), clock), m_minCountDelta(minCountDelta)
    {
    }

    static constexpr qint64 kMinIntervalMs = 300;

    bool shouldDispatch(qint64 count);
    void setMinCountDelta(qint64 delta);

private:
    mutable QMutex m_mutex;
    Throttler m_interval; // under m_mutex
    qint64 m_lastDispatchedCount = 0;
    qint64 m_minCountDelta;
};

// Which progress fractions of an analysis phase are reported: never one
// below the last reported, at most one per 0.3 s, and 1.0 always (which
// leaves the rule as it was). Callable from any thread.
class PhaseProgressThrottle
{
public:
    explicit PhaseProgressThrottle(Clock &clock) : m_interval(std::chrono::milliseconds(300), clock) {}
    bool shouldReport(double progress);

private:
    QMutex m_mutex;
    Throttler m_interval; // under m_mutex
    double m_lastProgress = 0;
};

} // namespace rc

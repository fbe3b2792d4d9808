#pragma once

// Throttles of scan and analysis progress reports, on an injectable clock.

#include "core/Clock.h"

#include <QMutex>

#include <optional>

namespace rc {

// Which running counts of a scan are reported: one at least every 0.3 s, or
// once the count moved on by the minimum delta since the last one let
// through. The first report always passes. Callable from any thread.
class ProgressDispatchGate
{
public:
    explicit ProgressDispatchGate(Clock &clock, qint64 minCountDelta = 100) : m_clock(clock), m_minCountDelta(minCountDelta) {}

    static constexpr qint64 kMinIntervalMs = 300;

    bool shouldDispatch(qint64 count);
    void setMinCountDelta(qint64 delta);

private:
    Clock &m_clock;
    mutable QMutex m_mutex;
    std::optional<qint64> m_lastDispatchMs; // none: the distant past
    qint64 m_lastDispatchedCount = 0;
    qint64 m_minCountDelta;
};

// Which progress fractions of an analysis phase are reported: never one
// below the last reported, at most one per 0.3 s, and 1.0 always.
class PhaseProgressThrottle
{
public:
    explicit PhaseProgressThrottle(Clock &clock) : m_clock(clock) {}
    bool shouldReport(double progress);

private:
    Clock &m_clock;
    QMutex m_mutex;
    std::optional<qint64> m_lastReportMs;
    double m_lastProgress = 0;
};

} // namespace rc

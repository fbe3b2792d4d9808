#pragma once

#include "core/Clock.h"
#include "core/ProgressCallback.h"
#include "core/Throttler.h"

#include <chrono>

namespace rc {

// A job's progress handed to its owner through a Throttler: at most one
// report per `interval`, those inside it coalesced into one that carries the
// latest figures (at the interval's end, or a whole interval after the
// report that had to wait). flush() (the job's end) hands a waiting report
// over at once, so the owner always sees the final figures; reportNow()
// reports at once whatever waits. Without a target it reports nothing.
// Main thread.
class ThrottledProgress
{
public:
    explicit ThrottledProgress(ProgressCallback target, Clock &clock = Clock::system(),
                               std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                               Throttler::Trailing trailing = Throttler::Trailing::atIntervalEnd);

    void report(qint64 completed, qint64 total, const QString &itemName = QString());
    void reportNow(qint64 completed, qint64 total, const QString &itemName = QString());
    void flush() { m_throttle.flush(); }
    bool isActive() const { return bool(m_target); }
    bool isPending() const { return m_throttle.isPending(); }

private:
    void publish() const;

    ProgressCallback m_target;
    qint64 m_completed = 0;
    qint64 m_total = 0;
    QString m_itemName;
    Throttler m_throttle;
};

} // namespace rc

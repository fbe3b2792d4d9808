#pragma once

#include "core/Clock.h"

#include <QString>
#include <QThreadPool>

#include <optional>

namespace rc {

// Per-key throttle that the pages' expand and collapse handlers consult: true
// when the event may be processed, false when an event with the same key was
// accepted less than `intervalSeconds` ago. An interval of 0 or less always
// gives true and records nothing. Safe from any thread (one process-wide
// table behind one lock).
bool shouldProcessThrottledEvent(const QString &key, double intervalSeconds, Clock &clock = Clock::system());

// When the event of `key` was last accepted, in seconds on the clock's
// monotonic scale; nothing when it never was. For tests.
std::optional<double> throttledEventTime(const QString &key);

// The serial executor that page 2's folder-analysis repository holds. It keeps
// no state; its one thread starts only when work is first queued on it.
class Page2AnalysisWorker
{
public:
    static Page2AnalysisWorker &shared();

    QThreadPool &executor() { return m_executor; }

private:
    Page2AnalysisWorker();
    Q_DISABLE_COPY_MOVE(Page2AnalysisWorker)

    QThreadPool m_executor;
};

} // namespace rc

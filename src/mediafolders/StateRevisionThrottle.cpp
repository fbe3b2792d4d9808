#include "mediafolders/StateRevisionThrottle.h"

#include <cmath>

namespace rc {

StateRevisionThrottle::StateRevisionThrottle(Clock &clock, std::function<void()> increment)
    : m_clock(clock), m_increment(std::move(increment)), m_pending(kInterval, [this] { publishNow(); }, clock)
{
}

void StateRevisionThrottle::bump()
{
    if (m_interactionInProgress) {
        m_hasDeferred = true;
        return;
    }
    if (m_pending.isPending())
        return; // the scheduled change covers this one
    const qint64 now = m_clock.monotonicMs();
    if (!m_lastPublishMs || now - *m_lastPublishMs >= kInterval.count())
        publishNow();
    else
        m_pending.schedule(); // not restarted by later requests: 0.3 s after this one
}

void StateRevisionThrottle::endHighPriorityInteraction()
{
    m_interactionInProgress = false;
    if (!m_hasDeferred)
        return;
    m_hasDeferred = false;
    m_pending.cancel();
    publishNow();
}

void StateRevisionThrottle::publishNow()
{
    m_lastPublishMs = m_clock.monotonicMs();
    m_increment();
}

bool StateRevisionThrottle::publishScanProgress(const QString &key, double fraction)
{
    if (m_interactionInProgress)
        return false;
    const qint64 now = m_clock.monotonicMs();
    const bool recent = m_lastProgressMs && now - *m_lastProgressMs < kInterval.count();
    if (recent && std::abs(fraction - m_lastReportedProgress.value(key, 0.0)) < kProgressStep)
        return false;
    m_lastProgressMs = now;
    m_lastReportedProgress.insert(key, fraction);
    return true;
}

} // namespace rc

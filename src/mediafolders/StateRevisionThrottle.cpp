#include "mediafolders/StateRevisionThrottle.h"

#include <cmath>

namespace rc {

StateRevisionThrottle::StateRevisionThrottle(Clock &clock, std::function<void()> increment)
    : m_publish(kInterval, std::move(increment), clock, Throttler::Trailing::afterRequest)
    , m_progressGate(kInterval, clock)
{
}

void StateRevisionThrottle::bump()
{
    if (m_interactionInProgress) {
        m_hasDeferred = true;
        return;
    }
    // The scheduled change covers this one, even once the interval has
    // passed: it is not brought forward.
    if (m_publish.isPending())
        return;
    m_publish.trigger();
}

void StateRevisionThrottle::endHighPriorityInteraction()
{
    m_interactionInProgress = false;
    if (!m_hasDeferred)
        return;
    m_hasDeferred = false;
    m_publish.runNow();
}

bool StateRevisionThrottle::publishScanProgress(const QString &key, double fraction)
{
    if (m_interactionInProgress)
        return false;
    const bool recent = !m_progressGate.isDue();
    if (recent && std::abs(fraction - m_lastReportedProgress.value(key, 0.0)) < kProgressStep)
        return false;
    m_progressGate.markRun();
    m_lastReportedProgress.insert(key, fraction);
    return true;
}

} // namespace rc

#pragma once

#include "core/Clock.h"
#include "core/Throttler.h"

#include <QHash>
#include <QString>

#include <functional>

namespace rc {

// The registry's change throttle. Observers of the state revision rebuild
// page 2's rows, so bulk scan and analysis updates publish at most once per
// 0.3 s, and none while a page 2 interaction runs (one when it ends). Scan
// progress reports have a throttle of their own. Main thread.
class StateRevisionThrottle
{
public:
    static constexpr std::chrono::milliseconds kInterval{300};
    static constexpr double kProgressStep = 0.01;

    // `increment` publishes one change (adds 1 to the revision).
    StateRevisionThrottle(Clock &clock, std::function<void()> increment);

    // A change to publish: at once when the last one is 0.3 s old, else once,
    // 0.3 s after the first request that had to wait.
    void bump();

    void beginHighPriorityInteraction() { m_interactionInProgress = true; }
    // Ends the interaction; a change asked for during it is published now.
    void endHighPriorityInteraction();
    bool isHighPriorityInteractionInProgress() const { return m_interactionInProgress; }

    // Whether the progress bar of `key` may move to `fraction` now.
    bool publishScanProgress(const QString &key, double fraction);

    // Drops the scheduled change (factory reset).
    void cancelPending() { m_publish.cancel(); }
    bool hasPending() const { return m_publish.isPending(); }

private:
    // Its trailing run comes 0.3 s after the request that had to wait.
    Throttler m_publish;
    bool m_interactionInProgress = false;
    bool m_hasDeferred = false;
    // When a progress bar last moved.
    Throttler m_progressGate;
    QHash<QString, double> m_lastReportedProgress;
};

} // namespace rc

#include "core/NASHostThroughputRegistry.h"

#include "core/Log.h"
#include "core/UnicodeText.h"

#include <QMutexLocker>

#include <algorithm>

namespace rc {
namespace {

constexpr qint64 kMinSampleIntervalMs = 500;
constexpr qint64 kSettlingMs = 8000;
constexpr double kSmoothingWeight = 0.3;
constexpr double kThrottleBelow = 50;
constexpr double kStandardAbove = 200;

// Log lines name a policy by its case.
QString policyName(NASHostThroughputRegistry::Policy policy)
{
    switch (policy) {
    case NASHostThroughputRegistry::Policy::throttled:
        return QStringLiteral("throttled");
    case NASHostThroughputRegistry::Policy::standard:
        break;
    }
    return QStringLiteral("standard");
}

} // namespace

NASHostThroughputRegistry &NASHostThroughputRegistry::shared()
{
    static NASHostThroughputRegistry registry;
    return registry;
}

void NASHostThroughputRegistry::recordSample(const QString &host, qint64 count, const QDateTime &now)
{
    QString logMessage;
    {
        QMutexLocker lock(&m_mutex);
        const QString key = canonicalText(host);
        auto it = m_hosts.find(key);
        if (it == m_hosts.end()) {
            // The first report only starts the measurement; its count is not
            // kept, so the next sample counts every file from zero.
            HostState fresh;
            fresh.startTime = now;
            fresh.lastSampleTime = now;
            it = m_hosts.insert(key, fresh);
        }
        HostState &state = it.value();

        const qint64 elapsedMs = state.lastSampleTime.msecsTo(now);
        if (elapsedMs < kMinSampleIntervalMs)
            return;
        const double elapsed = double(elapsedMs) / 1000.0;
        // A restarted scan reports a lower count: no new files, never a negative rate.
        const qint64 newFiles = std::max<qint64>(count - state.lastFileCount, 0);
        const double rate = double(newFiles) / elapsed;
        const double smoothed = state.smoothedFilesPerSec == 0
                                    ? rate
                                    : kSmoothingWeight * rate + (1 - kSmoothingWeight) * state.smoothedFilesPerSec;
        state.smoothedFilesPerSec = smoothed;
        state.lastFileCount = count;
        state.lastSampleTime = now;

        if (state.startTime.msecsTo(now) < kSettlingMs)
            return;

        const Policy old = state.policy;
        if (smoothed < kThrottleBelow)
            state.policy = Policy::throttled;
        else if (smoothed > kStandardAbove)
            state.policy = Policy::standard;
        if (state.policy != old)
            logMessage = QStringLiteral("📡 [Throughput] host=%1 policy %2 → %3 (smoothed=%4 files/sec)")
                             .arg(host, policyName(old), policyName(state.policy),
                                  QString::asprintf("%.1f", smoothed));
    }
    if (!logMessage.isEmpty())
        logLine(logMessage);
}

NASHostThroughputRegistry::Policy NASHostThroughputRegistry::policy(const QString &host) const
{
    const auto state = hostState(host);
    return state ? state->policy : Policy::standard;
}

std::optional<NASHostThroughputRegistry::HostState> NASHostThroughputRegistry::hostState(const QString &host) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_hosts.constFind(canonicalText(host));
    if (it == m_hosts.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace rc

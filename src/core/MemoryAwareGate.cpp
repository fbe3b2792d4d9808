#include "core/MemoryAwareGate.h"

#include "core/Log.h"
#include "core/PressureMonitor.h"
#include "platform/MemoryInfo.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>

namespace rc {
namespace {

constexpr std::chrono::milliseconds kPollInterval{500};
constexpr qint64 kCriticalLogEveryAttempts = 120;

// Seconds waited as a decimal number ("60.0", "60.5").
void logCriticalWaitOver(qint64 attempt)
{
    logLine(QStringLiteral("🟢 [MemoryAwareGate] critical pressure 해제, 진행 재개 (대기 %1초)")
                .arg(QString::number(double(attempt) * 0.5, 'f', 1)));
}

} // namespace

MemoryAwareGate::MemoryAwareGate(qint64 maxWaitAttempts, qint64 maxFallbackActive, double shareOfPhysicalMemory,
                                 Clock &clock)
    : m_requiredAvailableBytes(
          quint64(shareOfPhysicalMemory * double(platform::memoryInfo().physicalMemoryBytes())))
    , m_maxWaitAttempts(maxWaitAttempts)
    , m_maxFallbackActive(maxFallbackActive)
    , m_clock(clock)
{
}

quint64 MemoryAwareGate::availableMemoryBytes() const
{
    // Unreadable statistics count as nothing available: no normal admission,
    // the fallback still applies.
    return platform::memoryInfo().availableMemoryBytes().value_or(0);
}

bool MemoryAwareGate::memoryAllowsAdmission() const
{
    return PressureMonitor::shared().level() == PressureMonitor::Level::normal
           && availableMemoryBytes() >= m_requiredAvailableBytes;
}

bool MemoryAwareGate::tryFallbackAdmission()
{
    qint64 active;
    {
        // Check and raise in one step, so two pollers cannot both slip in
        // under the fallback limit.
        QMutexLocker lock(&m_mutex);
        if (m_activeCount >= m_maxFallbackActive)
            return false;
        active = m_activeCount++;
    }
    logLine(QStringLiteral("⚠️ [MemoryAwareGate] failsafe 진행 (warning, active=%1)").arg(active));
    return true;
}

void MemoryAwareGate::admit(bool loggedCriticalWait, qint64 attempt)
{
    if (loggedCriticalWait)
        logCriticalWaitOver(attempt);
    QMutexLocker lock(&m_mutex);
    ++m_activeCount;
}

QCoro::Task<bool> MemoryAwareGate::acquire(CancellationToken token)
{
    if (memoryAllowsAdmission()) {
        admit(false, 0);
        co_return true;
    }

    bool loggedCriticalWait = false;
    qint64 attempt = 1;
    for (;;) {
        // The decision for this attempt: sleep, fall back, or log and sleep.
        if (attempt >= m_maxWaitAttempts) {
            if (PressureMonitor::shared().level() != PressureMonitor::Level::critical) {
                if (tryFallbackAdmission()) {
                    if (loggedCriticalWait)
                        logCriticalWaitOver(attempt);
                    co_return true;
                }
            } else if (attempt % kCriticalLogEveryAttempts == 0) {
                logLine(QStringLiteral("🔴 [MemoryAwareGate] critical pressure 대기 %1초 경과 (가용 %2 MB / 필요 %3 "
                                       "MB, active=%4)")
                            .arg(attempt / 2)
                            .arg(availableMemoryBytes() >> 20)
                            .arg(m_requiredAvailableBytes >> 20)
                            .arg(activeCount()));
                loggedCriticalWait = true;
            }
        }

        // A sleep cut short by the token falls through to the check below.
        co_await m_clock.sleep(kPollInterval, token);
        if (token.isCancelled())
            co_return false;
        if (memoryAllowsAdmission()) {
            admit(loggedCriticalWait, attempt);
            co_return true;
        }
        ++attempt;
    }
}

void MemoryAwareGate::release()
{
    QMutexLocker lock(&m_mutex);
    m_activeCount = std::max<qint64>(m_activeCount - 1, 0);
}

qint64 MemoryAwareGate::activeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeCount;
}

} // namespace rc

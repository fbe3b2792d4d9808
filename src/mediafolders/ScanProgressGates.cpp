#include "mediafolders/ScanProgressGates.h"

namespace rc {

bool ProgressDispatchGate::shouldDispatch(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.monotonicMs();
    const bool intervalPassed = !m_lastDispatchMs || now - *m_lastDispatchMs >= kMinIntervalMs;
    if (!intervalPassed && count - m_lastDispatchedCount < m_minCountDelta)
        return false;
    m_lastDispatchMs = now;
    m_lastDispatchedCount = count;
    return true;
}

void ProgressDispatchGate::setMinCountDelta(qint64 delta)
{
    QMutexLocker lock(&m_mutex);
    m_minCountDelta = delta;
}

bool PhaseProgressThrottle::shouldReport(double progress)
{
    if (progress >= 1.0)
        return true;
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.monotonicMs();
    if (progress < m_lastProgress || (m_lastReportMs && now - *m_lastReportMs < 300))
        return false;
    m_lastReportMs = now;
    m_lastProgress = progress;
    return true;
}

} // namespace rc

#include "mediafolders/ScanProgressGates.h"

namespace rc {

bool ProgressDispatchGate::shouldDispatch(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    if (!m_interval.isDue() && count - m_lastDispatchedCount < m_minCountDelta)
        return false;
    m_interval.markRun();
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
    if (progress < m_lastProgress || !m_interval.isDue())
        return false;
    m_interval.markRun();
    m_lastProgress = progress;
    return true;
}

} // namespace rc

#include "bootstrap/BootstrapMetricsCollector.h"

#include "core/Clock.h"

#include <algorithm>

namespace rc {

void BootstrapMetricsCollector::record(BootstrapStepMetric metric)
{
    QMutexLocker lock(&m_lock);
    m_metrics.append(std::move(metric));
}

QList<BootstrapStepMetric> BootstrapMetricsCollector::metrics() const
{
    QMutexLocker lock(&m_lock);
    return m_metrics;
}

QList<BootstrapStepMetric> BootstrapMetricsCollector::slowestSteps(qsizetype limit) const
{
    QList<BootstrapStepMetric> sorted = metrics();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BootstrapStepMetric &a, const BootstrapStepMetric &b) { return a.duration > b.duration; });
    if (limit >= 0 && sorted.size() > limit)
        sorted.resize(limit);
    return sorted;
}

void recordFinishedStep(BootstrapMetricsCollector &metrics, const Clock &clock, const QString &name, qint64 startMs)
{
    metrics.record({name, double(clock.monotonicMs() - startMs) / 1000.0, true});
}

} // namespace rc

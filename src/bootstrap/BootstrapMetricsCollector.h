#pragma once

#include <QList>
#include <QMutex>
#include <QString>

namespace rc {

class Clock;

// How long one restore step took and whether it finished within its limit.
struct BootstrapStepMetric {
    QString name; // the step's display name
    double duration = 0; // seconds
    bool success = true;

    bool operator==(const BootstrapStepMetric &) const = default;
};

// One per restore run, handed to every step; safe from any thread (a late
// preload records from its own task).
class BootstrapMetricsCollector
{
public:
    void record(BootstrapStepMetric metric);
    QList<BootstrapStepMetric> metrics() const;
    // The `limit` longest steps, longest first; equal durations keep their
    // recording order.
    QList<BootstrapStepMetric> slowestSteps(qsizetype limit) const;

private:
    mutable QMutex m_lock;
    QList<BootstrapStepMetric> m_metrics;
};

// Records a step that ends now and began at `startMs`, both on the clock's
// monotonic milliseconds.
void recordFinishedStep(BootstrapMetricsCollector &metrics, const Clock &clock, const QString &name, qint64 startMs);

} // namespace rc

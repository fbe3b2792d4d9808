#include "core/EventThrottle.h"

#include <QHash>
#include <QMutex>

namespace rc {
namespace {

struct ThrottleTable {
    QMutex lock;
    QHash<QString, double> lastAccepted; // seconds on the clock's monotonic scale
};

ThrottleTable &throttleTable()
{
    static ThrottleTable table;
    return table;
}

} // namespace

bool shouldProcessThrottledEvent(const QString &key, double intervalSeconds, Clock &clock)
{
    if (!(intervalSeconds > 0))
        return true;
    // Monotonic time: a wall clock set back would otherwise hold a key shut.
    const double now = double(clock.monotonicMs()) / 1000.0;
    ThrottleTable &table = throttleTable();
    QMutexLocker lock(&table.lock);
    const auto it = table.lastAccepted.constFind(key);
    if (it != table.lastAccepted.constEnd() && now - *it < intervalSeconds)
        return false;
    table.lastAccepted.insert(key, now);
    return true;
}

std::optional<double> throttledEventTime(const QString &key)
{
    ThrottleTable &table = throttleTable();
    QMutexLocker lock(&table.lock);
    const auto it = table.lastAccepted.constFind(key);
    if (it == table.lastAccepted.constEnd())
        return std::nullopt;
    return *it;
}

Page2AnalysisWorker::Page2AnalysisWorker()
{
    m_executor.setMaxThreadCount(1);
}

Page2AnalysisWorker &Page2AnalysisWorker::shared()
{
    static Page2AnalysisWorker worker;
    return worker;
}

} // namespace rc

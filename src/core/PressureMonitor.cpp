#include "core/PressureMonitor.h"

#include "platform/MemoryInfo.h"

#include <QMutexLocker>

namespace rc {
namespace {

PressureMonitor::Level levelOf(platform::MemoryPressure pressure)
{
    switch (pressure) {
    case platform::MemoryPressure::critical:
        return PressureMonitor::Level::critical;
    case platform::MemoryPressure::warning:
        return PressureMonitor::Level::warning;
    case platform::MemoryPressure::normal:
        break;
    }
    return PressureMonitor::Level::normal;
}

} // namespace

PressureMonitor &PressureMonitor::shared()
{
    static PressureMonitor monitor;
    return monitor;
}

PressureMonitor::Level PressureMonitor::level() const
{
    const Level now = levelOf(platform::memoryInfo().pressure());
    QMutexLocker lock(&m_lock);
    m_level = now;
    return m_level;
}

} // namespace rc

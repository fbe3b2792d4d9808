#pragma once

#include <QMutex>

namespace rc {

// The system's memory-pressure state for the memory gates. Linux sends no
// pressure notifications, so each read of level() asks the platform layer
// (which reads the kernel's pressure stall figures) and keeps that answer as
// the last reported state.
class PressureMonitor
{
public:
    enum class Level { normal, warning, critical };

    static PressureMonitor &shared();

    // Thread-safe; normal until the platform reports otherwise.
    Level level() const;

    PressureMonitor(const PressureMonitor &) = delete;
    PressureMonitor &operator=(const PressureMonitor &) = delete;

private:
    PressureMonitor() = default;

    mutable QMutex m_lock;
    mutable Level m_level = Level::normal;
};

} // namespace rc

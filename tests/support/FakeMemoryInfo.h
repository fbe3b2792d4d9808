#pragma once

#include "platform/MemoryInfo.h"

#include <QMutex>
#include <QMutexLocker>

namespace rc::test {

// Host memory that a test sets. Thread-safe: gates read it from their own
// tasks while the test changes it.
class FakeMemoryInfo final : public platform::MemoryInfoSource
{
public:
    static constexpr quint64 GiB = quint64(1) << 30;

    explicit FakeMemoryInfo(quint64 physical = 16 * GiB, std::optional<quint64> available = 8 * GiB,
                            platform::MemoryPressure pressure = platform::MemoryPressure::normal)
        : m_physical(physical), m_available(available), m_pressure(pressure)
    {
    }

    quint64 physicalMemoryBytes() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_physical;
    }
    std::optional<quint64> availableMemoryBytes() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_available;
    }
    platform::MemoryPressure pressure() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_pressure;
    }

    void setPhysicalMemoryBytes(quint64 bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_physical = bytes;
    }
    void setAvailableMemoryBytes(quint64 bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_available = bytes;
    }
    void setAvailableMemoryUnreadable()
    {
        QMutexLocker lock(&m_mutex);
        m_available.reset();
    }
    void setPressure(platform::MemoryPressure pressure)
    {
        QMutexLocker lock(&m_mutex);
        m_pressure = pressure;
    }

private:
    mutable QMutex m_mutex;
    quint64 m_physical;
    std::optional<quint64> m_available;
    platform::MemoryPressure m_pressure;
};

// Installs a memory source for the lifetime of a scope and takes it out again.
class MemoryInfoOverride
{
public:
    explicit MemoryInfoOverride(platform::MemoryInfoSource &source) { platform::setMemoryInfoForTesting(&source); }
    ~MemoryInfoOverride() { platform::setMemoryInfoForTesting(nullptr); }
    MemoryInfoOverride(const MemoryInfoOverride &) = delete;
    MemoryInfoOverride &operator=(const MemoryInfoOverride &) = delete;
};

} // namespace rc::test

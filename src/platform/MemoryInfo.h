#pragma once

#include <QtGlobal>

#include <optional>

namespace rc::platform {

enum class MemoryPressure { normal, warning, critical };

// The host's memory as the gates see it. The real source reads sysconf,
// /proc/meminfo and /proc/pressure/memory; tests install a fake.
class MemoryInfoSource
{
public:
    virtual ~MemoryInfoSource() = default;

    virtual quint64 physicalMemoryBytes() const = 0;

    // Free plus inactive memory in bytes; nothing when it cannot be read.
    virtual std::optional<quint64> availableMemoryBytes() const = 0;

    // The pressure level now; normal when the system reports none.
    virtual MemoryPressure pressure() const = 0;
};

MemoryInfoSource &memoryInfo();
void setMemoryInfoForTesting(MemoryInfoSource *source);

} // namespace rc::platform

#pragma once

#include "platform/MemoryInfo.h"

namespace rc::platform {

class LinuxMemoryInfo final : public MemoryInfoSource
{
public:
    quint64 physicalMemoryBytes() const override;
    std::optional<quint64> availableMemoryBytes() const override;
    MemoryPressure pressure() const override;
};

} // namespace rc::platform

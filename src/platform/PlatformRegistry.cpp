#include "platform/MemoryInfo.h"
#include "platform/VolumeInfo.h"

#include "platform/LinuxMemoryInfo.h"
#include "platform/LinuxVolumeInfo.h"

#include <atomic>

namespace rc::platform {
namespace {
std::atomic<VolumeInfoProvider *> g_volumeOverride{nullptr};
std::atomic<MemoryInfoSource *> g_memoryOverride{nullptr};
} // namespace

VolumeInfoProvider &volumeInfo()
{
    if (auto *p = g_volumeOverride.load(std::memory_order_acquire))
        return *p;
    static LinuxVolumeInfo real;
    return real;
}

void setVolumeInfoForTesting(VolumeInfoProvider *provider)
{
    g_volumeOverride.store(provider, std::memory_order_release);
}

MemoryInfoSource &memoryInfo()
{
    if (auto *p = g_memoryOverride.load(std::memory_order_acquire))
        return *p;
    static LinuxMemoryInfo real;
    return real;
}

void setMemoryInfoForTesting(MemoryInfoSource *source)
{
    g_memoryOverride.store(source, std::memory_order_release);
}

} // namespace rc::platform

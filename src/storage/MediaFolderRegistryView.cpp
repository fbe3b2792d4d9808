#include "storage/MediaFolderRegistryView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<MediaFolderRegistryView *> g_registryView{nullptr};
}

MediaFolderRegistryView *mediaFolderRegistryView()
{
    return g_registryView.load(std::memory_order_acquire);
}

void installMediaFolderRegistryView(MediaFolderRegistryView *view)
{
    g_registryView.store(view, std::memory_order_release);
}

} // namespace rc

#include "storage/MediaFolderRegistryView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<MediaFolderRegistryView *> g_view{nullptr};
}

MediaFolderRegistryView *mediaFolderRegistryView()
{
    return g_view.load(std::memory_order_acquire);
}

void installMediaFolderRegistryView(MediaFolderRegistryView *view)
{
    g_view.store(view, std::memory_order_release);
}

} // namespace rc

#include "crossindex/FileDuplicationView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<FileDuplicationView *> g_view{nullptr};
}

FileDuplicationView *fileDuplicationView()
{
    return g_view.load(std::memory_order_acquire);
}

void installFileDuplicationView(FileDuplicationView *view)
{
    g_view.store(view, std::memory_order_release);
}

} // namespace rc

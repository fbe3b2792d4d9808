#include "crossindex/FileDuplicationView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<FileDuplicationView *> g_fileDuplicationView{nullptr};
}

FileDuplicationView *fileDuplicationView()
{
    return g_fileDuplicationView.load(std::memory_order_acquire);
}

void installFileDuplicationView(FileDuplicationView *view)
{
    g_fileDuplicationView.store(view, std::memory_order_release);
}

} // namespace rc

#include "crossindex/GlobalFileUsageView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<GlobalFileUsageView *> g_view{nullptr};
}

GlobalFileUsageView *globalFileUsageView()
{
    return g_view.load(std::memory_order_acquire);
}

void installGlobalFileUsageView(GlobalFileUsageView *view)
{
    g_view.store(view, std::memory_order_release);
}

} // namespace rc

#include "crossindex/GlobalFileUsageView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<GlobalFileUsageView *> g_globalFileUsageView{nullptr};
}

GlobalFileUsageView *globalFileUsageView()
{
    return g_globalFileUsageView.load(std::memory_order_acquire);
}

void installGlobalFileUsageView(GlobalFileUsageView *view)
{
    g_globalFileUsageView.store(view, std::memory_order_release);
}

} // namespace rc

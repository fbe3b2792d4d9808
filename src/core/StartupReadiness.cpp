#include "core/StartupReadiness.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<StartupReadinessView *> g_view{nullptr};
} // namespace

StartupReadinessView *startupReadinessView()
{
    return g_view.load(std::memory_order_acquire);
}

void installStartupReadinessView(StartupReadinessView *view)
{
    g_view.store(view, std::memory_order_release);
}

bool isMainUIReady()
{
    const StartupReadinessView *view = startupReadinessView();
    return view && view->isMainUIReady();
}

bool destructiveActionsAllowed()
{
    const StartupReadinessView *view = startupReadinessView();
    return view && view->allowsDestructiveActions();
}

} // namespace rc

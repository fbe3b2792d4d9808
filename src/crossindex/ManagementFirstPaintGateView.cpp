#include "crossindex/ManagementFirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {

namespace {
std::atomic<ManagementFirstPaintGateView *> g_managementFirstPaintGateView{nullptr};

qint64 managementActiveUntilMs()
{
    ManagementFirstPaintGateView *view = g_managementFirstPaintGateView.load(std::memory_order_acquire);
    return view ? view->managementActiveUntilMs() : 0;
}
} // namespace

ManagementFirstPaintGateView *managementFirstPaintGateView()
{
    return g_managementFirstPaintGateView.load(std::memory_order_acquire);
}

void installManagementFirstPaintGateView(ManagementFirstPaintGateView *view)
{
    g_managementFirstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToManagementFirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, managementActiveUntilMs);
}

} // namespace rc

#include "crossindex/Page1FirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<Page1FirstPaintGateView *> g_page1FirstPaintGateView{nullptr};

qint64 page1ActiveUntilMs()
{
    const Page1FirstPaintGateView *view = g_page1FirstPaintGateView.load(std::memory_order_acquire);
    return view ? view->page1ActiveUntilMs() : 0;
}
} // namespace

Page1FirstPaintGateView *page1FirstPaintGateView()
{
    return g_page1FirstPaintGateView.load(std::memory_order_acquire);
}

void installPage1FirstPaintGateView(Page1FirstPaintGateView *view)
{
    g_page1FirstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage1FirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, page1ActiveUntilMs);
}

} // namespace rc

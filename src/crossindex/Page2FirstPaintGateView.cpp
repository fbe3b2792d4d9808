#include "crossindex/Page2FirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<Page2FirstPaintGateView *> g_view{nullptr};

qint64 activeUntilMs()
{
    const Page2FirstPaintGateView *view = g_view.load(std::memory_order_acquire);
    return view ? view->page2ActiveUntilMs() : 0;
}
} // namespace

Page2FirstPaintGateView *page2FirstPaintGateView()
{
    return g_view.load(std::memory_order_acquire);
}

void installPage2FirstPaintGateView(Page2FirstPaintGateView *view)
{
    g_view.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage2FirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, activeUntilMs);
}

} // namespace rc

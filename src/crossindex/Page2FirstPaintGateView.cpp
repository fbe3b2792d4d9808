#include "crossindex/Page2FirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<Page2FirstPaintGateView *> g_page2FirstPaintGateView{nullptr};

qint64 page2ActiveUntilMs()
{
    const Page2FirstPaintGateView *view = g_page2FirstPaintGateView.load(std::memory_order_acquire);
    return view ? view->page2ActiveUntilMs() : 0;
}
} // namespace

Page2FirstPaintGateView *page2FirstPaintGateView()
{
    return g_page2FirstPaintGateView.load(std::memory_order_acquire);
}

void installPage2FirstPaintGateView(Page2FirstPaintGateView *view)
{
    g_page2FirstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage2FirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, page2ActiveUntilMs);
}

} // namespace rc

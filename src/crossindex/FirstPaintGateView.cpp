#include "crossindex/FirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {

namespace {
std::atomic<FirstPaintGateView *> g_firstPaintGateView{nullptr};

qint64 page3ActiveUntilMs()
{
    FirstPaintGateView *view = g_firstPaintGateView.load(std::memory_order_acquire);
    return view ? view->page3ActiveUntilMs() : 0;
}
} // namespace

FirstPaintGateView *firstPaintGateView()
{
    return g_firstPaintGateView.load(std::memory_order_acquire);
}

void installFirstPaintGateView(FirstPaintGateView *view)
{
    g_firstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage3FirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, page3ActiveUntilMs);
}

} // namespace rc

#include "crossindex/Page1FirstPaintGateView.h"

#include <algorithm>
#include <atomic>

namespace rc {
namespace {
std::atomic<Page1FirstPaintGateView *> g_view{nullptr};

qint64 activeUntilMs()
{
    const Page1FirstPaintGateView *view = g_view.load(std::memory_order_acquire);
    return view ? view->page1ActiveUntilMs() : 0;
}
} // namespace

Page1FirstPaintGateView *page1FirstPaintGateView()
{
    return g_view.load(std::memory_order_acquire);
}

void installPage1FirstPaintGateView(Page1FirstPaintGateView *view)
{
    g_view.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage1FirstPaint(Clock &clock, qint64 capMs)
{
    const qint64 start = clock.monotonicMs();
    for (;;) {
        const qint64 now = clock.monotonicMs();
        const qint64 untilGate = activeUntilMs() - now;
        const qint64 leftOfCap = capMs - (now - start);
        if (untilGate <= 0 || leftOfCap <= 0)
            co_return;
        const qint64 step = std::min(std::min(qint64(50), untilGate), leftOfCap);
        const bool slept = co_await clock.sleep(std::chrono::milliseconds(step));
        Q_UNUSED(slept); // a cancelled sleep is just another look at the gate
    }
}

} // namespace rc

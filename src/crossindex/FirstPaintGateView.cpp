#include "crossindex/FirstPaintGateView.h"

#include <algorithm>
#include <atomic>

namespace rc {

namespace {
std::atomic<FirstPaintGateView *> g_view{nullptr};

qint64 page3ActiveUntilMs()
{
    FirstPaintGateView *view = g_view.load(std::memory_order_acquire);
    return view ? view->page3ActiveUntilMs() : 0;
}
} // namespace

FirstPaintGateView *firstPaintGateView()
{
    return g_view.load(std::memory_order_acquire);
}

void installFirstPaintGateView(FirstPaintGateView *view)
{
    g_view.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToPage3FirstPaint(Clock &clock, qint64 capMs)
{
    const qint64 start = clock.monotonicMs();
    while (true) {
        const qint64 now = clock.monotonicMs();
        const qint64 left = page3ActiveUntilMs() - now;
        if (left <= 0)
            break;
        const qint64 waited = now - start;
        if (waited >= capMs)
            break;
        const qint64 step = std::min({qint64(50), left, capMs - waited});
        if (step <= 0)
            break;
        // A cancelled or failed sleep is simply another look at the gate.
        (void)co_await clock.sleep(std::chrono::milliseconds(step));
    }
}

} // namespace rc

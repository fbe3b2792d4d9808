#include "crossindex/FirstPaintYield.h"

#include <algorithm>

namespace rc {

QCoro::Task<> yieldWhileGateOpen(Clock &clock, qint64 capMs, qint64 (*activeUntilMs)())
{
    const qint64 start = clock.monotonicMs();
    while (true) {
        const qint64 now = clock.monotonicMs();
        const qint64 left = activeUntilMs() - now;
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

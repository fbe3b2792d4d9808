#pragma once

#include "core/Clock.h"

#include <qcoro/qcorotask.h>

namespace rc {

// What the index's background work reads of page 3's first-paint gate, which
// the bootstrap owns and installs; until then the gate counts as closed.
// Times are on the clock's monotonic milliseconds. Read on the main thread.
class ManagementFirstPaintGateView
{
public:
    virtual ~ManagementFirstPaintGateView() = default;
    // The time until which page 3's first paint has precedence; 0 or a past
    // time while the gate is closed.
    virtual qint64 managementActiveUntilMs() const = 0;
};

ManagementFirstPaintGateView *managementFirstPaintGateView();
void installManagementFirstPaintGateView(ManagementFirstPaintGateView *view);

// Gives way while page 3 draws: sleeps in steps of at most 50 ms while its
// gate is open, for at most `capMs` in all; returns at once when it is closed.
QCoro::Task<> yieldToManagementFirstPaint(Clock &clock, qint64 capMs);

} // namespace rc

#pragma once

#include "core/Clock.h"

#include <qcoro/qcorotask.h>

namespace rc {

// What the index's background work reads of page 1's first-paint gate, which
// the bootstrap owns and installs; until then the gate counts as closed.
// Times are on the clock's monotonic milliseconds. Read on the main thread.
// (Page 3's gate is ManagementFirstPaintGateView.)
class LibrariesFirstPaintGateView
{
public:
    virtual ~LibrariesFirstPaintGateView() = default;
    // The time until which page 1's first paint has precedence; 0 or a past
    // time while the gate is closed.
    virtual qint64 librariesActiveUntilMs() const = 0;
};

LibrariesFirstPaintGateView *librariesFirstPaintGateView();
void installLibrariesFirstPaintGateView(LibrariesFirstPaintGateView *view);

// Gives way while page 1 draws: sleeps in steps of at most 50 ms while its
// gate is open, for at most `capMs` in all; returns at once when it is closed.
QCoro::Task<> yieldToLibrariesFirstPaint(Clock &clock, qint64 capMs);

} // namespace rc

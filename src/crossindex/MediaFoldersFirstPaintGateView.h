#pragma once

#include "core/Clock.h"

#include <qcoro/qcorotask.h>

namespace rc {

// What background work reads of page 2's first-paint gate, which the
// bootstrap owns and installs; until then the gate counts as closed. Times
// are on the clock's monotonic milliseconds. Read on the main thread.
class MediaFoldersFirstPaintGateView
{
public:
    virtual ~MediaFoldersFirstPaintGateView() = default;
    // The time until which page 2's first paint has precedence; 0 or a past
    // time while the gate is closed.
    virtual qint64 mediaFoldersActiveUntilMs() const = 0;
};

MediaFoldersFirstPaintGateView *mediaFoldersFirstPaintGateView();
void installMediaFoldersFirstPaintGateView(MediaFoldersFirstPaintGateView *view);

// Gives way while page 2 draws: sleeps in steps of at most 50 ms while its
// gate is open, for at most `capMs` in all; returns at once when it is closed.
QCoro::Task<> yieldToMediaFoldersFirstPaint(Clock &clock, qint64 capMs);

} // namespace rc

#pragma once

#include "core/Clock.h"

#include <qcoro/qcorotask.h>

namespace rc {

// Sleeps in steps of at most 50 ms while a page's first-paint gate is open
// (activeUntilMs() lies ahead on the clock's monotonic milliseconds), for at
// most `capMs` in all; returns at once while it is closed. Both pages' gates
// give way this way.
QCoro::Task<> yieldWhileGateOpen(Clock &clock, qint64 capMs, qint64 (*activeUntilMs)());

} // namespace rc

#pragma once

#include "core/Clock.h"

#include <chrono>
#include <optional>

namespace rc {

// When something last happened, for the rules that let one event through per
// interval and drop (rather than defer) the others, as progress reports do.
// A value, so that it can sit in a record; the Throttler keeps its runs on it.
// Measured on the clock's monotonic scale, so a wall-clock jump cannot hold
// it shut.
struct IntervalMark {
    std::optional<qint64> lastMs; // none: the distant past

    bool hasPassed(const Clock &clock, std::chrono::milliseconds interval) const
    {
        return !lastMs || clock.monotonicMs() - *lastMs >= interval.count();
    }
    void mark(const Clock &clock) { lastMs = clock.monotonicMs(); }
};

} // namespace rc

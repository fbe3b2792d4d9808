#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace rc {

using RaceWork = std::function<QCoro::Task<>(CancellationToken token)>;

// Races `work` against `limit` on `clock` and tells the caller who came
// first: true when the work ended, false when the limit passed. The work and
// the timer are tasks of their own, not children of the caller, so cancelling
// the caller reaches neither, and the caller is resumed exactly once whatever
// the timing (the claim decides).
//
// When the limit wins, the work's token is cancelled: a request only, the
// work goes on until its own code looks. A work that wins ends the timer's
// sleep early; the timer then finds the claim taken and ends without effect.
//
// Both tasks start on the calling thread and the caller continues there.
QCoro::Task<bool> raceFirstResume(Clock &clock, std::chrono::milliseconds limit, RaceWork work);

} // namespace rc

#include "bootstrap/FirstResumeRace.h"

#include "bootstrap/BootstrapFirstResumeClaim.h"
#include "core/Continuation.h"

#include <memory>

namespace rc {
namespace {

struct RaceState {
    BootstrapFirstResumeClaim claim;
    Continuation waiter;
    CancellationToken workToken;
    // Ends the timer's sleep once the work has won: the timer then finds the
    // claim taken, exactly as it would after its whole limit, but its timer
    // and frame do not linger for 180 s (or past the process's end).
    CancellationToken timerToken;
    bool workWon = false;
};

// Parameters by value: these coroutines outlive the call that started them.
QCoro::Task<> runWork(std::shared_ptr<RaceState> state, RaceWork work)
{
    co_await work(state->workToken);
    if (state->claim.tryClaim()) {
        state->workWon = true;
        state->waiter.resume();
        state->timerToken.cancel();
    }
}

QCoro::Task<> runTimer(std::shared_ptr<RaceState> state, Clock *clock, std::chrono::milliseconds limit)
{
    const CancellationToken token = state->timerToken;
    const bool elapsed = co_await clock->sleep(limit, token);
    Q_UNUSED(elapsed); // an interrupted sleep counts as elapsed: the claim decides
    if (state->claim.tryClaim()) {
        state->workToken.cancel();
        state->waiter.resume();
    }
}

} // namespace

QCoro::Task<bool> raceFirstResume(Clock &clock, std::chrono::milliseconds limit, RaceWork work)
{
    auto state = std::make_shared<RaceState>();
    co_await suspendUntilResumed([&](Continuation waiter) {
        state->waiter = waiter;
        // Dropping the returned tasks detaches them.
        runWork(state, std::move(work));
        runTimer(state, &clock, limit);
    });
    co_return state->workWon;
}

} // namespace rc

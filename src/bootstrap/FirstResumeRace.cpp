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
    bool workWon = false;
};

// Parameters by value: these coroutines outlive the call that started them.
QCoro::Task<> runWork(std::shared_ptr<RaceState> state, RaceWork work)
{
    co_await work(state->workToken);
    if (state->claim.tryClaim()) {
        state->workWon = true;
        state->waiter.resume();
    }
}

QCoro::Task<> runTimer(std::shared_ptr<RaceState> state, Clock *clock, std::chrono::milliseconds limit)
{
    // A named token, not a default-argument temporary of the co_await.
    const CancellationToken uninterrupted = CancellationToken::none();
    const bool elapsed = co_await clock->sleep(limit, uninterrupted);
    Q_UNUSED(elapsed); // nothing interrupts it; an interrupted sleep would count as elapsed anyway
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

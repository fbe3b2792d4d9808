#include "managemedia/ApplyFooterState.h"

namespace rc::managemedia {

ApplyFooterState ApplyFooterState::of(const ApplyFooterInputs &in)
{
    ApplyFooterState state;
    if (in.running) {
        state.phase = Phase::running;
        state.progress = in.progress.total < 1 ? 0.0 : double(in.progress.completed) / double(in.progress.total);
        return state;
    }
    if (in.lastCompleted >= 1 || in.lastFailed >= 1) {
        state.phase = Phase::finished;
        state.showsSuccess = in.lastCompleted >= 1;
        state.showsFailure = in.lastFailed >= 1;
        return state;
    }
    state.canExecute = in.pending > 0;
    return state;
}

} // namespace rc::managemedia

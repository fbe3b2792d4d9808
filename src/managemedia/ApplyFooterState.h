#pragma once

#include "relink/AutoRelinkViewState.h"

namespace rc::managemedia {

// What the model says of one apply footer (fix broken's, or the externalize
// and media-change tabs' execute footer).
struct ApplyFooterInputs {
    bool running = false;  // a run is applying
    Progress progress;     // while running
    int lastCompleted = 0; // the last run's outcome, kept until the next choice
    int lastFailed = 0;
    int pending = 0; // prepared changes that pass the search text
};

// The three states both footers go through: the prepared count with its
// button, the run's progress, then the run's outcome with the close button.
struct ApplyFooterState {
    enum class Phase { ready, running, finished };
    Phase phase = Phase::ready;
    double progress = 0; // running: the donut's fraction, 0 with no total
    bool showsSuccess = false; // finished: the green count
    bool showsFailure = false; // finished: the red count
    bool canExecute = false;   // ready: the button is enabled

    static ApplyFooterState of(const ApplyFooterInputs &inputs);
    bool operator==(const ApplyFooterState &) const = default;
};

} // namespace rc::managemedia

#pragma once

#include "core/Continuation.h"

#include <QList>

namespace rc {

// A point of one restore run that background work waits for: the end of the
// folder structures' background restore (the media signature must not read
// them before they are in), or the manager's publishing of the run's outcome
// (work that can wait for the pages). Ended until a run starts one. Main
// thread.
struct RestoreGate {
    bool ended = true;
    QList<Continuation> waiting;
    // Marks it ended and resumes every waiter.
    void end();
};

} // namespace rc

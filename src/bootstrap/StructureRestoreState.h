#pragma once

#include "core/Continuation.h"

#include <QList>

namespace rc {

// The folder structures' background restore of one run, for the media
// signature that must not read them before they are in: ended until a run
// starts one. Main thread.
struct StructureRestoreState {
    bool ended = true;
    QList<Continuation> waiting;
    // Marks it ended and resumes every waiter.
    void end();
};

} // namespace rc

#pragma once

#include "model/FileIdentity.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace rc {

// The start-up restore steps of the file usage state and the duplicate
// tracker, which the usage subsystem implements and installs through
// SharedStartupRestoreServices. Until then these defaults do nothing and
// finish at once, so the restore runs through without them. Main thread;
// none of them fails (a missing or unreadable file is the subsystem's own
// business).
class UsageRestoreSteps
{
public:
    virtual ~UsageRestoreSteps() = default;

    // Restores the stored usage snapshot (or starts its recomputation).
    virtual QCoro::Task<> loadCacheAsync() { co_return; }
    // Rebuilds the used paths and folder colours from the stored folder analyses.
    virtual void restoreFromAnalysisCache() {}
    // Completes the usage state's initialisation; nothing when it is done or under way.
    virtual QCoro::Task<> initialize() { co_return; }

    // Reads the duplicate tracker's file into memory.
    virtual QCoro::Task<> loadDuplicationTracker() { co_return; }
    // Forgets the tracker's records of these identities (files that turned
    // into links) and schedules its save; an empty list does nothing.
    virtual QCoro::Task<> removeDuplicateIdentities(QList<FileIdentity> identities)
    {
        Q_UNUSED(identities);
        co_return;
    }
};

} // namespace rc

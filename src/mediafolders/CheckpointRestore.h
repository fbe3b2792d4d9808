#pragma once

// The restore's use of the analysis checkpoints: reading them back (with the
// UI-state file, whose expansion is not restored), copying them into the
// folders, and the two steps that act on the restored state (resuming what
// was left unfinished, launching the analysis of folders that have none).
// Main thread.

#include "core/CancellationToken.h"
#include "mediafolders/FolderAnalysisCheckpoint.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace rc {

class MediaFoldersManager;

namespace checkpointrestore {

QCoro::Task<> loadCheckpoints(MediaFoldersManager &registry);
void applyCheckpoints(MediaFoldersManager &registry, const QList<FolderAnalysisCheckpoint> &checkpoints);
// Sends a refresh request for every reachable folder left indexing, usable or enriching.
void resumeUnfinishedFolders(MediaFoldersManager &registry);
// One analysis at a time, in folder order; stops before the next folder
// once `token` is cancelled.
QCoro::Task<> launchBackgroundAnalysis(MediaFoldersManager &registry, CancellationToken token);

} // namespace checkpointrestore
} // namespace rc

#pragma once

#include "fileops/DuplicateTrackerHooks.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QList>
#include <QString>

#include <functional>

namespace rc {

class GlobalFileMetadataCache;

// The per-library snapshot stores that forget a library with it (the page 3
// snapshots and the relink snapshots; a removal does nothing during its
// store's factory reset). Main thread.
struct LibrarySnapshotRemovers {
    QList<std::function<void(const QString &libraryPath)>> removers;
};

// Forgets every stored library at or below `folderPath` (compared by whole
// path components): the records, their snapshots, and the duplicate
// tracker's and the metadata cache's entries under the folder (those two
// finish later, in their own tasks). Returns the removed records. Main thread.
// With `keep`, the records it holds on to stay with all they own, and only
// the removed libraries' own entries are forgotten.
QList<FCPLibraryStorageManager::RemovedLibrary> removeLibrariesUnderFolder(
    const QString &folderPath, FCPLibraryStorageManager &store, GlobalFileMetadataCache &metadata,
    const DuplicateTrackerHooks &tracker, const LibrarySnapshotRemovers &snapshots,
    const FCPLibraryStorageManager::KeepRecord &keep = {});

} // namespace rc

#include "fileops/LibraryForgetting.h"

#include "storage/GlobalFileMetadataCache.h"

#include <QMetaObject>
#include <QPointer>

namespace rc {

QList<FCPLibraryStorageManager::RemovedLibrary> removeLibrariesUnderFolder(const QString &folderPath,
                                                                          FCPLibraryStorageManager &store,
                                                                          GlobalFileMetadataCache &metadataCache,
                                                                          const DuplicateTrackerHooks &tracker,
                                                                          const LibrarySnapshotRemovers &snapshots,
                                                                          const FCPLibraryStorageManager::KeepRecord &keep)
{
    const auto removed = keep ? store.removeLibraries(folderPath, keep) : store.removeLibraries(folderPath);
    for (const auto &library : removed)
        for (const auto &remove : snapshots.removers)
            if (remove)
                remove(library.key);
    // What a kept library owns lies under the folder too: with a keep, only
    // the removed libraries' own paths are forgotten.
    QStringList forgotten;
    if (keep) {
        for (const auto &library : removed)
            forgotten.append(library.key);
    } else {
        forgotten.append(folderPath);
    }
    GlobalFileMetadataCache *metadata = &metadataCache;
    QPointer<GlobalFileMetadataCache> guarded(metadata);
    for (const QString &path : std::as_const(forgotten)) {
        if (tracker.removeLocationsUnderFolder)
            tracker.removeLocationsUnderFolder(path);
        QMetaObject::invokeMethod(
            metadata,
            [guarded, path] {
                if (guarded)
                    guarded->invalidateLibrary(path);
            },
            Qt::QueuedConnection);
    }
    return removed;
}

} // namespace rc

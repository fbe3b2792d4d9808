#include "fileops/LibraryForgetting.h"

#include "storage/GlobalFileMetadataCache.h"

#include <QMetaObject>
#include <QPointer>

namespace rc {

LibrarySnapshotRemovers &LibrarySnapshotRemovers::shared()
{
    static LibrarySnapshotRemovers removers;
    return removers;
}

namespace StorageFacade {

QList<FCPLibraryStorageManager::RemovedLibrary> removeLibrariesUnderFolder(const QString &folderPath,
                                                                          FCPLibraryStorageManager *storeOrNull,
                                                                          GlobalFileMetadataCache *metadataOrNull,
                                                                          DuplicateTrackerHooks *trackerOrNull,
                                                                          LibrarySnapshotRemovers *snapshotsOrNull)
{
    FCPLibraryStorageManager &store = storeOrNull ? *storeOrNull : FCPLibraryStorageManager::shared();
    DuplicateTrackerHooks &tracker = trackerOrNull ? *trackerOrNull : DuplicateTrackerHooks::shared();
    LibrarySnapshotRemovers &snapshots = snapshotsOrNull ? *snapshotsOrNull : LibrarySnapshotRemovers::shared();
    const auto removed = store.removeLibraries(folderPath);
    for (const auto &library : removed)
        for (const auto &remove : snapshots.removers)
            if (remove)
                remove(library.key);
    if (tracker.removeLocationsUnderFolder)
        tracker.removeLocationsUnderFolder(folderPath);
    GlobalFileMetadataCache *metadata = metadataOrNull ? metadataOrNull : &GlobalFileMetadataCache::shared();
    QPointer<GlobalFileMetadataCache> guarded(metadata);
    QMetaObject::invokeMethod(
        metadata,
        [guarded, folderPath] {
            if (guarded)
                guarded->invalidateLibrary(folderPath);
        },
        Qt::QueuedConnection);
    return removed;
}

} // namespace StorageFacade
} // namespace rc

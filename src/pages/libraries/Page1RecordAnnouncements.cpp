#include "pages/libraries/Page1RecordAnnouncements.h"

#include "crossindex/CrossStoreDirtyQueue.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/StorageUpdateEvent.h"

namespace rc {

void markLibraryForSync(CrossStoreDirtyQueue &dirtyQueue, const QString &libraryPath)
{
    dirtyQueue.mark(CrossStoreDirtyQueue::Kind::library, libraryPath, CrossStoreDirtyQueue::Op::sync);
    dirtyQueue.notifyDirty();
}

void announceStoredRecord(FCPLibraryStorageManager &store, CrossStoreDirtyQueue &dirtyQueue, LibraryEventBus &eventBus,
                          const QString &libraryPath, const StoredLibraryData &record)
{
    store.saveLibraryData(libraryPath, record);
    markLibraryForSync(dirtyQueue, libraryPath);
    emit eventBus.storageUpdated(StorageUpdateEvent{libraryPath, record, StorageUpdateSource::page1Auto});
}

} // namespace rc

#pragma once

#include <QString>

namespace rc {

class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class LibraryEventBus;
struct StoredLibraryData;

// Every write of a record others derive from goes through here: it saves
// the record, queues the library's cross-store sync and sends the record on
// the bus as page1Auto (page 3 and page 1's own handler follow it).
void announceStoredRecord(FCPLibraryStorageManager &store, CrossStoreDirtyQueue &dirtyQueue, LibraryEventBus &eventBus,
                          const QString &libraryPath, const StoredLibraryData &record);
// Queues the library's sync to the cross-library store.
void markLibraryForSync(CrossStoreDirtyQueue &dirtyQueue, const QString &libraryPath);

} // namespace rc

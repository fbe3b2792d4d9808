#include "storage/LibraryStoreStamp.h"

#include "storage/FCPLibraryStorageManager.h"

namespace rc {

std::optional<QDateTime> newestLibraryStoredAt()
{
    // allLibraryData starts the library store's hydration when it has not
    // loaded, and gives the saves waiting for it meanwhile.
    const FCPLibraryStorageManager::Records records = FCPLibraryStorageManager::shared().allLibraryData();
    std::optional<QDateTime> newest;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (!newest || it->storedAt > *newest)
            newest = it->storedAt;
    return newest;
}

} // namespace rc

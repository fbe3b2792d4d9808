#include "storage/Page3SnapshotStorageManager.h"

namespace rc {

Page3SnapshotStorageManager &Page3SnapshotStorageManager::shared()
{
    static auto *instance = new Page3SnapshotStorageManager();
    return *instance;
}

} // namespace rc

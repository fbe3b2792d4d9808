#include "relink/AutoRelinkSnapshotStorageManager.h"

namespace rc {

AutoRelinkSnapshotStorageManager &AutoRelinkSnapshotStorageManager::shared()
{
    static auto *instance = new AutoRelinkSnapshotStorageManager();
    return *instance;
}

} // namespace rc

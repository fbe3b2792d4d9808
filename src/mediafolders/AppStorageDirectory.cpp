#include "mediafolders/AppStorageDirectory.h"

#include "storage/StorageFacade.h"

namespace rc {

QString appStorageDirectory()
{
    (void)ensureStorageDirectory(); // does nothing during a factory reset
    return storageFolderPath();
}

} // namespace rc

#pragma once

#include "model/MediaFolder.h"

namespace rc {

// A folder's row state without its tree, for the page 2 rows. Fixed once
// built; each field is the folder's field of the same name.
struct MediaFolderLightweightState {
    QUuid id;
    bool isAccessible = true;
    bool isOffline = false;
    bool isScanComplete = false;
    bool isFullyLoaded = false;
    FolderLoadState loadState = FolderLoadState::registered;
    double loadingProgress = 0.0;
    IncrementalUpdateState incrementalUpdateState = IncrementalUpdateState::upToDate;

    static MediaFolderLightweightState of(const MediaFolder &folder)
    {
        return {folder.id,           folder.isAccessible,  folder.isOffline,       folder.isScanComplete,
                folder.isFullyLoaded, folder.loadState,     folder.loadingProgress, folder.incrementalUpdateState};
    }
};

} // namespace rc

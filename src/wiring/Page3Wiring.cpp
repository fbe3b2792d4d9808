#include "wiring/Page3Wiring.h"

#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "pages/management/Page3SyncCoordinator.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/LibraryRecordFollowUp.h"
#include "wiring/FolderAnalysisWiring.h"

namespace rc {

Page3SyncCoordinator &applicationPage3Sync()
{
    static Page3SyncCoordinator coordinator(Page3SyncCoordinator::Services{
        MediaFoldersManager::shared(), applicationFolderAnalysis(), FileDuplicationTracker::shared(),
        CrossAnalysisService::shared(), Page3SnapshotStorageManager::shared(),
        AutoRelinkSnapshotStorageManager::shared(), LibraryEventBus::shared(), MediaFolderEventBus::shared()});
    return coordinator;
}

LibraryRecordFollowUp &applicationRecordFollowUp()
{
    static LibraryRecordFollowUp followUp(LibraryRecordFollowUp::Services{
        CrossAnalysisService::shared(), applicationPage3Sync(), MediaFolderEventBus::shared()});
    return followUp;
}

} // namespace rc

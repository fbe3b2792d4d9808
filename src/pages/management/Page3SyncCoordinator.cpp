#include "pages/management/Page3SyncCoordinator.h"

#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/Page2EventBus.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/Page1EventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"

namespace rc {

Page3SyncCoordinator::Page3SyncCoordinator(Services services) : m_services(services) {}

Page3SyncCoordinator &Page3SyncCoordinator::shared()
{
    static Page3SyncCoordinator coordinator(Services{
        MediaFoldersManager::shared(), FolderAnalysisStorageManager::shared(), FileDuplicationTracker::shared(),
        CrossAnalysisService::shared(), Page3SnapshotStorageManager::shared(),
        AutoRelinkSnapshotStorageManager::shared(), Page1EventBus::shared(), Page2EventBus::shared()});
    return coordinator;
}

QCoro::Task<QStringList> Page3SyncCoordinator::syncAddedFiles(QString, StoredLibraryData,
                                                              std::optional<StoredLibraryData>, QStringList,
                                                              QStringList)
{
    co_return QStringList();
}

QCoro::Task<> Page3SyncCoordinator::syncDeletedFiles(QStringList, std::optional<QString>,
                                                     std::optional<StoredLibraryData>,
                                                     std::optional<StoredLibraryData>)
{
    co_return;
}

} // namespace rc

#include "wiring/FolderAnalysisWiring.h"

#include "analysis/FolderAnalysisOperations.h"
#include "analysis/FolderPrefetchManager.h"
#include "analysis/Phase3Launcher.h"
#include "core/AnalysisTaskManager.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/UsageAnalysisState.h"
#include "wiring/ScanningTreeRescan.h"
#include "wiring/UsageAdapters.h"

namespace rc {
namespace {

AnalysisServices processAnalysisServices()
{
    static UsageAnalysisState usage(GlobalFileUsageManager::shared(), FileDuplicationTracker::shared());
    return AnalysisServices{Clock::system(),
                            FCPLibraryStorageManager::shared(),
                            FolderAnalysisStorageManager::shared(),
                            FileAnalysisStorageManager::shared(),
                            DuplicateFileStorageManager::shared(),
                            AnalysisTaskManager::shared(),
                            MediaFolderEventBus::shared(),
                            &CrossAnalysisService::shared(),
                            &usage};
}

} // namespace

// Never destroyed: the registry and the stores they reach are process-wide
// statics too, and would otherwise be torn down in an order nobody chose.
Phase3Launcher &applicationPhase3Launcher()
{
    static Phase3Launcher *launcher = [] {
        auto *made = new Phase3Launcher(processAnalysisServices(), FolderPrefetchManager::shared());
        made->attach(MediaFoldersManager::shared());
        return made;
    }();
    return *launcher;
}

FolderAnalysisOperations &applicationFolderAnalysis()
{
    static ScanningTreeRescan rescan;
    static FolderAnalysisOperations *operations =
        new FolderAnalysisOperations(processAnalysisServices(), MediaFoldersManager::shared(),
                                     applicationPhase3Launcher(), GlobalFileMetadataCache::shared(), &rescan);
    return *operations;
}

} // namespace rc

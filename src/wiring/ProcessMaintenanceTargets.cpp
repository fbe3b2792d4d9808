#include "wiring/ProcessMaintenanceTargets.h"

#include "appservices/AppCacheEvents.h"
#include "appservices/AppSettings.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreIdleWorker.h"
#include "fileops/SymlinkSizeLoader.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/WaveformCacheStore.h"
#include "model/SameFileEquivalenceStore.h"
#include "monitored/MonitoredFoldersManager.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "storage/StorageFacade.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageStorageManager.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <cstdio>

#include <unistd.h>

namespace rc {
namespace {

void clearPathCachesInOrder()
{
    PathCacheQueue::shared().barrierAsync([] { clearPathCaches(); });
}

class ProcessMaintenanceTargets final : public MaintenanceTargets
{
public:
    void perform(CacheDeletionStep step) override
    {
        switch (step) {
        case CacheDeletionStep::libraryStore:
            FCPLibraryStorageManager::shared().deleteStorageFile();
            break;
        case CacheDeletionStep::folderAnalyses:
            FolderAnalysisStorageManager::shared().deleteStorageFiles();
            break;
        case CacheDeletionStep::metadataCache:
            GlobalFileMetadataCache::shared().deleteStorageFile();
            break;
        case CacheDeletionStep::duplicationTracker:
            FileDuplicationTracker::shared().deleteStorageFile();
            break;
        case CacheDeletionStep::fileAnalyses:
            FileAnalysisStorageManager::shared().deleteStorageFile();
            break;
        case CacheDeletionStep::duplicateFiles:
            DuplicateFileStorageManager::shared().deleteStorageFile();
            break;
        case CacheDeletionStep::globalFileUsage:
            GlobalFileUsageStorageManager::shared().deleteStorage();
            break;
        case CacheDeletionStep::folderStructures:
            MediaFolderStructureStorageManager::shared().deleteAll();
            break;
        case CacheDeletionStep::symlinkSizes:
            SymlinkSizeLoader::shared().resetAll();
            break;
        case CacheDeletionStep::pathCaches:
            clearPathCachesInOrder();
            break;
        case CacheDeletionStep::page3Snapshots:
            Page3SnapshotStorageManager::shared().clearAll();
            break;
        case CacheDeletionStep::relinkSnapshots:
            AutoRelinkSnapshotStorageManager::shared().clearAll();
            break;
        case CacheDeletionStep::waveforms:
            WaveformCacheStore::shared().clearAll();
            break;
        case CacheDeletionStep::reverseIndex:
            CrossAnalysisService::shared().clearIndex();
            break;
        case CacheDeletionStep::sameFilePairs:
            SameFileEquivalenceStore::shared().clear();
            break;
        case CacheDeletionStep::stopIdleWorker:
            CrossStoreIdleWorker::shared().stop();
            break;
        case CacheDeletionStep::startIdleWorker:
            CrossStoreIdleWorker::shared().start();
            break;
        case CacheDeletionStep::announceCleared:
            emit AppCacheEvents::shared().allCachesCleared();
            break;
        case CacheDeletionStep::indexRows:
        case CacheDeletionStep::fileRemovals:
            break; // awaited: performAsync
        }
    }

    QCoro::Task<> performAsync(CacheDeletionStep step) override
    {
        switch (step) {
        case CacheDeletionStep::indexRows:
            co_await CrossAnalysisStore::shared().clearScanTables();
            break;
        case CacheDeletionStep::fileRemovals: {
            // The stores remove their folders and files on their writer
            // threads; waiting for those here keeps the main thread free.
            WaveformCacheStore *waveforms = &WaveformCacheStore::shared();
            CrossAnalysisService *index = &CrossAnalysisService::shared();
            MediaFolderStructureStorageManager *structures = &MediaFolderStructureStorageManager::shared();
            AutoRelinkSnapshotStorageManager *relinkSnapshots = &AutoRelinkSnapshotStorageManager::shared();
            FileDuplicationTracker *tracker = &FileDuplicationTracker::shared();
            GlobalFileUsageStorageManager *usage = &GlobalFileUsageStorageManager::shared();
            QFuture<void> waiting = QtConcurrent::run([waveforms, index, structures, relinkSnapshots, tracker, usage] {
                waveforms->waitForWrites();
                index->waitForWrites();
                structures->waitForFileJobs();
                relinkSnapshots->waitForFileWork();
                tracker->waitForPendingWrites();
                usage->waitForPendingWrites();
            });
            co_await waiting;
            break;
        }
        default:
            perform(step);
            break;
        }
    }

    bool isIdleWorkerRunning() const override { return CrossStoreIdleWorker::shared().isRunning(); }

    void perform(FactoryResetStep step) override
    {
        switch (step) {
        case FactoryResetStep::raiseFactoryResetFlag:
            setGlobalFactoryResetInProgress();
            break;
        case FactoryResetStep::cancelBootstrap:
            if (cancelBootstrap)
                cancelBootstrap();
            break;
        case FactoryResetStep::monitoredFolders:
            MonitoredFoldersManager::shared().resetForFactoryReset();
            break;
        case FactoryResetStep::mediaFolders:
            MediaFoldersManager::shared().factoryReset();
            break;
        case FactoryResetStep::libraryStore:
            FCPLibraryStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::folderAnalyses:
            FolderAnalysisStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::fileAnalyses:
            FileAnalysisStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::duplicateFiles:
            DuplicateFileStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::metadataCache:
            GlobalFileMetadataCache::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::folderStructures:
            MediaFolderStructureStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::reverseIndex:
            CrossAnalysisService::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::waveforms:
            WaveformCacheStore::shared().resetForFactoryReset();
            break;
        case FactoryResetStep::pathCaches:
            clearPathCachesInOrder();
            break;
        case FactoryResetStep::preferences:
            appSettings().eraseForFactoryReset();
            break;
        case FactoryResetStep::globalFileUsage:
            GlobalFileUsageStorageManager::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::duplicationTracker:
            FileDuplicationTracker::shared().prepareForFactoryReset();
            break;
        case FactoryResetStep::relinkSnapshots:
            AutoRelinkSnapshotStorageManager::shared().factoryReset();
            break;
        case FactoryResetStep::symlinkSizes:
            SymlinkSizeLoader::shared().resetAll();
            break;
        case FactoryResetStep::page3Snapshots:
            Page3SnapshotStorageManager::shared().factoryReset();
            break;
        }
    }

    ApplicationFolders applicationFolders() const override
    {
        return {storageFolderPath(), cacheFolderPath(),
                QDir::tempPath() + QStringLiteral("/rk_perf_timing.log"), QDir::homePath()};
    }

    void terminate() override
    {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }

    std::function<void()> cancelBootstrap;
};

ProcessMaintenanceTargets &processTargets()
{
    static ProcessMaintenanceTargets targets;
    return targets;
}

} // namespace

MaintenanceTargets &processMaintenanceTargets()
{
    return processTargets();
}

void setProcessBootstrapCancel(std::function<void()> cancel)
{
    processTargets().cancelBootstrap = std::move(cancel);
}

} // namespace rc

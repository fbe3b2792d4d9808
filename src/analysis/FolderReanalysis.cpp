#include "analysis/FolderReanalysis.h"

#include "analysis/AnalysisEngine.h"
#include "analysis/Phase3Launcher.h"
#include "core/EventLoopTurn.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderScanning.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "storage/FolderAnalysisStorageManager.h"


namespace rc {

FolderReanalysis::FolderReanalysis(AnalysisServices services, MediaFoldersManager &registry, Phase3Launcher &launcher,
                                   GlobalFileMetadataCache &metadataCache, FolderTreeRescan &rescan)
    : m_services(services), m_registry(&registry), m_launcher(launcher), m_metadataCache(metadataCache), m_rescan(rescan)
{
}

QCoro::Task<> FolderReanalysis::reanalyzeFolder(QUuid folderId)
{
    if (!m_registry)
        co_return;
    QPointer<MediaFoldersManager> registry = m_registry;
    registry->raiseFolderSaveGeneration(folderId);
    const MediaFolder *found = firstFolderWithId(registry->folderList(), folderId);
    if (!found || !found->resolvedURL)
        co_return;
    const MediaFolder snapshot = *found;
    const QString root = *snapshot.resolvedURL;

    // What runs for the folder now would store the old tree's results over
    // the purge.
    if (registry->scanning().withdrawFolder(folderId))
        registry->scanning().drainPendingScans();
    m_launcher.cancelFolderAnalysis(folderId);

    m_services.folderAnalyses.removeAnalysis(root);
    registry->services().structures.deleteStructure(folderId);
    registry->removeSubfolderCacheEntry(folderId);
    QCoro::Task<> clearing = registry->usage().clearUsageForFolderAsync(snapshot);
    co_await clearing;
    if (!registry)
        co_return;
    // Not awaited; the purge of the duplicate locations runs on its own.
    registry->usage().removeLocationsUnderFolder(root);

    QStringList subfolderURLs;
    QHash<QString, qint64> counts;
    collectAnalyzableSubfolderCounts(snapshot.subfolders, subfolderURLs, counts);
    for (const QString &url : std::as_const(subfolderURLs)) {
        MediaFoldersManager::SubfolderStates states = registry->subfolderAnalysisState();
        states.remove(url);
        registry->setSubfolderAnalysisState(std::move(states));
        m_services.folderAnalyses.removeAnalysis(url);
    }

    QCoro::Task<> turn = eventLoopTurn();
    co_await turn;
    if (!registry)
        co_return;
    resetFolderForRescan(folderId);
    registry->scanning().enqueueFolderScan(folderId, root);
}

void FolderReanalysis::resetFolderForRescan(const QUuid &folderId)
{
    if (!m_registry)
        return;
    const bool found = m_registry->updateFolder(folderId, [](MediaFolder &f) {
        f.isScanComplete = false;
        f.scannedFileCount = 0;
        f.estimatedFileCount = 0;
        f.subfolders.clear();
        f.files.clear();
        f.recalculateCachedCounts();
        f.needsGlobalAnalysis = false;
        f.isFullyLoaded = false;
        f.loadingProgress = 0;
        f.loadState = FolderLoadState::registered;
    });
    if (!found)
        return;
    const MediaFolder *folder = firstFolderWithId(m_registry->folderList(), folderId);
    m_registry->expansion().forgetFolder(folderId);
    if (const std::optional<QString> path = folder->resolvedURL ? folder->resolvedURL : folder->lastKnownPath)
        m_registry->expansion().forgetSubfoldersUnder(*path);
    m_registry->bumpStateRevision();
    m_registry->saveAsync();
    m_registry->scheduleCheckpointSave();
}

} // namespace rc

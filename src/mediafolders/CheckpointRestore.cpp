#include "mediafolders/CheckpointRestore.h"

#include "core/Log.h"
#include "mediafolders/AnalysisCheckpointStore.h"
#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderListStore.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc::checkpointrestore {
namespace {

struct StoredState {
    std::optional<MediaFoldersUIStateData> uiState;
    std::optional<QList<FolderAnalysisCheckpoint>> checkpoints;
};

} // namespace

QCoro::Task<> loadCheckpoints(MediaFoldersManager &registry)
{
    QPointer<MediaFoldersManager> alive(&registry);
    const QString uiStatePath = registry.listStore().uiStatePath();
    const QString checkpointPath = registry.checkpointStore().path();
    QFuture<StoredState> reading = QtConcurrent::run([uiStatePath, checkpointPath] {
        return StoredState{AnalysisCheckpointStore::readUIState(uiStatePath),
                           AnalysisCheckpointStore::readCheckpoints(checkpointPath)};
    });
    const StoredState stored = co_await reading;
    if (!alive)
        co_return;
    // Expansion does not survive a restart, whatever the UI-state file holds.
    registry.expansion().clear();
    if (stored.checkpoints)
        applyCheckpoints(registry, *stored.checkpoints);
}

void applyCheckpoints(MediaFoldersManager &registry, const QList<FolderAnalysisCheckpoint> &checkpoints)
{
    // The system writes one checkpoint per folder; of a file naming a folder
    // twice the first one counts.
    QHash<QUuid, FolderAnalysisCheckpoint> byFolder;
    for (const FolderAnalysisCheckpoint &checkpoint : checkpoints) {
        if (!byFolder.contains(checkpoint.folderId))
            byFolder.insert(checkpoint.folderId, checkpoint);
    }
    for (qsizetype i = 0; i < registry.folderList().size(); ++i) {
        const auto found = byFolder.constFind(registry.folderList().at(i).id);
        if (found == byFolder.cend())
            continue;
        const FolderAnalysisCheckpoint &checkpoint = *found;
        registry.updateFolderAt(i, [&checkpoint](MediaFolder &folder) {
            folder.loadState = checkpoint.loadState;
            folder.loadingProgress = checkpoint.loadingProgress;
            folder.scannedFileCount = checkpoint.scannedFileCount;
            folder.estimatedFileCount = checkpoint.estimatedFileCount;
            switch (checkpoint.loadState) {
            case FolderLoadState::usable:
            case FolderLoadState::enriching:
            case FolderLoadState::degraded: folder.isFullyLoaded = false; break;
            case FolderLoadState::complete: folder.isFullyLoaded = true; break;
            case FolderLoadState::registered:
            case FolderLoadState::indexing:
            case FolderLoadState::failed: break;
            }
        });
    }
}

void resumeUnfinishedFolders(MediaFoldersManager &registry)
{
    QList<QUuid> unfinished;
    for (const MediaFolder &folder : registry.folderList()) {
        const bool inProgress = folder.loadState == FolderLoadState::indexing ||
                                folder.loadState == FolderLoadState::usable ||
                                folder.loadState == FolderLoadState::enriching;
        if (!folder.isOffline && folder.isAccessible && folder.resolvedURL && inProgress)
            unfinished.append(folder.id);
    }
    if (unfinished.isEmpty())
        return;
    logLine(QStringLiteral("♻️ [AnalysisCheckpoint] 미완료 폴더 자동 새로고침: ") + QString::number(unfinished.size())
            + QStringLiteral("개"));
    for (const QUuid &folderId : std::as_const(unfinished))
        emit registry.services().page2Bus.folderNeedsRefresh(folderId);
}

QCoro::Task<> launchBackgroundAnalysis(MediaFoldersManager &registry, CancellationToken token)
{
    QPointer<MediaFoldersManager> alive(&registry);
    QList<std::pair<QUuid, QString>> candidates;
    for (const MediaFolder &folder : registry.folderList()) {
        if (folder.isOffline || !folder.isAccessible || !folder.isScanComplete || !folder.resolvedURL ||
            registry.subfolderAnalysisCacheIndex().contains(folder.id))
            continue;
        if (registry.services().folderAnalyses.getFromMemory(*folder.resolvedURL, false))
            registry.addToSubfolderAnalysisCacheIndex(folder.id);
        else
            candidates.append({folder.id, *folder.resolvedURL});
    }
    if (candidates.isEmpty())
        co_return;
    QList<QUuid> ids;
    for (const auto &[folderId, path] : std::as_const(candidates))
        ids.append(folderId);
    registry.addBackgroundAnalysisFolders(ids);
    for (const auto &[folderId, path] : std::as_const(candidates)) {
        if (!alive || token.isCancelled())
            co_return;
        const MediaFolder *folder = firstFolderWithId(registry.folderList(), folderId);
        const bool isLocal = folder ? folder->isLocalVolume : true;
        co_await registry.analysis().launchPhase3Analysis(folderId, path, isLocal, std::nullopt);
    }
}

} // namespace rc::checkpointrestore

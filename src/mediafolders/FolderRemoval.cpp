#include "mediafolders/FolderRemoval.h"

#include "core/AnalysisTaskManager.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MetadataPreloadHooks.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace rc {
namespace {

QStringList analyzableSubfolderPaths(const QList<MediaSubfolder> &subfolders)
{
    QStringList paths;
    QHash<QString, qsizetype> indexByPath;
    collectAnalyzableSubfolders(subfolders, paths, indexByPath);
    return paths;
}

} // namespace

FolderRemoval::FolderRemoval(MediaFoldersManager &registry) : m_registry(registry) {}

void FolderRemoval::removeFolder(const QUuid &folderId)
{
    const MediaFolder *found = firstFolderWithId(m_registry.folderList(), folderId);
    const std::optional<MediaFolder> snapshot = found ? std::optional<MediaFolder>(*found) : std::nullopt;
    const std::optional<QString> path = snapshot ? registeredPath(*snapshot) : std::nullopt;
    removeFolderState(folderId, snapshot, path, true);
    scheduleStoredDataCleanup(snapshot, folderId, path);
}

void FolderRemoval::removeFolderState(const QUuid &folderId, const std::optional<MediaFolder> &snapshot,
                                      const std::optional<QString> &folderPath, bool removeFromList)
{
    const MediaFoldersManager::Services &services = m_registry.services();
    // A structure save prepared before this point is dropped.
    m_registry.raiseFolderSaveGeneration(folderId);
    if (folderPath)
        services.dirtyQueue.mark(CrossStoreDirtyQueue::Kind::folder, *folderPath, CrossStoreDirtyQueue::Op::remove);
    m_registry.analysis().cancelPrefetch();
    const bool heldScanSlot = m_registry.scanning().withdrawFolder(folderId);
    m_registry.analysis().cancelFolderAnalysis(folderId);
    m_registry.clearPause(folderId);
    if (services.taskManager.ownerStates().value(AnalysisOwner::page2).isAnalyzing)
        services.taskManager.cancelAnalysis(AnalysisOwner::page2);
    if (snapshot && snapshot->resolvedURL)
        m_registry.metadata().cancelFolderJobs(*snapshot->resolvedURL);
    if (folderPath) {
        m_registry.usage().folderWentAway();
        m_registry.usage().removeLocationsUnderFolder(*folderPath); // not awaited
    }
    if (removeFromList) {
        m_registry.removeFoldersWithId(folderId);
        m_registry.incrementStateRevision();
        m_registry.saveAsync();
    }
    m_registry.expansion().forgetFolder(folderId);
    if (heldScanSlot)
        m_registry.scanning().drainPendingScans();
}

void FolderRemoval::scheduleStoredDataCleanup(const std::optional<MediaFolder> &snapshot, const QUuid &folderId,
                                              const std::optional<QString> &folderPath)
{
    // Counted from now, not from when the purge starts: a registration made
    // before it starts waits for it too.
    if (folderPath)
        m_purgingPaths.append(*folderPath);
    QTimer::singleShot(0, this,
                       [this, snapshot, folderId, folderPath] { runScheduledPurge(snapshot, folderId, folderPath); });
}

QCoro::Task<> FolderRemoval::runScheduledPurge(std::optional<MediaFolder> snapshot, QUuid folderId,
                                               std::optional<QString> folderPath)
{
    QPointer<MediaFoldersManager> registry(&m_registry); // it owns this object
    co_await runPurge(snapshot, folderId, folderPath);
    if (registry)
        endPurge(folderPath);
}

QCoro::Task<> FolderRemoval::purgeStoredData(std::optional<MediaFolder> snapshot, QUuid folderId,
                                             std::optional<QString> folderPath)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    if (folderPath)
        m_purgingPaths.append(*folderPath);
    co_await runPurge(snapshot, folderId, folderPath);
    if (registry)
        endPurge(folderPath);
}

void FolderRemoval::endPurge(const std::optional<QString> &folderPath)
{
    if (folderPath)
        m_purgingPaths.removeOne(*folderPath);
    emit purgeEnded();
}

bool FolderRemoval::hasPurgeOverlapping(const QString &path) const
{
    return std::any_of(m_purgingPaths.cbegin(), m_purgingPaths.cend(), [&path](const QString &purging) {
        return isPathInsideFolder(path, purging) || isPathInsideFolder(purging, path);
    });
}

QCoro::Task<> FolderRemoval::waitForPurgesOverlapping(QString path)
{
    // A registry that goes meanwhile takes this object and its signal along:
    // the wait then never ends, and nothing of it is touched again.
    while (hasPurgeOverlapping(path))
        co_await qCoro(this, &FolderRemoval::purgeEnded);
}

QCoro::Task<> FolderRemoval::runPurge(std::optional<MediaFolder> snapshot, QUuid folderId,
                                      std::optional<QString> folderPath)
{
    QPointer<MediaFoldersManager> registry(&m_registry);
    // The stores outlive the registry; its own state is touched only while it lives.
    const MediaFoldersManager::Services services = m_registry.services();
    if (folderPath)
        m_registry.expansion().forgetSubfoldersUnder(*folderPath);
    m_registry.removeSubfolderCacheEntry(folderId);

    QStringList subfolderPaths;
    if (snapshot) {
        QFuture<QStringList> collecting =
            QtConcurrent::run([subfolders = snapshot->subfolders] { return analyzableSubfolderPaths(subfolders); });
        subfolderPaths = co_await collecting;
        if (!registry)
            co_return;
        for (const QString &path : std::as_const(subfolderPaths)) {
            MediaFoldersManager::SubfolderStates states = m_registry.subfolderAnalysisState();
            states.remove(path);
            m_registry.setSubfolderAnalysisState(std::move(states));
        }
    }
    m_registry.usage().setNeedsRecalculation();

    // What another registered folder covers (a parent or a child of this
    // one) is that folder's stored analysis too, and stays.
    const auto covered = coveredByOtherFolders(m_registry.folderList(), folderId);
    FileUsageHooks &usage = m_registry.usage();
    if (folderPath) {
        co_await services.folderAnalyses.removeAnalysesAsync(*folderPath, covered);
        co_await services.fileAnalyses.removeAnalysesAsync(*folderPath, covered);
        if (!registry)
            co_return; // the removal ran on the store's thread; the hooks went with the registry
    }
    subfolderPaths.removeIf(covered);
    if (!subfolderPaths.isEmpty())
        co_await services.folderAnalyses.removeRecordsAsync(subfolderPaths);
    services.structures.deleteStructure(folderId);
    if (snapshot) {
        // A folder registered inside this one still holds its files' usage.
        QStringList others;
        for (const MediaFolder &folder : m_registry.folderList())
            if (folder.id != folderId)
                if (const auto path = registeredPath(folder))
                    others.append(*path);
        co_await usage.clearUsageForFolderAsync(*snapshot, others);
        if (!registry)
            co_return;
    }
    usage.setNeedsRecalculation();
}

} // namespace rc

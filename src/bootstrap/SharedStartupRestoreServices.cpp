#include "bootstrap/SharedStartupRestoreServices.h"

#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreIdleWorker.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MetadataSelfHealService.h"
#include "monitored/MonitoredFoldersManager.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>

namespace rc {

namespace {

// By value: the registry may keep or copy its handler while a report waits.
QCoro::Task<> forwardLightReport(StartupRestoreServices::LightRestoreProgress progress, QString message,
                                 QString detail, double fraction)
{
    std::optional<QString> line;
    if (!detail.isEmpty())
        line = detail;
    co_await progress(fraction, message, line);
}

} // namespace

SharedStartupRestoreServices &SharedStartupRestoreServices::shared()
{
    static SharedStartupRestoreServices services;
    return services;
}

void SharedStartupRestoreServices::installUsageSteps(UsageRestoreSteps *steps)
{
    m_usage = steps;
}

UsageRestoreSteps &SharedStartupRestoreServices::usage() const
{
    static UsageRestoreSteps defaults;
    return m_usage ? *m_usage : defaults;
}

QCoro::Task<> SharedStartupRestoreServices::monitoredFoldersBootstrapLoad()
{
    co_await MonitoredFoldersManager::shared().bootstrapLoad();
}

bool SharedStartupRestoreServices::monitoredFoldersRestored() const
{
    const MonitoredFoldersManager &monitored = MonitoredFoldersManager::shared();
    return monitored.didBootstrapLoad() && monitored.didHydrateStartupState();
}

QCoro::Task<> SharedStartupRestoreServices::restoreMediaFoldersLightweight(LightRestoreProgress progress)
{
    MediaFoldersManager::LightRestoreProgress handler;
    if (progress) {
        handler = [progress](QString message, QString detail, double fraction) {
            return forwardLightReport(progress, std::move(message), std::move(detail), fraction);
        };
    }
    co_await MediaFoldersManager::shared().restoreLightweight(std::move(handler));
}

QCoro::Task<> SharedStartupRestoreServices::restoreMediaFoldersFull()
{
    co_await MediaFoldersManager::shared().restoreFull();
}

bool SharedStartupRestoreServices::mediaFoldersRestored() const
{
    const MediaFoldersManager &registry = MediaFoldersManager::shared();
    return registry.didBootstrapLoad() && registry.didLoadFoldersStorage();
}

QList<MediaFolder> SharedStartupRestoreServices::mediaFolders() const
{
    return MediaFoldersManager::shared().folders();
}

QStringList SharedStartupRestoreServices::registeredFolderPaths() const
{
    return MediaFoldersManager::shared().registeredFolderPaths();
}

bool SharedStartupRestoreServices::structuresLoadedFromDisk() const
{
    return MediaFolderStructureStorageManager::shared().hasLoadedFromDisk();
}

void SharedStartupRestoreServices::loadStructuresSynchronously()
{
    MediaFolderStructureStorageManager::shared().loadSynchronously();
}

std::optional<StartupRestoreServices::StructureStamp>
SharedStartupRestoreServices::structureStamp(const QUuid &folderId) const
{
    const auto &structures = MediaFolderStructureStorageManager::shared().memoryStorage();
    const auto it = structures.constFind(folderId);
    if (it == structures.cend())
        return std::nullopt;
    return StructureStamp{it->lastScanDate, it->rootItemCount};
}

QCoro::Task<> SharedStartupRestoreServices::preloadFolderAnalyses()
{
    co_await FolderAnalysisStorageManager::shared().preloadStorageAsync();
}

QCoro::Task<> SharedStartupRestoreServices::preloadLibraries()
{
    co_await FCPLibraryStorageManager::shared().preloadAsync();
}

QCoro::Task<StartupRestoreServices::Libraries> SharedStartupRestoreServices::loadLibraries()
{
    co_return co_await FCPLibraryStorageManager::shared().loadAsync();
}

QCoro::Task<> SharedStartupRestoreServices::loadFileAnalyses()
{
    const auto loaded = co_await FileAnalysisStorageManager::shared().loadAsync();
    Q_UNUSED(loaded);
}

QCoro::Task<> SharedStartupRestoreServices::loadDuplicateFiles()
{
    const auto loaded = co_await DuplicateFileStorageManager::shared().loadAsync();
    Q_UNUSED(loaded);
}

QCoro::Task<> SharedStartupRestoreServices::loadMetadataCache()
{
    co_await GlobalFileMetadataCache::shared().loadAsync();
}

std::optional<StoredLibraryData> SharedStartupRestoreServices::currentLibraryRecord(const QString &libraryPath)
{
    return FCPLibraryStorageManager::shared().libraryData(libraryPath);
}

void SharedStartupRestoreServices::saveLibraryRecord(const QString &libraryPath, const StoredLibraryData &record)
{
    FCPLibraryStorageManager::shared().saveLibraryData(libraryPath, record);
}

bool SharedStartupRestoreServices::isLibraryReachable(const QString &libraryPath) const
{
    // Called from the refresh's background task: a stat of a volume that has
    // gone away must not hold the main thread.
    return QFileInfo(libraryPath).isDir();
}

FCPLibraryAnalyzer::ReclassifiedRecord
SharedStartupRestoreServices::reclassifySymlinks(const StoredLibraryData &record) const
{
    return FCPLibraryAnalyzer::reclassifySymlinks(record);
}

void SharedStartupRestoreServices::prefetchSavedIndex()
{
    CrossAnalysisService::shared().prefetchSavedIndex();
}

QCoro::Task<bool> SharedStartupRestoreServices::loadIndexFromDisk(QFuture<QString> expectedSnapshot,
                                                                  QSet<QString> libraryPaths)
{
    co_return co_await CrossAnalysisService::shared().loadIndexFromDisk(std::move(expectedSnapshot),
                                                                        std::move(libraryPaths));
}

QCoro::Task<> SharedStartupRestoreServices::buildIndex(Libraries libraries)
{
    co_await CrossAnalysisService::shared().buildIndexAsync(std::move(libraries));
}

QCoro::Task<bool> SharedStartupRestoreServices::reconcileSnapshotMeta(QStringList libraryPaths,
                                                                      QStringList folderPaths,
                                                                      QString librarySnapshot,
                                                                      QString mediaSignature)
{
    co_return co_await CrossAnalysisStore::shared().reconcileSnapshotMeta(
        std::move(libraryPaths), std::move(folderPaths), std::move(librarySnapshot), std::move(mediaSignature));
}

void SharedStartupRestoreServices::startIdleWorker()
{
    CrossStoreIdleWorker::shared().start();
}

void SharedStartupRestoreServices::scheduleMetadataHeal(const QString &reason)
{
    MetadataSelfHealService::shared().scheduleHeal(reason);
}

QCoro::Task<> SharedStartupRestoreServices::loadUsageCache()
{
    co_await usage().loadCacheAsync();
}

void SharedStartupRestoreServices::restoreUsageFromAnalysisCache()
{
    usage().restoreFromAnalysisCache();
}

QCoro::Task<> SharedStartupRestoreServices::initializeUsage()
{
    co_await usage().initialize();
}

QCoro::Task<> SharedStartupRestoreServices::loadDuplicationTracker()
{
    co_await usage().loadDuplicationTracker();
}

QCoro::Task<> SharedStartupRestoreServices::removeDuplicateIdentities(QList<FileIdentity> identities)
{
    co_await usage().removeDuplicateIdentities(std::move(identities));
}

} // namespace rc

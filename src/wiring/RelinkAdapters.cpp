#include "wiring/RelinkAdapters.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/DuplicateTrackerHooks.h"
#include "fileops/ExternalFileRenameService.h"
#include "fileops/FileTransferService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "fileops/SymlinkTargetSwap.h"
#include "library/FCPLibraryWatcher.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/MediaFolderEventBus.h"
#include "monitored/MonitoredFoldersManager.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/MediaIndexCache.h"
#include "relink/MetadataCacheRenameListener.h"
#include "relink/PathRenameListeners.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "usage/FileDuplicationTracker.h"

namespace rc {

QCoro::Task<RelinkFileOperations::RenameOutcome>
FileOpsRelinkOperations::renameExternalFile(QString path, QString newName, qint64 sizeBytes)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<ExternalRenameResult> renaming = ExternalFileRenameService::renameExternalFile(
        path, newName, sizeBytes,
        {FCPLibraryStorageManager::shared(), LibraryEventBus::shared(), DuplicateTrackerHooks::shared(),
         &CrossAnalysisService::shared()});
    const ExternalRenameResult result = co_await std::move(renaming);
    co_return RenameOutcome{result.success, result.path};
}

SymlinkSwapOutcome FileOpsRelinkOperations::swapSymlinkTarget(const QString &linkPath,
                                                              const std::optional<QString> &expectedTarget,
                                                              const QString &newTarget, const QString &logTag)
{
    if (!expectedTarget)
        return rc::swapSymlinkTarget(linkPath, newTarget, logTag) ? SymlinkSwapOutcome::swapped
                                                                  : SymlinkSwapOutcome::failed;
    return rc::swapSymlinkTargetIfUnchanged(linkPath, *expectedTarget, newTarget, logTag);
}

bool FileOpsRelinkOperations::repointLibrarySymlink(const FCPMediaFile &file, const QString &newTarget)
{
    return FileTransferService::repointLibrarySymlink(file, newTarget);
}

QList<FileLocation> TrackerKnownLocations::locationsFor(const QString &name, qint64 sizeBytes)
{
    return m_tracker.locationsForKey(name, sizeBytes);
}

void TrackerKnownLocations::startInBundlePurgeOnce()
{
    m_tracker.purgeInBundleLocationsIfNeeded();
}

QHash<QUuid, qint64> loadedLinkSizes(const SymlinkSizeLoader &loader, const QList<QUuid> &ids)
{
    QHash<QUuid, qint64> sizes;
    const auto &loaded = loader.loadedSizes();
    for (const QUuid &id : ids) {
        const auto it = loaded.constFind(id);
        if (it != loaded.cend() && it->sizeBytes >= 1)
            sizes.insert(id, it->sizeBytes);
    }
    return sizes;
}

namespace {

// The process's stores, buses and registry for a manage-media window, the
// metadata cache, the registry and the index told about renames.
AutoRelinkViewModel::Services processRelinkServices(RelinkFileOperations &fileOperations,
                                                    KnownLocationsSource *knownLocations)
{
    // The library store and the duplicate tracker learn of a rename from the
    // rename itself (its library migration); these are the other owners.
    static MetadataCacheRenameListener metadataListener(GlobalFileMetadataCache::shared());
    static RegistryRenameListener registryListener(MediaFoldersManager::shared());
    static CrossIndexRenameListener indexListener(CrossAnalysisService::shared());
    const QList<PathRenameListener *> listeners{&metadataListener, &registryListener, &indexListener};
    return AutoRelinkViewModel::Services{Clock::system(),
                                         LibraryEventBus::shared(),
                                         MediaFolderEventBus::shared(),
                                         VolumeEventService::shared(),
                                         AppPreferences::shared(),
                                         MediaIndexCache::shared(),
                                         AutoRelinkSnapshotStorageManager::shared(),
                                         fileOperations,
                                         knownLocations,
                                         &GlobalFileMetadataCache::shared(),
                                         &FCPLibraryWatcher::shared(),
                                         &MonitoredFoldersManager::shared(),
                                         listeners,
                                         [] { return MediaFoldersManager::shared().folders(); },
                                         [] { return MediaFoldersManager::shared().stateRevision(); },
                                         {},
                                         [](AnalyticsEvent event, QVariantMap parameters) {
                                             AnalyticsManager::shared().logEvent(event, parameters);
                                         },
                                         {},
                                         {}};
}

} // namespace

AutoRelinkViewModel::Services applicationRelinkServices()
{
    static FileOpsRelinkOperations operations;
    static TrackerKnownLocations knownLocations(FileDuplicationTracker::shared());
    AutoRelinkViewModel::Services services = processRelinkServices(operations, &knownLocations);
    services.loadedSizes = [](const QList<QUuid> &ids) { return loadedLinkSizes(SymlinkSizeLoader::shared(), ids); };
    return services;
}

} // namespace rc

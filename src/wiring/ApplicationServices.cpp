#include "wiring/ApplicationServices.h"

#include "analysis/FolderAnalysisOperations.h"
#include "appservices/AppPreferences.h"
#include "analysis/Phase3Launcher.h"
#include "bootstrap/FirstPaintGates.h"
#include "bootstrap/SharedStartupRestoreServices.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "core/StartupReadiness.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/DuplicateTrackerHooks.h"
#include "fileops/LibraryForgetting.h"
#include "fileops/MediaDeletionService.h"
#include "pages/management/Page3SyncCoordinator.h"
#include "wiring/Page3Wiring.h"
#include "mediafolders/AccessibilityRefresh.h"
#include "mediafolders/MediaFolderScanner.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MediaMetadataPreloader.h"
#include "metadata/MetadataSelfHealService.h"
#include "monitored/LibraryUsageGaps.h"
#include "monitored/MonitoredFoldersManager.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "relink/MediaIndexCache.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/UsageRegistryHooks.h"
#include "wiring/FolderAnalysisWiring.h"
#include "wiring/RegistryAdapters.h"
#include "wiring/UsageAdapters.h"

namespace rc {
namespace {

bool isAnyFirstPaintActive()
{
    const qint64 now = Clock::system().monotonicMs();
    return Page1FirstPaintGate::shared().activeUntilMs() > now || Page2FirstPaintGate::shared().activeUntilMs() > now
           || Page3FirstPaintGate::shared().activeUntilMs() > now;
}

void installUsageNeighbours(GlobalFileUsageManager &usage)
{
    usage.setNeighbours([] { return qint64(MonitoredFoldersManager::shared().folders().size()); },
                        [] { return Page2FirstPaintGate::shared().activeUntilMs(); });
}

// The library list's order is the user's choice in the preferences, read
// afresh on every sort; without it the sort menu stored a choice nothing read.
void installLibrarySortOrder(MonitoredFoldersManager &folders)
{
    folders.setSortPreferences({[] { return AppPreferences::shared().librarySortField(); },
                                [] { return AppPreferences::shared().librarySortDirection(); }});
}

void installRegistryHooks(MediaFoldersManager &registry, GlobalFileUsageManager &usage,
                          FileDuplicationTracker &tracker)
{
    static UsageRegistryHooks usageHooks(usage, tracker);
    static MetadataPreloadAdapter metadataHooks(MediaMetadataPreloader::shared(), MetadataSelfHealService::shared());
    registry.setUsage(&usageHooks);
    registry.setMetadata(&metadataHooks);
    registry.setAnalysis(&applicationPhase3Launcher());
    // The scanning installed itself when the registry was made; the index a
    // repair search needs is built ahead for every state a refresh publishes.
    MediaFolderScanner::sharedFor(registry).accessibility().setOnPublished(
        [](const QList<MediaFolder> &folders, quint64 revision) { MediaIndexCache::shared().prewarm(folders, revision); });
}

void installSelfHealNeighbours(MediaFoldersManager &registry, FileDuplicationTracker &tracker)
{
    QPointer<MediaFoldersManager> guardedRegistry(&registry);
    QPointer<FileDuplicationTracker> guardedTracker(&tracker);
    MetadataSelfHealService::shared().setNeighbours(MetadataSelfHealService::Neighbours{
        [guardedRegistry] { return guardedRegistry ? guardedRegistry->folders() : QList<MediaFolder>(); },
        [](const QList<HealedSize> &healed) {
            QList<FolderHealedSizes::HealedSize> sizes;
            sizes.reserve(healed.size());
            for (const HealedSize &size : healed)
                sizes.append({size.url, size.sizeBytes, size.modDate});
            applicationFolderAnalysis().healedSizes().applyHealedSizes(sizes);
        },
        [guardedTracker] {
            if (guardedTracker)
                guardedTracker->flushNow();
        },
        isAnyFirstPaintActive});
}

void installFileOperationSeams(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker)
{
    DuplicateTrackerHooks::shared() = trackerHooks(tracker);

    static UsageDeletionCheck deletionCheck(usage, [] {
        return libraryUsageGaps(MonitoredFoldersManager::shared(), FCPLibraryStorageManager::shared());
    });
    MediaDeletionService::Services deletion;
    deletion.usage = &deletionCheck;
    deletion.preferences = &AppPreferences::shared();
    deletion.store = &FCPLibraryStorageManager::shared();
    // Only once the whole restore is through, the usage state included:
    // while it loads, every file looks unused.
    deletion.isMainUIReady = [] { return isMainUIReady() && destructiveActionsAllowed(); };
    deletion.syncDeletedFiles = [](QStringList deleted) {
        return applicationPage3Sync().syncDeletedFiles(std::move(deleted));
    };
    applicationDeletionServices() = std::move(deletion);
}

std::function<QStringList()> &destinationFolderSource()
{
    static std::function<QStringList()> source;
    return source;
}

void installVolumeFilter()
{
    VolumeEventService::shared().setVolumeFilter(&isProgramVolume);
}

} // namespace

MediaDeletionService::Services &applicationDeletionServices()
{
    static MediaDeletionService::Services services;
    return services;
}

// Mounts other programs make (under the temporary folder, in a sandbox) are
// no volumes of ours: only those in the volumes folder and those a
// registered folder, a library folder or a page-3 destination lies on reach
// the pages. An offline folder is known by the path it had.
bool isProgramVolume(const QString &mountPoint)
{
    QStringList kept;
    for (const MediaFolder &folder : MediaFoldersManager::shared().folderList())
        for (const std::optional<QString> &path : {folder.resolvedURL, folder.lastKnownPath})
            if (path)
                kept.append(*path);
    for (const MonitoredFolder &folder : MonitoredFoldersManager::shared().folders())
        for (const std::optional<QString> &path : {folder.resolvedURL, folder.lastKnownPath})
            if (path)
                kept.append(*path);
    if (const std::function<QStringList()> &destinations = destinationFolderSource())
        kept.append(destinations());
    return VolumeEventService::isVolumeMountPoint(mountPoint, platform::volumeInfo().volumesFolder(), kept);
}

void setDestinationFolderSource(std::function<QStringList()> source)
{
    destinationFolderSource() = std::move(source);
}

void installApplicationServices()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    // The views the stores read install themselves when first made.
    CrossAnalysisService::shared();
    Page1FirstPaintGate::shared();
    Page3FirstPaintGate::shared();
    StartupBootstrapManager::shared();

    GlobalFileUsageManager &usage = GlobalFileUsageManager::shared();
    FileDuplicationTracker &tracker = FileDuplicationTracker::shared();
    MediaFoldersManager &registry = MediaFoldersManager::shared();

    installUsageNeighbours(usage);
    installLibrarySortOrder(MonitoredFoldersManager::shared());
    installRegistryHooks(registry, usage, tracker);
    installSelfHealNeighbours(registry, tracker);
    applicationFolderAnalysis();

    static UsageStartupSteps usageSteps(usage, tracker);
    SharedStartupRestoreServices::shared().installUsageSteps(&usageSteps);

    installFileOperationSeams(usage, tracker);
    installVolumeFilter();
}

} // namespace rc

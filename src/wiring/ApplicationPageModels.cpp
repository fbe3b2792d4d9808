#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"

#include "analysis/FolderAnalysisOperations.h"
#include "analysis/Phase3Launcher.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "core/NASHostThroughputRegistry.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "fileops/MediaDeletionService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryWatcher.h"
#include "library/FCPQuickScanService.h"
#include "linkstatus/FileStamps.h"
#include "linkstatus/LinkStatusModel.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MediaMetadataPreloader.h"
#include "model/MediaFolderEventBus.h"
#include "model/SameFileEquivalenceStore.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1LibraryAnalysis.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3SyncCoordinator.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/TransferCompletionNotifier.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "platform/DesktopNotifications.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/AutoRelinkViewModel.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"
#include "storage/P2RestartProfiler.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "usage/LibraryRecordFollowUp.h"
#include "wiring/FolderAnalysisWiring.h"
#include "wiring/Page3Wiring.h"
#include "wiring/RelinkAdapters.h"

namespace rc {
namespace {

ManageMediaModels makeManageMediaModels()
{
    auto viewModel = std::make_shared<AutoRelinkViewModel>(applicationRelinkServices());
    // The link-status half refers to the view model: it keeps it alive and
    // goes first.
    auto *linkStatus = new LinkStatusModel(*viewModel, LinkStatusModel::Services{SameFileEquivalenceStore::shared(),
                                                                                StampedDigestCache::shared(),
                                                                                NASHostThroughputRegistry::shared(),
                                                                                &FCPLibraryStorageManager::shared(),
                                                                                &FileDuplicationTracker::shared(),
                                                                                {}});
    std::shared_ptr<QObject> held(linkStatus, [viewModel](QObject *object) { delete object; });
    return ManageMediaModels{viewModel, held};
}

// Page 2's model with the repositories it reaches the registry and the usage
// state through; they live as long as the model.
std::shared_ptr<Page2ViewModel> makePage2Model()
{
    struct Held {
        DefaultMediaFolderRepository folders{MediaFoldersManager::shared(), MediaFolderEventBus::shared()};
        DefaultFileUsageRepository usage{GlobalFileUsageManager::shared(), MediaFolderEventBus::shared()};
        // With the process's deletion services, installed before any page.
        MediaDeletionService deletion{applicationDeletionServices()};
        std::unique_ptr<Page2ViewModel> model;
    };
    auto held = std::make_shared<Held>();
    Page2ViewModel::Services services{
        Clock::system(),
        MediaFolderEventBus::shared(),
        AppPreferences::shared(),
        held->folders,
        held->usage,
        FolderAnalysisStorageManager::shared(),
        AnalysisTaskManager::shared(),
        P2RestartProfiler::shared(),
        [](AnalyticsEvent event, QVariantMap parameters) { AnalyticsManager::shared().logEvent(event, parameters); },
        {},
        [] { MediaMetadataPreloader::shared().cancelAll(); }};
    services.deletion = &held->deletion;
    // Without these a file whose folder has no stored analysis showed the
    // empty result ("no media") instead of its libraries and duplicates.
    services.prioritizeFolder = [](const QString &fileURL) { MediaMetadataPreloader::shared().prioritizeFolder(fileURL); };
    services.analyzeFileUsage = [](QString fileURL) -> QCoro::Task<FolderAnalysisResult> {
        QCoro::Task<SingleFileAnalysis::FileAnswer> analysing =
            applicationPhase3Launcher().tracker().fileAnalysis().analyzeFile(fileURL);
        const SingleFileAnalysis::FileAnswer answer = co_await analysing;
        emit MediaFolderEventBus::shared().fileAnalysisCompleted(fileURL, answer.result);
        co_return answer.result;
    };
    services.libraryUsages = [](const QString &name, qint64 sizeBytes) {
        return CrossAnalysisService::shared().libraryUsages(name, sizeBytes);
    };
    services.duplicateLocations = [](const QList<FileIdentityEntry> &files) {
        return FileDuplicationTracker::shared().locationsForFiles(files);
    };
    services.isVolumeKeyCached = [](const QString &folderURL) {
        bool cached = false;
        PathCacheQueue::shared().sync([&] { cached = knownVolumeKey(folderURL).has_value(); });
        return cached;
    };
    held->model = std::make_unique<Page2ViewModel>(std::move(services));
    Page2ViewModel *model = held->model.get();
    // What the page says is unknown follows the monitored folders, the
    // library records and the usage state.
    Page2Deletion *deletion = &model->deletion();
    const auto refresh = [deletion] { deletion->scheduleUnknownUsageRefresh(); };
    QObject::connect(&MonitoredFoldersManager::shared(), &MonitoredFoldersManager::foldersChanged, deletion, refresh);
    QObject::connect(&MonitoredFoldersManager::shared(), &MonitoredFoldersManager::folderLibrariesChanged, deletion,
                     refresh);
    QObject::connect(&LibraryEventBus::shared(), &LibraryEventBus::storageUpdated, deletion, refresh);
    QObject::connect(&GlobalFileUsageManager::shared(), &GlobalFileUsageManager::usageKnownChanged, deletion, refresh);
    QObject::connect(&StartupBootstrapManager::shared(), &StartupBootstrapManager::allowsDestructiveActionsChanged,
                     deletion, refresh);
    QObject::connect(&GlobalFileUsageManager::shared(), &GlobalFileUsageManager::usedFilePathsChanged, deletion,
                     refresh);
    return std::shared_ptr<Page2ViewModel>(std::move(held), model);
}

// Page 3's model; its manage-media window is page 1's.
std::shared_ptr<Page3ViewModel> makePage3Model(const std::shared_ptr<Page1ViewModel> &page1)
{
    std::weak_ptr<Page1ViewModel> weakPage1 = page1;
    Page3ViewModel::Services services{
        Clock::system(),
        LibraryEventBus::shared(),
        AppPreferences::shared(),
        FCPLibraryStorageManager::shared(),
        Page3SnapshotStorageManager::shared(),
        AutoRelinkSnapshotStorageManager::shared(),
        SymlinkSizeLoader::shared(),
        VolumeEventService::shared(),
        Page3FirstPaintGate::shared(),
        CrossAnalysisService::shared(),
        FileDuplicationTracker::shared()};
    services.areStoresRestored = [] {
        const StartupBootstrapPhase phase = StartupBootstrapManager::shared().phase();
        return (phase == StartupBootstrapPhase::ready || phase == StartupBootstrapPhase::partiallyReady) &&
               FolderAnalysisStorageManager::shared().isLoaded();
    };
    services.syncAddedFiles = [](QString library, StoredLibraryData record, std::optional<StoredLibraryData> old,
                                 QStringList added, QStringList removed) {
        return applicationRecordFollowUp().follow(std::move(library), std::move(record), std::move(old),
                                                  std::move(added), std::move(removed));
    };
    services.syncMovedFiles = [](QStringList added, QStringList removed) {
        return applicationPage3Sync().syncMovedFiles(std::move(added), std::move(removed));
    };
    // Page 3's re-analysis is page 1's analysis of the library: one record,
    // saved and announced once, seen by both pages.
    services.analyzeLibrary = [weakPage1](QString url) -> QCoro::Task<std::optional<StoredLibraryData>> {
        std::shared_ptr<Page1ViewModel> page = weakPage1.lock();
        if (!page)
            co_return std::nullopt;
        co_return co_await page->enrichment().analyzeLibraryRecord(std::move(url));
    };
    services.openManageMedia = [weakPage1](QString url) -> QCoro::Task<> {
        if (std::shared_ptr<Page1ViewModel> page = weakPage1.lock())
            co_await page->librarySelection().openManageMediaForLibrary(std::move(url));
    };
    services.logEvent = [](AnalyticsEvent event, QVariantMap parameters) {
        AnalyticsManager::shared().logEvent(event, parameters);
    };
    services.pauseMetadataPreloads = [] { MediaMetadataPreloader::shared().pause(true); };
    services.resumeMetadataPreloads = [] { MediaMetadataPreloader::shared().resume(); };
    services.isApplicationActive = [] { return TransferCompletionNotifier::isApplicationActive(); };
    services.postCompletionNotice = [](const TransferResultData &result) {
        TransferCompletionNotifier::notify(result, platform::DesktopNotifications::shared());
    };
    auto model = std::make_shared<Page3ViewModel>(std::move(services));
    model->embedRun().setSyncDeletedFiles(
        [](QStringList deleted) { return applicationPage3Sync().syncDeletedFiles(std::move(deleted)); });
    // An embed's sources that only a permanent removal deletes are asked
    // about as the media deletion asks about its own: through the process's
    // prompts, read when asked (the window installs them after this).
    model->embedRun().setPermanentDeletionQuestion([](QStringList paths) -> QCoro::Task<bool> {
        const MediaDeletionService::Services &deletion = applicationDeletionServices();
        if (!deletion.prompts)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return deletion.prompts->confirmPermanentDeletion(int(paths.size()));
    });
    model->destinationFolders().loadDestinations(); // detached; the folders appear once resolved
    // A library no longer among the monitored folders (its folder removed,
    // gone from its folder's listing) is no longer page 3's.
    MonitoredFoldersManager &monitored = MonitoredFoldersManager::shared();
    const auto keepSelection = [page = model.get(), &monitored] {
        page->loadPipeline().dropSelectionUnlessMonitored(
            [&monitored](const QString &url) { return monitored.isMonitored(url); });
    };
    QObject::connect(&monitored, &MonitoredFoldersManager::foldersChanged, model.get(), keepSelection);
    QObject::connect(&monitored, &MonitoredFoldersManager::folderLibrariesChanged, model.get(), keepSelection);
    // A drive holding a destination is one of ours even outside the volumes
    // folder: its mounts reach the page.
    std::weak_ptr<Page3ViewModel> weakModel = model;
    setDestinationFolderSource([weakModel] {
        QStringList paths;
        if (const std::shared_ptr<Page3ViewModel> page = weakModel.lock()) {
            for (const TransferDestination &destination : page->destinationFolders().destinations())
                paths << destination.url << destination.lastKnownPath.value_or(QString());
            for (const Page3ExternalDestination &destination : page->destinationFolders().externalDestinations())
                paths << destination.url << destination.lastKnownPath.value_or(QString());
        }
        return paths;
    });
    return model;
}

// Page 1's model with the analysis of its libraries; the analysis lives as
// long as the model and works for it alone.
std::shared_ptr<Page1ViewModel> makePage1Model()
{
    struct Held {
        Page1LibraryAnalysis analysis{Page1LibraryAnalysis::Services{
            Clock::system(), FCPLibraryStorageManager::shared(), CrossAnalysisService::shared(),
            applicationRecordFollowUp(), CrossStoreDirtyQueue::shared(), LibraryEventBus::shared(),
            FileDuplicationTracker::shared(), GlobalFileMetadataCache::shared(),
            [](QUuid folderId) { return applicationFolderAnalysis().refresh().incrementalRefresh(folderId); }}};
        // Declared after the analysis: the model, whose tasks reach it, goes first.
        std::unique_ptr<Page1ViewModel> model;
    };
    auto held = std::make_shared<Held>();
    Page1ViewModel::Services page1{
        Clock::system(),
        LibraryEventBus::shared(),
        MediaFolderEventBus::shared(),
        AppPreferences::shared(),
        MonitoredFoldersManager::shared(),
        FCPLibraryStorageManager::shared(),
        FileDuplicationTracker::shared(),
        Page3SnapshotStorageManager::shared(),
        AutoRelinkSnapshotStorageManager::shared(),
        SymlinkSizeLoader::shared(),
        CrossStoreDirtyQueue::shared(),
        CrossAnalysisService::shared(),
        GlobalFileMetadataCache::shared(),
        [] { return MediaFoldersManager::shared().folders(); },
        [](const QString &folderURL) -> std::optional<FolderAnalysisResult> {
            std::optional<StoredFolderAnalysis> stored =
                FolderAnalysisStorageManager::shared().getFromMemory(folderURL, true);
            if (!stored)
                return std::nullopt;
            return stored->analysisResult;
        },
        [](const FolderAnalysisResult &result) { GlobalFileUsageManager::shared().updateUsedPaths(result); },
        &held->analysis,
        &makeManageMediaModels,
        &AnalysisTaskManager::shared(),
        &Page1FirstPaintGate::shared(),
        [] { MediaMetadataPreloader::shared().cancelAll(); },
        [](AnalyticsEvent event, QVariantMap parameters) { AnalyticsManager::shared().logEvent(event, parameters); },
        &FCPLibraryWatcher::shared(),
        applicationRecordFollowUp(),
        &FCPQuickScanService::shared(),
        [] { GlobalFileUsageManager::shared().refreshFromIndex(); }};
    held->model = std::make_unique<Page1ViewModel>(std::move(page1));
    held->analysis.attach(&held->model->enrichment());
    Page1ViewModel *model = held->model.get();
    return std::shared_ptr<Page1ViewModel>(std::move(held), model);
}

} // namespace

ApplicationPageModels applicationPageModels()
{
    std::shared_ptr<Page1ViewModel> page1Model = makePage1Model();
    std::shared_ptr<Page3ViewModel> page3Model = makePage3Model(page1Model);
    return ApplicationPageModels{page1Model, makePage2Model(), page3Model};
}

} // namespace rc

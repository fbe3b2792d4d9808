#include "wiring/ApplicationScreens.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryCaches.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "library/FCPLibraryWatcher.h"
#include "library/FCPQuickScanService.h"
#include "ui/ICloudLibraryAlert.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MediaMetadataPreloader.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/FileContentModificationDate.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryRemovalAlert.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ContentView.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/LibraryEventBus.h"
#include "storage/P2RestartProfiler.h"
#include "ui/FileIcons.h"
#include "ui/FileManagerRequests.h"
#include "ui/OpenPanels.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationFileManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationPreviewServices.h"

#include <QPointer>

namespace rc {
namespace {

// One size loader for the process: every page-2 screen made shares its six
// lanes.
FileSizeLoadCoordinator &processFileSizes()
{
    static FileSizeLoadCoordinator coordinator;
    return coordinator;
}

// A reveal and an open of one path, through the desktop's file manager.
FileManagerRequests desktopFileManagerRequests()
{
    return {[](const QString &path) { revealInDesktop({path}); }, [](const QString &path) { openInDesktop(path); }};
}

// The menu's folders take page 2's way in: normalised, followed through the
// analysis pipeline.
QCoro::Task<> addMediaFoldersThroughPage2(std::shared_ptr<Page2ViewModel> model, QStringList folders)
{
    if (model)
        co_await model->pipeline().addFolders(folders);
}

// A folder section's collaborators: the process's stores and the real
// file-system reads and alert.
Page1FolderLibraries::Services folderSectionServices(Page1ViewModel &model)
{
    Page1FolderLibraries::Services services{model,
                                   MonitoredFoldersManager::shared(),
                                   FCPLibraryStorageManager::shared(),
                                   LibraryEventBus::shared(),
                                   AppPreferences::shared(),
                                   Clock::system(),
                                   &AnalysisTaskManager::shared(),
                                   &P2RestartProfiler::shared(),
                                   &model.utilityPool(),
                                   {},
                                   {},
                                   {},
                                   {}};
    services.discoverLibraries = [](const QString &folder) {
        return FCPLibraryDiscoveryService::discoverLibraries(folder);
    };
    services.renderStats = [](const QString &library) { return FCPLibraryAnalyzer::renderStats(library); };
    services.modificationDate = [](const QString &library) {
        return fileContentModificationDate(library);
    };
    services.askRemoval = askLibraryRemovalInAlert;
    return services;
}

} // namespace

Page1ScreenServices applicationPage1ScreenServices(Page1ViewModel &model)
{
    Page1ScreenServices services{AppPreferences::shared(),
                                 MonitoredFoldersManager::shared(),
                                 Clock::system(),
                                 FileIcons::shared(),
                                 &FCPQuickScanService::shared(),
                                 &FCPLibraryWatcher::shared(),
                                 &SymlinkSizeLoader::shared(),
                                 folderSectionServices(model),
                                 desktopFileManagerRequests(),
                                 {},
                                 &AppMenuCommandBus::shared(),
                                 {},
                                 {},
                                 {},
                                 {},
                                 {}};
    services.profiler = &P2RestartProfiler::shared();
    services.preview = applicationPreviewServices();
    services.highPriorityInteraction = [](bool on) {
        if (on)
            MediaFoldersManager::shared().beginHighPriorityUIInteraction();
        else
            MediaFoldersManager::shared().setHighPriorityUIInteraction();
    };
    QPointer<Page1ViewModel> page(&model);
    services.mountedVolumes = [] { return FCPQuickScanService::mountedVolumes(); };
    services.addLibrary.beginInteraction = [] { MediaFoldersManager::shared().beginHighPriorityUIInteraction(); };
    services.addLibrary.endInteraction = [] { MediaFoldersManager::shared().setHighPriorityUIInteraction(); };
    services.addLibrary.pickBundles = [](QString message) { return pickLibraryBundles(message, true); };
    services.addLibrary.filterICloud = [](QStringList libraries) {
        return filterICloudLibrariesWithWarning(std::move(libraries));
    };
    services.addLibrary.logAdded = [](qint64 count) {
        AnalyticsManager::shared().logEvent(AnalyticsEvent::p1FolderAdded,
                                            {{QStringLiteral("folder_count"), count},
                                             {QStringLiteral("source"), QStringLiteral("manual")}});
    };
    // The page's add operation registers and analyses them; registering them
    // one by one here left them unanalysed.
    services.addLibrary.addLibraries = [page](QStringList libraries) {
        if (page)
            page->addFolders().startAddMonitoringFolders(std::move(libraries), false, std::nullopt);
    };
    return services;
}

Page2ScreenServices applicationPage2ScreenServices()
{
    MediaFoldersManager &registry = MediaFoldersManager::shared();
    Page2ScreenServices services{AppPreferences::shared(),
                                 AnalysisTaskManager::shared(),
                                 registry,
                                 FolderAnalysisStorageManager::shared(),
                                 GlobalFileUsageManager::shared(),
                                 Clock::system(),
                                 processFileSizes(),
                                 FileIcons::shared()};
    services.metadataCache = &GlobalFileMetadataCache::shared();
    services.volumes = &VolumeEventService::shared();
    services.isRegistryLoaded = [&registry] { return registry.didBootstrapLoad() && registry.didLoadFoldersStorage(); };
    services.addPauseReason = [&registry](QUuid id, QString reason) { registry.addPauseReason(id, reason); };
    services.withdrawPause = [&registry](QUuid id) { registry.clearPause(id); };
    services.reveal = revealInDesktop;
    services.preview = Page2PreviewFactory::standard(applicationPreviewServices(), [&registry](bool on) {
        if (on)
            registry.beginHighPriorityUIInteraction();
        else
            registry.setHighPriorityUIInteraction();
    });
    return services;
}

Page3ScreenServices applicationPage3ScreenServices()
{
    return {AppPreferences::shared(), Clock::system(), FileIcons::shared(), desktopFileManagerRequests(),
            applicationPreviewServices()};
}

ShellPageServices applicationShellPages(const ApplicationPageModels &models)
{
    ShellPageServices pages = placeholderShellPageServices(&AppMenuCommandBus::shared());
    pages.activatePage2FirstPaintGate = [] {
        Page2FirstPaintGate::shared().activate(page2TabSelectedReason(), Page2FirstPaintGate::kTabSelectedDuration);
    };
    pages.activatePage3FirstPaintGate = [] {
        Page3FirstPaintGate::shared().activate(page3TabSelectedReason(), Page3FirstPaintGate::kTabSelectedDuration);
    };
    pages.cancelMetadataPreloading = [] { MediaMetadataPreloader::shared().cancelAll(); };
    pages.pauseMetadataPreloading = [](bool cancelActive) { MediaMetadataPreloader::shared().pause(cancelActive); };
    pages.resumeMetadataPreloading = [] { MediaMetadataPreloader::shared().resume(); };
    pages.menuCommands = &AppMenuCommandBus::shared();
    pages.pageViewed = [](PageTab page) {
        AnalyticsManager::shared().logEvent(AnalyticsEvent::pageViewed,
                                            {{QStringLiteral("page_name"), pageTabText(page)}});
    };
    pages.models[std::size_t(PageTab::page1)] = models.page1;
    pages.models[std::size_t(PageTab::page2)] = models.page2;
    pages.models[std::size_t(PageTab::page3)] = models.page3;
    std::weak_ptr<Page1ViewModel> page1 = models.page1;
    std::weak_ptr<Page2ViewModel> page2 = models.page2;
    std::weak_ptr<Page3ViewModel> page3 = models.page3;
    pages.makeScreen = [page1, page2, page3, otherPages = pages.makeScreen](PageTab page,
                                                                           KeyboardSectionRoutable &model) -> QWidget * {
        if (page == PageTab::page1)
            if (std::shared_ptr<Page1ViewModel> libraries = page1.lock())
                return new Page1ContentView(*libraries, applicationPage1ScreenServices(*libraries));
        if (page == PageTab::page2)
            if (std::shared_ptr<Page2ViewModel> folders = page2.lock())
                return new Page2ContentView(*folders, applicationPage2ScreenServices());
        if (page == PageTab::page3)
            if (std::shared_ptr<Page3ViewModel> management = page3.lock())
                return new Page3ContentView(*management, applicationPage3ScreenServices(),
                                            &MonitoredFoldersManager::shared(), &AppMenuCommandBus::shared());
        return otherPages(page, model);
    };
    pages.leavePage3 = [page3] {
        if (std::shared_ptr<Page3ViewModel> management = page3.lock())
            management->cancelBackgroundTasks();
    };
    pages.addMediaFolders = [page2](QStringList folders) {
        return addMediaFoldersThroughPage2(page2.lock(), std::move(folders));
    };
    return pages;
}

} // namespace rc

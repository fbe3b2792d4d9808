#include "shell/ShellPageServices.h"

#include "ui/OpenPanels.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppMenuCommandBus.h"
#include "shell/PlaceholderPage.h"
#include "bootstrap/FirstPaintGates.h"
#include "library/ICloudLibraryAlert.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MediaMetadataPreloader.h"

namespace rc {

ShellPageServices defaultShellPageServices()
{
    ShellPageServices services;
    for (auto &model : services.models)
        model = std::make_shared<PlaceholderPageModel>();
    services.makeScreen = [](PageTab page, KeyboardSectionRoutable &) -> QWidget * {
        return new PlaceholderPageScreen(page);
    };
    services.addMediaFolders = [](QStringList folders) -> QCoro::Task<> {
        // One by one, as the page's own model registers them.
        for (const QString &folder : folders)
            (void)co_await MediaFoldersManager::shared().addFolder(folder);
    };
    services.pickFolders = [](QString message) { return pickFolders(message, true); };
    services.filterICloudFolders = [](QStringList folders) { return filterICloudLibrariesWithWarning(std::move(folders)); };
    services.activatePage2FirstPaintGate = [] {
        Page2FirstPaintGate::shared().activate(page2TabSelectedReason(), Page2FirstPaintGate::kTabSelectedDuration);
    };
    services.activatePage3FirstPaintGate = [] {
        Page3FirstPaintGate::shared().activate(page3TabSelectedReason(), Page3FirstPaintGate::kTabSelectedDuration);
    };
    services.cancelMetadataPreloading = [] { MediaMetadataPreloader::shared().cancelAll(); };
    services.pauseMetadataPreloading = [](bool cancelActive) { MediaMetadataPreloader::shared().pause(cancelActive); };
    services.resumeMetadataPreloading = [] { MediaMetadataPreloader::shared().resume(); };
    services.menuCommands = &AppMenuCommandBus::shared();
    services.pageViewed = [](PageTab page) {
        AnalyticsManager::shared().logEvent(AnalyticsEvent::pageViewed,
                                            {{QStringLiteral("page_name"), pageTabText(page)}});
    };
    return services;
}

} // namespace rc

#include "shell/ShellPageServices.h"

#include "ui/OpenPanels.h"
#include "shell/PlaceholderPage.h"
#include "ui/ICloudLibraryAlert.h"

namespace rc {

ShellPageServices placeholderShellPageServices(AppMenuCommandBus *menuCommands)
{
    ShellPageServices services;
    for (auto &model : services.models)
        model = std::make_shared<PlaceholderPageModel>();
    services.makeScreen = [menuCommands](PageTab page, KeyboardSectionRoutable &) -> QWidget * {
        return new PlaceholderPageScreen(page, menuCommands);
    };
    services.addMediaFolders = [](QStringList) -> QCoro::Task<> { co_return; };
    services.pickFolders = [](QString message) { return pickFolders(message, true); };
    services.filterICloudFolders = [](QStringList folders) {
        return filterICloudLibrariesWithWarning(std::move(folders));
    };
    return services;
}

} // namespace rc

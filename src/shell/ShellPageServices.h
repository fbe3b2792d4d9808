#pragma once

#include "appservices/KeyboardSectionRoutable.h"
#include "model/PageTab.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace rc {

class AppMenuCommandBus;

// What the main window needs of the three pages and of the services around a
// page change. The page models are created once, with the window, and kept;
// a page's screen is made the first time the page is selected. The members
// that reach no service have a default (placeholderShellPageServices()); the
// others are left empty there, so a window made without them touches none of
// the process's stores.
struct ShellPageServices {
    // The models of pages 1, 2 and 3; owned here unless the owner keeps them.
    std::array<std::shared_ptr<KeyboardSectionRoutable>, 3> models;
    // Makes the screen of a page (parented by the caller).
    std::function<QWidget *(PageTab page, KeyboardSectionRoutable &model)> makeScreen;
    // Page 2's model taking the chosen media folders.
    std::function<QCoro::Task<>(QStringList folders)> addMediaFolders;
    // The folder picker of the add-media-folder command.
    std::function<QCoro::Task<std::optional<QStringList>>(QString message)> pickFolders;
    // Folders under iCloud Drive: warned about, kept or dropped by the user.
    std::function<QCoro::Task<QStringList>(QStringList folders)> filterICloudFolders;
    // A page change: the first-paint gates of pages 2 and 3 (each held for
    // 1.0 s) and the metadata preloading that page 3 stops first.
    std::function<void()> activatePage2FirstPaintGate;
    std::function<void()> activatePage3FirstPaintGate;
    std::function<void()> cancelMetadataPreloading;
    // Page 3 stopped being the shown page: its background work stops and a
    // waiting save of its destinations is written.
    std::function<void()> leavePage3;
    // The application went to the background (cancelActive: stop what runs
    // too) and came back.
    std::function<void(bool cancelActive)> pauseMetadataPreloading;
    std::function<void()> resumeMetadataPreloading;
    // The menu's page and add-folder commands the window follows, and the
    // usage record of each page the user opens.
    AppMenuCommandBus *menuCommands = nullptr;
    std::function<void(PageTab page)> pageViewed;
};

// Placeholder models and screens for the pages (page 1's following the
// library commands of `menuCommands`, null: none), the non-native folder
// picker and the iCloud warning; chosen media folders go nowhere, and no
// page is told of the menu's commands (menuCommands stays null).
ShellPageServices placeholderShellPageServices(AppMenuCommandBus *menuCommands);

} // namespace rc

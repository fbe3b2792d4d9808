#pragma once

#include <QObject>

namespace rc {

// The menu commands, one signal each. The menu items emit them; the main
// window (page selection, add media folder) and the libraries page screen
// (add library, quick scan, open media management) connect while they exist.
// A command sent while nobody listens is lost: nothing is queued or replayed.
// Main thread only, so every listener receives the command at once.
class AppMenuCommandBus : public QObject
{
    Q_OBJECT

public:
    AppMenuCommandBus() = default;
    Q_DISABLE_COPY_MOVE(AppMenuCommandBus)

    // Created on first use (the first menu action or listener), never released.
    static AppMenuCommandBus &shared();

signals:
    void selectPage1();         // "menu_view_page1"
    void selectPage2();         // "menu_view_page2"
    void selectPage3();         // "menu_view_page3"
    void addLibrary();          // "menu_add_library"
    void addMediaFolder();      // "menu_add_media_folder"
    void quickScan();           // "menu_quick_scan"
    void openMediaManagement(); // "menu_open_media_management"
};

} // namespace rc

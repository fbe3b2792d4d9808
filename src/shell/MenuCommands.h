#pragma once

#include "model/PageTab.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace rc {

class AppMenuCommandBus;

class AppPreferences;
class CheckForUpdatesViewModel;
class UpdateChecker;

// The menus of the main window, as a Linux desktop orders them: File (the
// library and media folder commands, then Quit), Edit (the settings), View
// (the pages, the preview, full screen on F11) and Help (the web site,
// feedback, the update check, then About), each title and item with an access
// key. Most items only send a command on the menu command bus, which the main
// window and the libraries page act on; the rest call the preferences, the
// about and settings windows, the updater or the window system. There is no
// item that opens a second main window.
//
// The product's web site ("productWebsiteURL", an http or https URL) and the
// support address ("supportEmail") are settings of the installation, like the
// update feed; without them the help items are disabled.
class MenuCommands : public QObject
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> showAbout;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    // `bus` carries the page and library commands to the pages.
    MenuCommands(QMenuBar &menuBar, AppPreferences &preferences, AppMenuCommandBus &bus, UpdateChecker *updater,
                 Actions actions, QObject *parent = nullptr);
    ~MenuCommands() override;

    // Adds the menus' items, once; the first need of one does it too.
    void addItems();

    // The page shown: "menu_open_media_management" acts on the library that
    // pages 1 and 3 show; page 2 shows media folders, so there it is off.
    void followPage(PageTab page);

    // Looked up by the item's catalog key ("menu_view_page2"), for tests.
    QAction *action(const QString &key);

    // The window that "menu_toggle_fullscreen" acts on: the main window, else
    // the active window, else the first visible titled window; none without.
    static QWidget *fullScreenTarget();

    // The keys of the settings item: Ctrl+, and the desktop's own, if any.
    static QList<QKeySequence> settingsShortcuts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *add(QMenu *menu, const QString &key, const std::function<void()> &trigger);

    AppPreferences &m_preferences;
    AppMenuCommandBus &m_bus;
    Actions m_commands;
    CheckForUpdatesViewModel *m_updates = nullptr;
    QMenu *m_file = nullptr;
    QMenu *m_edit = nullptr;
    QMenu *m_view = nullptr;
    QMenu *m_help = nullptr;
    bool m_itemsAdded = false;
    PageTab m_page{};
    QList<QAction *> m_actions;
};

} // namespace rc

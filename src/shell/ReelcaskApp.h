#pragma once

#include "shell/ShellPageServices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QApplication;

namespace rc::platform {
class DesktopNotifications;
class SingleInstanceChannel;
class StorageLock;
}

namespace rc {

class AnalyticsManager;
class AppMenuCommandBus;
class AppDelegate;
class AppPreferences;
class MaintenanceTargets;
class UserDefaults;
class ContentView;
class MenuCommands;
class SettingsActions;
class StartupScreenSource;
class UpdateChecker;
class UpdateNotice;

// The application: its initialiser makes everything dark and creates the
// updater (started with the main window, in the primary instance); launch() decides through the delegate whether this copy is the
// primary instance; the primary then shows the main window with its menus
// over the start-up source, and the settings and about windows open from
// there. A secondary copy shows nothing and ends itself.
class ReelcaskApp : public QObject
{
    Q_OBJECT

public:
    static constexpr char kBundleIdentifier[] = "com.Quillmoor.reelcask";

    // What the application needs before any window; each must outlive it.
    struct LaunchServices {
        UserDefaults &settings; // the updater's feed
        // The usage log set up at launch, in every copy.
        std::function<void()> configureAnalytics;
        // Reached only when a notice is posted or followed: the session bus
        // waits for the first frame.
        std::function<platform::DesktopNotifications &()> notifications;
    };
    // What the main window and the settings window act on.
    struct WindowServices {
        AppPreferences &preferences;
        AnalyticsManager &analytics;
        MaintenanceTargets &maintenance;
        AppMenuCommandBus &menuCommands; // what the menus tell the pages
    };

    ReelcaskApp(QApplication &application, LaunchServices services, QObject *parent = nullptr);
    ~ReelcaskApp() override;

    // Before any window: true for the primary instance.
    bool launch();
    // The primary's main window over `bootstrap` (which must outlive it).
    void showMainWindow(StartupScreenSource &bootstrap, ShellPageServices pages, WindowServices services);
    // The URLs of the command line, handed to the delegate once the event
    // loop runs.
    void openUrlsWhenRunning(const QStringList &urls);

    // The arguments that are URLs of the application's own scheme (the
    // desktop file passes them as %u).
    static QStringList launchUrlsFrom(const QStringList &arguments);

    ContentView *mainWindow() const;
    UpdateChecker *updater() const { return m_updater.get(); }

private:
    void bringMainWindowForward();

    QApplication &m_application;
    LaunchServices m_services;
    QElapsedTimer m_sinceStart;
    std::unique_ptr<UpdateChecker> m_updater;
    std::unique_ptr<UpdateNotice> m_updateNotice;
    std::unique_ptr<platform::SingleInstanceChannel> m_channel;
    // Held for the process's life once this copy is the one that writes
    // the storage.
    std::unique_ptr<platform::StorageLock> m_storageLock;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<SettingsActions> m_settingsActions;
    QPointer<ContentView> m_window;
    bool m_followsNoticeClicks = false;
    MenuCommands *m_menus = nullptr;
};

} // namespace rc

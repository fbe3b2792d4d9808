#include "shell/ReelcaskApp.h"

#include "appservices/AppPreferences.h"
#include "appservices/AppVersionInfo.h"
#include "appservices/UpdateChecker.h"
#include "shell/AboutWindow.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/DarkAppearance.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/MenuCommands.h"
#include "shell/SettingsActions.h"
#include "shell/SettingsView.h"
#include "shell/ShellIcons.h"
#include "shell/StartupScreenSource.h"
#include "shell/UpdateNotice.h"
#include "core/Log.h"
#include "platform/DesktopNotifications.h"
#include "platform/FirstFrameGate.h"
#include "platform/SingleInstanceChannel.h"
#include "platform/StorageLock.h"
#include "storage/StorageFacade.h"
#include "ui/UITextSizeScaling.h"
#include "ui/WindowGeometry.h"

#include <QApplication>
#include <QScreen>
#include <QMenuBar>
#include <QTimer>

namespace rc {

ReelcaskApp::ReelcaskApp(QApplication &application, LaunchServices services, QObject *parent)
    : QObject(parent), m_application(application), m_services(std::move(services))
{
    m_sinceStart.start();
    QElapsedTimer updaterStart;
    updaterStart.start();
    m_updater = std::make_unique<UpdateChecker>(m_services.settings,
                                                AppVersionInfo::current().shortVersion.value_or(QString()));
    logLine(QStringLiteral("⏱️ [Startup] UpdateChecker init: %1ms").arg(updaterStart.elapsed()));
    QApplication::setApplicationName(QStringLiteral("Reelcask"));
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QApplication::setDesktopFileName(QString::fromLatin1(kBundleIdentifier));
    applyDarkAppearance(application);
    logLine(QStringLiteral("⏱️ [Startup] ReelcaskApp.init() 총: %1ms").arg(m_sinceStart.elapsed()));
}

ReelcaskApp::~ReelcaskApp()
{
    if (m_followsNoticeClicks)
        m_services.notifications().setActivationHandler({});
}

bool ReelcaskApp::launch()
{
    QString noName;
    QString serverName =
        platform::SingleInstanceChannel::serverNameFor(QString::fromLatin1(kBundleIdentifier), {}, &noName);
    if (serverName.isEmpty())
        logLine(QStringLiteral("⛔ [App] 단일 인스턴스 소켓 폴더를 쓸 수 없음: %1").arg(noName));
    AppDelegate::Hooks hooks;
    // One writer per storage, whatever the runtime folder: a copy that finds
    // the storage held talks to the copy that holds it, over that copy's own
    // channel, and quits saying why when it cannot reach it.
    auto lock = platform::StorageLock::acquire(storageFolderPath(), serverName);
    if (lock) {
        m_storageLock = std::make_unique<platform::StorageLock>(std::move(*lock));
    } else if (const std::optional<platform::StorageLock::Holder> holder = lock.error().holder) {
        hooks.storageHeldBy = QStringLiteral("%1 (%2)").arg(holder->host, QString::number(holder->pid));
        if (!holder->channel.isEmpty())
            serverName = holder->channel;
    } else {
        logLine(QStringLiteral("⚠️ [App] 저장 폴더 잠금을 만들 수 없음: %1").arg(qt_error_string(lock.error().code)));
    }
    hooks.tellWhyItQuits = [notifications = m_services.notifications](const QString &why, std::function<void()> then) {
        platform::DesktopNotifications &notices = notifications();
        notices.ensureAuthorization([&notices, why, then](bool granted) {
            notices.post(granted, QStringLiteral("Reelcask"), why);
            then();
        });
    };
    m_channel = std::make_unique<platform::SingleInstanceChannel>(serverName);
    hooks.exit = [](int status) {
        QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    };
    hooks.bringForward = [this] { bringMainWindowForward(); };
    hooks.configureAnalytics = m_services.configureAnalytics;
    m_delegate = std::make_unique<AppDelegate>(*m_channel, std::move(hooks));
    const bool secondary = m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
    if (secondary) {
        // No updater runs in a copy that hands over.
        m_updateNotice.reset();
        m_updater.reset();
    }
    return !secondary;
}

void ReelcaskApp::showMainWindow(StartupScreenSource &bootstrap, ShellPageServices pages, WindowServices services)
{
    AppPreferences &preferences = services.preferences;
    m_updateNotice = std::make_unique<UpdateNotice>(*m_updater);
    m_settingsActions = std::make_unique<SettingsActions>(preferences, services.analytics, services.maintenance);
    SettingsWindowPresenter::shared().configure(preferences, m_updater.get(), *m_settingsActions);

    m_window = new ContentView(bootstrap, preferences, std::move(pages));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    MenuCommands::Actions actions;
    actions.showAbout = [&preferences] { AboutWindowPresenter::shared().show(preferences); };
    actions.showSettings = [] { SettingsWindowPresenter::shared().show(); };
    actions.quit = [] { QApplication::closeAllWindows(); QCoreApplication::quit(); };
    m_menus = new MenuCommands(*m_window->menuBar(), preferences, services.menuCommands, m_updater.get(),
                               std::move(actions), m_window);
    m_menus->followPage(m_window->content()->selectedPage());
    connect(m_window->content(), &AuthenticatedContentView::pageChanged, m_menus, &MenuCommands::followPage);
    connect(m_window, &ContentView::firstPainted, this, [this] {
        logLine(QStringLiteral("⏱️ [Startup] 첫 화면 그리기: %1ms").arg(m_sinceStart.elapsed()));
        QTimer::singleShot(0, this, [this] {
            // The first frame shows the menus' titles alone.
            if (m_menus)
                m_menus->addItems();
            platform::FirstFrameGate::open();
            // The icon is the desktop's to show, in no frame of the window:
            // its five sizes (two million instructions of painting) wait for
            // the first one. Every window, this one included, takes it from
            // here.
            QApplication::setWindowIcon(applicationIcon());
            // A click on one of our notices brings the window forward. The
            // session bus is reached only now, not before the first frame.
            m_services.notifications().setActivationHandler([this] { bringMainWindowForward(); });
            m_followsNoticeClicks = true;
            // Started in the primary instance only: a copy that hands over
            // at once has no business on the network. After the first frame:
            // a check opens the HTTP module, and with it Qt Network.
            m_updater->start();
        });
    });
    // The first paint comes before any stored folder is read; this is when
    // the pages take over from the start-up screen with what was restored.
    connect(&bootstrap, &StartupScreenSource::phaseChanged, this,
            [this, logged = false](StartupScreenSource::Phase phase) mutable {
                if (phase != StartupScreenSource::Phase::ready || logged)
                    return;
                logged = true;
                logLine(QStringLiteral("⏱️ [Startup] 페이지 준비: %1ms").arg(m_sinceStart.elapsed()));
            });
    // A window the desktop does not expose (started on a hidden workspace)
    // is not painted: what waits for its first frame starts after a second
    // anyway.
    QTimer::singleShot(1000, this, [] { platform::FirstFrameGate::open(); });
    // Closing the main window ends the application, as the last window would.
    m_application.setQuitOnLastWindowClosed(true);
    // The size and place the window had when it last closed; a first start
    // opens at the default size.
    const auto *keeper = new WindowGeometryKeeper(*m_window, preferences.settings(), QStringLiteral("windowGeometry.mainWindow"));
    if (!keeper->restored()) {
        std::optional<QSize> available;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            available = screen->availableGeometry().size();
        m_window->resize(ContentView::defaultWindowSize(uiFontScale(preferences.uiTextSize()), available));
    }
    m_window->show();
}

void ReelcaskApp::openUrlsWhenRunning(const QStringList &urls)
{
    if (urls.isEmpty() || !m_delegate)
        return;
    QTimer::singleShot(0, this, [this, urls] { m_delegate->openUrls(urls); });
}

QStringList ReelcaskApp::launchUrlsFrom(const QStringList &arguments)
{
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].contains(QLatin1Char(':')) && !arguments[i].startsWith(QLatin1Char('-')))
            urls.append(arguments[i]);
    return urls;
}

ContentView *ReelcaskApp::mainWindow() const
{
    return m_window;
}

void ReelcaskApp::bringMainWindowForward()
{
    if (!m_window)
        return;
    if (m_window->isMinimized() || !m_window->isVisible())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace rc

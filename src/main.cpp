#include "shell/ContentView.h"
#include "shell/ReelcaskApp.h"
#include "shell/SettingsActions.h"
#include "shell/StartupScreenSource.h"
#include "core/Log.h"
#include "core/VolumeEventService.h"
#include "shell/ShellPageServices.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationShell.h"
#include "wiring/ApplicationServices.h"
#include "wiring/ApplicationStartup.h"
#include "wiring/InstallationCheck.h"
#include "wiring/StartupRecovery.h"
#include "platform/FirstFrameGate.h"
#include "preview/MediaPlayback.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace {

// The process's peak resident memory in kB (VmHWM), -1 when unreadable.
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The process's threads, from /proc/self/task; -1 when unreadable.
qsizetype threadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() : -1;
}

// For start-up measurements: with REELCASK_EXIT_AFTER_FIRST_PAINT set, the
// process reports its threads and its peak memory once the main window has
// been drawn and ends there, before the restore writes anything and before
// what waits for the first frame (the window icon, the updater, the workers
// held at the first-frame gate) runs.
void exitAfterFirstPaintIfAsked(rc::ReelcaskApp &app)
{
    if (!qEnvironmentVariableIsSet("REELCASK_EXIT_AFTER_FIRST_PAINT") || !app.mainWindow())
        return;
    QObject::connect(app.mainWindow(), &rc::ContentView::firstPainted, app.mainWindow(), [] {
        rc::logLine(QStringLiteral("⏱️ [Startup] 첫 화면 스레드: %1").arg(threadCount()));
        rc::logLine(QStringLiteral("⏱️ [Startup] 첫 화면 최대 메모리: %1 kB").arg(peakMemoryKb()));
        std::fflush(stderr);
        ::_exit(0);
    }, Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    // The previews' playback backend is read once, before the application
    // object exists.
    rc::selectMediaBackend();
    QApplication application(argc, argv);
    // What has nothing to show in the main window's first frame waits for it.
    rc::platform::FirstFrameGate::hold();
    int status = 0;
    {
        rc::ReelcaskApp app(application, rc::applicationLaunchServices());
        const bool primary = app.launch();
        app.openUrlsWhenRunning(rc::ReelcaskApp::launchUrlsFrom(QApplication::arguments()));
        if (!primary) {
            // A copy that hands over shows no window.
            rc::platform::FirstFrameGate::open();
            return QApplication::exec();
        }
        // Before any store is read and any file operation can start.
        rc::prepareApplicationStorage();
        rc::installApplicationServices();
        rc::installApplicationAlerts();
        const std::unique_ptr<rc::StartupScreenSource> bootstrap = rc::applicationStartupScreen();
        // The window routes keys to the real page models and shows their
        // screens as the wiring made them.
        const rc::ApplicationPageModels models = rc::applicationPageModels();
        rc::ShellPageServices pages = rc::applicationShellPages(models);
        app.showMainWindow(*bootstrap, std::move(pages), rc::applicationWindowServices(*bootstrap));
        // What a file operation cut off last time left is brought to an end
        // once the stores can say what Reelcask knows, and again whenever a
        // drive it waits for comes back.
        rc::JournalRecoveryRunner recovery(models, app.mainWindow(), rc::VolumeEventService::shared());
        recovery.start();
        exitAfterFirstPaintIfAsked(app);
        rc::checkInstallationIfAsked(app.mainWindow());
        status = QApplication::exec();
    }
    // After the single-instance channel has closed, so that the new copy
    // becomes the primary one.
    if (rc::SettingsActions::isRelaunchRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return status;
}

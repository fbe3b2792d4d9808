#include "shell/BootstrapScreenSource.h"
#include "shell/ContentView.h"
#include "shell/ReelcaskApp.h"
#include "shell/SettingsActions.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "core/Log.h"
#include "fileops/FileOperationJournal.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/MediaDeletionAlerts.h"
#include "pages/mediafolders/views/Page2Screen.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ContentView.h"
#include "monitored/MonitoredFoldersManager.h"
#include "shell/ShellPageServices.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"
#include "preview/MediaPlayback.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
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

// For start-up measurements: with REELCASK_EXIT_AFTER_FIRST_PAINT set, the
// process reports its peak memory once the main window has been drawn and
// ends there, before the restore writes anything.
void exitAfterFirstPaintIfAsked(rc::ReelcaskApp &app)
{
    if (!qEnvironmentVariableIsSet("REELCASK_EXIT_AFTER_FIRST_PAINT") || !app.mainWindow())
        return;
    QObject::connect(app.mainWindow(), &rc::ContentView::firstPainted, app.mainWindow(), [] {
        rc::logLine(QStringLiteral("⏱️ [Startup] 첫 화면 최대 메모리: %1 kB").arg(peakMemoryKb()));
        std::fflush(stderr);
        ::_exit(0);
    }, Qt::QueuedConnection);
}

// The menu's add-media-folder command through page 2's model, which holds
// the folders for as long as it follows them.
QCoro::Task<> addMediaFoldersThroughPage2(std::shared_ptr<rc::Page2ViewModel> model, QStringList folders)
{
    if (model)
        co_await model->addFolders(folders);
}

} // namespace

int main(int argc, char *argv[])
{
    // The previews' playback backend is read once, before the application
    // object exists.
    rc::selectMediaBackend();
    QApplication application(argc, argv);
    int status = 0;
    {
        rc::ReelcaskApp app(application);
        const bool primary = app.launch();
        app.openUrlsWhenRunning(rc::ReelcaskApp::launchUrlsFrom(QApplication::arguments()));
        if (!primary)
            return QApplication::exec();
        // A logout or shutdown ends the process with SIGTERM: the debounced
        // writes still reach the disk.
        rc::TerminationFlush::shared().installSignalHandlers();
        rc::removeStaleStoreTemporaries();
        // Before any file operation can start: what one cut off last time
        // (a kill, a crash, a power cut) is finished or put back.
        const rc::FileOperationJournal::Recovery recovered = rc::FileOperationJournal::recover();
        rc::installApplicationServices();
        // Before the page models, whose deletion service takes the process's
        // services as they are when it is made.
        rc::MediaDeletionAlerts::installForProcess();
        rc::BootstrapScreenSource bootstrap(rc::StartupBootstrapManager::shared());
        // The window routes keys to the real page models; their screens stay
        // placeholders until the page views are built.
        rc::ShellPageServices pages = rc::defaultShellPageServices();
        const rc::ApplicationPageModels models = rc::applicationPageModels();
        pages.models[std::size_t(rc::PageTab::page1)] = models.page1;
        pages.models[std::size_t(rc::PageTab::page2)] = models.page2;
        pages.models[std::size_t(rc::PageTab::page3)] = models.page3;
        // Pages 1 and 2 show their screens over their models as the wiring
        // made them, captured with their types; page 3 keeps its placeholder.
        std::weak_ptr<rc::Page1ViewModel> page1 = models.page1;
        pages.makeScreen = [page1, page2Model = models.page2, page3Model = models.page3,
                            otherPages = pages.makeScreen](
                               rc::PageTab page, rc::KeyboardSectionRoutable &model) -> QWidget * {
            if (page == rc::PageTab::page1)
                if (std::shared_ptr<rc::Page1ViewModel> libraries = page1.lock())
                    return new rc::Page1ContentView(*libraries, rc::Page1ScreenServices::forProcess(*libraries));
            if (page == rc::PageTab::page2 && page2Model)
                return rc::makePage2Screen(*page2Model);
            if (page == rc::PageTab::page3 && page3Model)
                return new rc::Page3ContentView(*page3Model, &rc::MonitoredFoldersManager::shared());
            return otherPages(page, model);
        };
        // The menu's folders take page 2's way in: normalised, followed
        // through the analysis pipeline.
        std::weak_ptr<rc::Page2ViewModel> page2 = models.page2;
        pages.addMediaFolders = [page2](QStringList folders) {
            std::shared_ptr<rc::Page2ViewModel> model = page2.lock();
            return addMediaFoldersThroughPage2(model, folders);
        };
        app.showMainWindow(bootstrap, std::move(pages));
        if (!recovered.line.isEmpty()) {
            auto *notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Reelcask"), recovered.line,
                                           QMessageBox::Ok, app.mainWindow());
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->open();
        }
        exitAfterFirstPaintIfAsked(app);
        status = QApplication::exec();
    }
    // After the single-instance channel has closed, so that the new copy
    // becomes the primary one.
    if (rc::SettingsActions::isRelaunchRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return status;
}

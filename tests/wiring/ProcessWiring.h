#pragma once

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "core/StartupReadiness.h"
#include "mediafolders/MediaFoldersManager.h"
#include "shell/ContentView.h"
#include "shell/ShellFakes.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace rc::test {

// Until `done`, for at most 20 s (the page models' work on a loaded machine).
inline bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 20000);
}

// A file of these bytes, or of `size` bytes, its folders made as needed.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) == bytes.size());
}
inline void writeFile(const QString &path, qint64 size)
{
    writeFile(path, QByteArray(size, 'x'));
}

// The start-up restore as it stands once it is through: the window is up
// and destructive actions are allowed.
class RestoreThrough final : public StartupReadinessView
{
public:
    bool isMainUIReady() const override { return true; }
    bool allowsDestructiveActions() const override { return true; }
};

// The process as a window test makes it, in English: a temporary storage and
// volumes folder, the application's services installed, the page models
// made over the process-wide stores (so one per test program), and, once
// asked, the main window over them, shown and past its start-up screen.
class ProcessWiring
{
public:
    ProcessWiring()
    {
        setLocalizationLanguage(QLocale::English);
        m_volumes.setVolume("/", "Macintosh HD");
        m_volumes.install();
        QDir().mkpath(m_env.storageFolder());
        installApplicationServices();
        models = applicationPageModels();
    }
    // The window and the models go first; then every store's waiting write.
    ~ProcessWiring()
    {
        installStartupReadinessView(nullptr);
        m_window.reset();
        models = {};
        FileDuplicationTracker::shared().waitForUpdates();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWaitFor([] { return GlobalFileUsageManager::shared().backgroundTaskCount() == 0; }, 20000);
        MediaFoldersManager::shared().waitForPendingWrites();
        FolderAnalysisStorageManager::shared().waitForBackgroundWork();
        FCPLibraryStorageManager::shared().waitForWrites();
        FileDuplicationTracker::shared().waitForPendingWrites();
    }
    ProcessWiring(const ProcessWiring &) = delete;
    ProcessWiring &operator=(const ProcessWiring &) = delete;

    QString root() const { return m_env.root(); }
    TestEnvironment &env() { return m_env; }
    // "/" is "Macintosh HD"; a test names its own drives here.
    FakeVolumeInfo &volumes() { return m_volumes; }

    // The main window over the models, 1400 x 900, its pages ready.
    ContentView &showWindow()
    {
        m_window = std::make_unique<ContentView>(m_source, AppPreferences::shared(), applicationShellPages(models));
        m_window->resize(1400, 900);
        m_window->show();
        QTest::qWaitForWindowExposed(m_window.get());
        m_source.setPhase(StartupScreenSource::Phase::ready);
        installStartupReadinessView(&m_restoreThrough);
        return *m_window;
    }
    ContentView *window() const { return m_window.get(); }

    // What the next start finds: the window and the page models go, the
    // stores' waiting writes reach the disk, and new page models are made
    // over what the stores hold (showWindow() shows them).
    void restartPageModels()
    {
        m_window.reset();
        models = {};
        QThreadPool::globalInstance()->waitForDone();
        FCPLibraryStorageManager::shared().waitForWrites();
        models = applicationPageModels();
    }

    ApplicationPageModels models;

private:
    TestEnvironment m_env;
    FakeVolumeInfo m_volumes{m_env.volumesFolder()};
    ManualStartupSource m_source;
    RestoreThrough m_restoreThrough;
    std::unique_ptr<ContentView> m_window;
};

} // namespace rc::test

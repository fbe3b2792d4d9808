// Page 2's list after a registered folder that holds another registered
// folder is removed, through the process's own wiring and the window: the
// folder inside keeps its used subfolder marked used, without a click on it,
// and its unused neighbour sharing the name's start stays unused. One
// process of its own: the page models sit on the process-wide stores.

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/FakeClock.h"
#include "ui/UITextSizeScaling.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationScreens.h"

#include "PageClicks.h"
#include "ProcessWiring.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2UsageMarks.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace rc;

class TestPage2Removal : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;

    Page2ViewModel &page2() { return *m_process->models.page2; }

    // Whether page 2's list draws the row as used; none while it has no row.
    std::optional<bool> drawnUsed(const QString &path)
    {
        auto *screen = qobject_cast<Page2ContentView *>(m_process->window()->content()->pageScreen(PageTab::page2));
        if (!screen)
            return std::nullopt;
        FolderListModel *rows = screen->folderList()->rows();
        const int row = rows->rowOf(path);
        if (row < 0)
            return std::nullopt;
        return rows->item(row).isUsed;
    }

    bool settled()
    {
        MediaFoldersManager &registry = MediaFoldersManager::shared();
        const QList<MediaFolder> folders = registry.folders();
        return std::all_of(folders.cbegin(), folders.cend(), [](const MediaFolder &f) { return f.isFullyLoaded; })
            && registry.backgroundAnalysisFolderIds().isEmpty() && page2().refresh().updatingFolderIds().isEmpty()
            && GlobalFileUsageManager::shared().backgroundTaskCount() == 0
            && page2().usageMarks().cacheVersion() == GlobalFileUsageManager::shared().cacheVersion()
            && !page2().stateSync().isCoalescedStateSyncRunning() && !page2().stateSync().isCoalescedUsageSyncRunning();
    }

private slots:
    void initTestCase() { m_process = std::make_unique<test::ProcessWiring>(); }
    void cleanupTestCase() { m_process.reset(); }

    void theFolderInsideKeepsItsUsedSubfolderWhenTheOneAroundItGoes()
    {
        const QString shoot = m_process->root() + "/Media/Shoot";
        const QString cam = shoot + "/Cam";
        const QString used = cam + "/Day 1";
        const QString neighbour = cam + "/Day 10";
        test::writeFile(used + "/clip.mov", 4096);
        test::writeFile(neighbour + "/spare.mov", 2048);
        test::writeFile(shoot + "/loose.mov", 1024);
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1").originalLink("Day 1", "clip.mov", used + "/clip.mov");
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));

        ContentView &window = m_process->showWindow();
        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({bundle.path()});
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(bundle.path()).has_value(); }));
        QVERIFY(test::waitFor([&] { return !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders(); }));
        window.content()->selectPageIfReady(PageTab::page2);

        // One at a time, as a user adds them: one choice of both is one folder.
        QCoro::waitFor(page2().pipeline().addFolders({cam}));
        QCoro::waitFor(page2().pipeline().addFolders({shoot}));
        MediaFoldersManager &registry = MediaFoldersManager::shared();
        QVERIFY(test::waitFor([&] { return registry.folders().size() == 2 && settled(); }));
        QUuid shootId;
        for (const MediaFolder &folder : registry.folders())
            if (folder.resolvedURL == shoot)
                shootId = folder.id;
        // The inside folder opened with its chevron, as a user opens it.
        auto *screen = qobject_cast<Page2ContentView *>(window.content()->pageScreen(PageTab::page2));
        QVERIFY(screen);
        QVERIFY(test::clickPage2Row(*screen, cam, &FolderRowControls::chevron));
        QVERIFY(test::waitFor([&] { return drawnUsed(used) == std::optional<bool>(true); }));
        QCOMPARE(drawnUsed(neighbour), std::optional<bool>(false));

        AppPreferences::shared().setAskBeforeRemoveMediaFolder(false);
        const qint64 before = GlobalFileUsageManager::shared().cacheVersion();
        page2().removal().removeFolder(shootId);
        // The purge's end is the usage's new version, published to the page.
        QVERIFY(test::waitFor([&] {
            return registry.folders().size() == 1 && GlobalFileUsageManager::shared().cacheVersion() > before
                && settled();
        }));
        test::drainEvents();
        QCOMPARE(drawnUsed(used), std::optional<bool>(true));
        QCOMPARE(drawnUsed(neighbour), std::optional<bool>(false));
        QVERIFY(GlobalFileUsageManager::shared().usedFilePaths().contains(used + "/clip.mov"));
    }
};

QTEST_MAIN(TestPage2Removal)
#include "tst_page2removal.moc"

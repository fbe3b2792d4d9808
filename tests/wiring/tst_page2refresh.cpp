// Page 2's refresh button in the window, through the process's own wiring:
// the refresh forgets the folder's places in the duplicate tracker and
// records what its new scan found without waiting in between, so the
// tracker ends knowing every file of the folder where it now lies (a file
// taken away before the refresh is gone, a new one is there) and the
// sibling folder "Shoot 2" keeps its places. The folder holds more files
// than a step of the tracker's former main-thread batches (a thousand).
// One process of its own: the page models sit on the process-wide stores.

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "shell/ShellFakes.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "ui/UITextSizeScaling.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationServices.h"

#include "ProcessWiring.h"
#include "pages/mediafolders/Page2Refresh.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

constexpr int kCards = 2;
constexpr int kClipsPerCard = 800;

void makeClips(const QString &root, int cards, int clips, qint64 sizeBase)
{
    for (int card = 0; card < cards; ++card) {
        const QString folder = QStringLiteral("%1/Card %2").arg(root).arg(card);
        QDir().mkpath(folder);
        for (int i = 0; i < clips; ++i) {
            QFile file(QStringLiteral("%1/C%2.mov").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.resize(sizeBase + card * 10000 + i); // sparse: sizes of their own, no disk
        }
    }
}

// The tracker's places at or below `folder` ("/"-terminated).
QStringList placesUnder(const QString &folder)
{
    QStringList places;
    const QHash<QString, FileDuplicationInfo> all = FileDuplicationTracker::shared().duplications();
    for (const FileDuplicationInfo &record : all)
        for (const FileLocation &place : record.locations)
            if (place.absolutePath.startsWith(folder))
                places.append(place.absolutePath);
    return places;
}

bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 60000);
}

} // namespace

class TestPage2Refresh : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        m_process->volumes().setVolume(m_process->env().makeVolume("Media"), "Media");
        QCoro::waitFor(FileDuplicationTracker::shared().loadAsync()); // as the start-up does
    }

    void cleanupTestCase() { m_process.reset(); }

    void theRefreshButtonLeavesTheTrackerWithTheFolderAsItIsNow()
    {
        const QString shoot = m_process->env().volumesFolder() + "/Media/Shoot";
        const QString sibling = m_process->env().volumesFolder() + "/Media/Shoot 2";
        makeClips(shoot, kCards, kClipsPerCard, 1000000);
        makeClips(sibling, 1, 5, 2000000);
        const int inShoot = kCards * kClipsPerCard;

        test::ManualStartupSource source;
        auto *window = new ContentView(source, AppPreferences::shared(), applicationShellPages(m_process->models));
        QScopedPointer<ContentView> owner(window);
        window->resize(1400, 900);
        window->show();
        source.setPhase(StartupScreenSource::Phase::ready);
        window->content()->selectPageIfReady(PageTab::page2);
        QCOMPARE(window->content()->selectedPage(), PageTab::page2);

        MediaFoldersManager &registry = MediaFoldersManager::shared();
        for (const QString &path : {shoot, sibling})
            QVERIFY(QCoro::waitFor(registry.addFolder(path)).has_value());
        QVERIFY(waitFor([&] { return placesUnder(shoot + '/').size() == inShoot; }));
        QVERIFY(waitFor([&] { return placesUnder(sibling + '/').size() == 5; }));
        Page2ViewModel &page2 = *m_process->models.page2;
        QVERIFY(waitFor([&] {
            const QList<MediaFolder> folders = registry.folders();
            return folders.size() == 2 && page2.refresh().updatingFolderIds().isEmpty()
                && std::all_of(folders.cbegin(), folders.cend(), [](const MediaFolder &f) { return f.isFullyLoaded; })
                && registry.backgroundAnalysisFolderIds().isEmpty();
        }));

        // The day's changes on disk, then the row's refresh button.
        const QString taken = shoot + "/Card 0/C0000.mov";
        const QString added = shoot + "/Card 1/New.mov";
        QVERIFY(QFile::remove(taken));
        {
            QFile file(added);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.resize(3000000);
        }
        auto *list = window->findChild<FolderListView *>();
        QVERIFY(list);
        auto *rows = static_cast<FolderListModel *>(list->model());
        FolderRowController *controller = list->controller();
        QVERIFY(controller);
        // The row's button takes the click only once the page itself holds
        // the folder as loaded: the registry says so first.
        QPointF button;
        QVERIFY(waitFor([&] {
            const int row = rows->rowOf(shoot);
            if (row < 0)
                return false;
            const QRect cell = list->visualRect(rows->index(row, 0));
            button = controller->controls(rows->item(row), cell, uiFontScaleOf(list)).refresh.center();
            return controller->acceptsClick(rows->item(row), cell, button, uiFontScaleOf(list));
        }));
        QSignalSpy finished(&page2.refresh(), &Page2Refresh::refreshCascadeFinished);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.toPoint());
        QVERIFY(finished.wait(60000));

        // The new scan's record is the last operation of the refresh.
        QVERIFY(waitFor([&] { return placesUnder(shoot + '/').contains(added); }));
        FileDuplicationTracker::shared().waitForUpdates();
        const QStringList places = placesUnder(shoot + '/');
        QCOMPARE(places.size(), inShoot);
        QVERIFY(!places.contains(taken));
        QCOMPARE(placesUnder(sibling + '/').size(), 5);
    }
};

QTEST_MAIN(TestPage2Refresh)
#include "tst_page2refresh.moc"

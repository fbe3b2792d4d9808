// The window's flows the way a click goes, through the process's own wiring:
// page 1's drive search to its result and its stop, the library sort menu,
// a library's removal, and the menu's Manage Media from each page. Only the
// list of mounted drives is the test's own (a folder of fixture libraries);
// the walk, the page models and the screens are the application's. One
// process of its own: the page models sit on the process-wide stores.

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "crossindex/CrossAnalysisService.h"
#include "library/FCPQuickScanService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/views/LibraryListModel.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "platform/FileManagerActions.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/DriveSelectionSheet.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AssignedFilesListContent.h"
#include "pages/management/views/DestinationFolderSection.h"
#include "pages/management/views/DestinationModeTabBar.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "shell/MenuCommands.h"
#include "shell/ShellFakes.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "support/BundleBuilder.h"
#include "ui/LibraryLabels.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ApplicationServices.h"

#include "ProcessWiring.h"
#include "RecordingFileManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 20000);
}

// Answers the next message box with the button of that text once it is
// shown, and keeps what it said.
struct BoxAnswer {
    QString text;
    QString informativeText;
    bool answered = false;
    // Runs once the box shows, before its button is clicked.
    std::function<void()> whenShown;
};

std::shared_ptr<BoxAnswer> answerNextBox(const QString &buttonText, std::function<void()> whenShown = {})
{
    auto answer = std::make_shared<BoxAnswer>();
    answer->whenShown = std::move(whenShown);
    auto *poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, buttonText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() != buttonText)
                continue;
            answer->text = box->text();
            answer->informativeText = box->informativeText();
            answer->answered = true;
            if (answer->whenShown)
                answer->whenShown();
            poll->stop();
            poll->deleteLater();
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    });
    poll->start();
    return answer;
}

QStringList rowsShown(LibrarySelectorView &selector)
{
    QStringList urls;
    const LibraryListModel &rows = selector.listModel();
    for (int i = 0; i < rows.rowCount(); ++i)
        urls.append(rows.rowAt(i).url);
    return urls;
}

} // namespace

class TestWindowFlows : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    QWidget *m_screen = nullptr;

    Page1ContentView &screen() { return *static_cast<Page1ContentView *>(m_screen); }
    LibrarySelectorView &selector() { return *screen().selector(); }
    Page1ViewModel &page1() { return *m_process->models.page1; }

    // A drive folder with the given libraries, each a small bundle.
    QString makeDrive(const QString &name, const QStringList &libraries)
    {
        const QString drive = m_process->root() + u'/' + name;
        for (const QString &library : libraries) {
            test::BundleBuilder bundle(drive + "/Films", library + ".fcpbundle");
            bundle.event("Day 1").original("Day 1", "clip.mov", 4096);
            if (!bundle.ok())
                qWarning() << bundle.error();
        }
        return drive;
    }

    // The page 1 screen as the process makes it; its list of drives is the
    // test's: the drive and an empty one beside it. Only the first is ever
    // chosen, so that the search walks exactly it: a choice of every drive
    // listed would search every drive of the machine.
    void showPage1(const QString &drive)
    {
        Page1ScreenServices services = applicationPage1ScreenServices(page1());
        const QString spare = m_process->root() + "/Spare";
        QVERIFY(QDir().mkpath(spare));
        services.mountedVolumes = [drive, spare] {
            return QList<FCPQuickScanService::VolumeInfo>{{drive, QStringLiteral("Drive"), true, false},
                                                          {spare, QStringLiteral("Spare"), true, false}};
        };
        m_screen = new Page1ContentView(page1(), std::move(services));
        m_screen->resize(1400, 900);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen));
    }

    // Clicks the search button, the drive's row and Start.
    void searchTheDrive()
    {
        QTest::mouseClick(selector().quickScanButton(), Qt::LeftButton);
        auto *sheet = m_screen->window()->findChild<DriveSelectionSheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QTest::mouseClick(sheet->rowButton(0), Qt::LeftButton);
        QVERIFY(sheet->startButton()->isEnabled());
        QVERIFY(sheet->choice().scanArgument().has_value());
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    }

    void removeEveryFolder()
    {
        const QList<MonitoredFolder> folders = MonitoredFoldersManager::shared().folders();
        for (const MonitoredFolder &folder : folders) {
            page1().addFolders().removeMonitoredFolder(folder.id, {});
            MonitoredFoldersManager::shared().removeFolder(folder.id);
        }
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        AppPreferences::shared().setAskBeforeRemoveLibrary(false);
    }

    void cleanup()
    {
        delete m_screen;
        m_screen = nullptr;
        removeEveryFolder();
        AppPreferences::shared().setLibrarySortDirection(LibrarySortDirection::ascending);
        QThreadPool::globalInstance()->waitForDone();
    }

    void cleanupTestCase() { m_process.reset(); }

    // The search lists what it found, once each, says how many it added;
    // the sort menu turns the list round, and a removed library leaves it.
    void aSearchListsItsLibrariesWhichSortAndLeave()
    {
        const QString drive = makeDrive("Drive", {"Alpha", "Alpha 2"});
        const QString alpha = drive + "/Films/Alpha.fcpbundle";
        const QString alpha2 = drive + "/Films/Alpha 2.fcpbundle";
        showPage1(drive);
        const std::shared_ptr<BoxAnswer> outcome = answerNextBox(localized(QStringLiteral("확인")));
        searchTheDrive();
        QVERIFY(waitFor([&] { return outcome->answered; }));
        QCOMPARE(outcome->informativeText, QStringLiteral("2 libraries added"));
        QVERIFY(!page1().quickScan().isQuickScanActive());
        QTRY_COMPARE(rowsShown(selector()), (QStringList{alpha, alpha2}));

        auto *sort = selector().findChild<LibrarySortMenu *>();
        QVERIFY(sort);
        sort->orderAction(LibrarySortDirection::descending)->trigger();
        QCOMPARE(rowsShown(selector()), (QStringList{alpha2, alpha}));
        sort->orderAction(LibrarySortDirection::ascending)->trigger();
        QCOMPARE(rowsShown(selector()), (QStringList{alpha, alpha2}));

        // The remove button of the row sharing the other's prefix.
        selector().rowDelegate()->runAction(alpha2, LibraryRowDelegate::remove);
        QCOMPARE(rowsShown(selector()), QStringList{alpha});
        QCOMPARE(MonitoredFoldersManager::shared().folders().size(), 1);
        QCOMPARE(page1().folderStates().folderFileLists().size(), 1);
    }

    // A double click on a library's row opens its bundle, as the window's
    // list delivers it: press, release, press, double-click, release. The
    // first click selects; a click on the row beside it sharing the name's
    // start right after only selects that one.
    void aDoubleClickOnALibraryRowOpensItsBundle()
    {
        test::RecordingFileManager files;
        platform::FileManagerActions::setSharedForTesting(&files);
        const auto restore = qScopeGuard([] { platform::FileManagerActions::setSharedForTesting(nullptr); });
        const QString drive = makeDrive("Opened", {"Edit", "Edit 2"});
        const QString edit = drive + "/Films/Edit.fcpbundle";
        const QString edit2 = drive + "/Films/Edit 2.fcpbundle";
        showPage1(drive);
        applicationPage1ScreenServices(page1()).addLibrary.addLibraries({edit, edit2});
        QTRY_COMPARE_WITH_TIMEOUT(rowsShown(selector()), (QStringList{edit, edit2}), 20000);
        QVERIFY(waitFor([&] { return !page1().folderStates().isBulkAddingMonitoringFolders(); }));

        QListView *list = selector().listView();
        const QRect row = list->visualRect(selector().listModel().indexOfLibrary(edit));
        QVERIFY(row.isValid());
        // On the row's name, away from its buttons.
        const QPoint name(row.left() + row.width() / 3, row.center().y());
        QWidget *viewport = list->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, name);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, name);
        QTest::mousePress(viewport, Qt::LeftButton, {}, name);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, name);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, name);
        QCOMPARE(files.opened, QStringList{edit});
        QCOMPARE(selector().rowDelegate()->launchBounceToken(edit), 1);
        QCOMPARE(selector().rowDelegate()->launchBounceToken(edit2), 0);
        QTRY_COMPARE(page1().shownLibrary().selectedFileURL(), std::optional<QString>(edit));

        const QRect other = list->visualRect(selector().listModel().indexOfLibrary(edit2));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(other.left() + other.width() / 3, other.center().y()));
        QCOMPARE(files.opened, QStringList{edit});
        QTRY_COMPARE(page1().shownLibrary().selectedFileURL(), std::optional<QString>(edit2));
    }

    void aSearchThatFindsNothingSaysSo()
    {
        const QString drive = makeDrive("Empty", {});
        QVERIFY(QDir().mkpath(drive));
        showPage1(drive);
        const std::shared_ptr<BoxAnswer> outcome = answerNextBox(localized(QStringLiteral("확인")));
        searchTheDrive();
        QVERIFY(waitFor([&] { return outcome->answered; }));
        QCOMPARE(outcome->informativeText,
                 QStringLiteral("No libraries were found. Choose other drives, or add libraries yourself."));
        QVERIFY(selector().showsEmptyState());
    }

    // A library chosen in the add panel goes to the page's add operation,
    // which runs at once, and ends listed with its record stored.
    void anAddedLibraryGoesThroughThePagesAddOperation()
    {
        const QString drive = makeDrive("Picked", {"Cut"});
        const QString cut = drive + "/Films/Cut.fcpbundle";
        showPage1(drive);
        const Page1ScreenServices services = applicationPage1ScreenServices(page1());
        services.addLibrary.addLibraries({cut});
        QVERIFY2(page1().folderStates().isBulkAddingMonitoringFolders(), "the page's add operation runs");
        QTRY_COMPARE_WITH_TIMEOUT(rowsShown(selector()), QStringList{cut}, 20000);
        QVERIFY(waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(cut).has_value(); }));
        QVERIFY(waitFor([&] { return !page1().folderStates().isBulkAddingMonitoringFolders(); }));
    }

    // The stop alert promises that every folder the search added leaves the
    // list. The first stop is answered "Keep Searching"; the next click on
    // stop asks again, and "Stop" takes back what was added meanwhile.
    void aStopTakesBackEveryLibraryTheSearchAdded()
    {
        QStringList names;
        for (int i = 1; i <= 40; ++i)
            names.append(QStringLiteral("Reel %1").arg(i));
        const QString drive = makeDrive("Big", names);
        showPage1(drive);
        MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
        std::shared_ptr<BoxAnswer> keep;
        std::shared_ptr<BoxAnswer> stop;
        QMetaObject::Connection first = connect(&folders, &MonitoredFoldersManager::foldersChanged, this, [&] {
            if (keep || folders.folders().isEmpty())
                return;
            keep = answerNextBox(QStringLiteral("Keep Searching"));
            QTimer::singleShot(0, this, [this] { QTest::mouseClick(selector().stopButton(), Qt::LeftButton); });
        });
        searchTheDrive();
        QVERIFY(waitFor([&] { return keep && keep->answered; }));
        disconnect(first);
        QCOMPARE(keep->informativeText, QStringLiteral("Stop the search in progress?\nEvery folder it added leaves the list."));
        QVERIFY2(page1().quickScan().isQuickScanActive(), "the search goes on after Keep Searching");
        QVERIFY(selector().stopButton()->isVisible());
        stop = answerNextBox(QStringLiteral("Stop"));
        QTest::mouseClick(selector().stopButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return stop->answered; }));
        QVERIFY(!page1().quickScan().isQuickScanActive());
        QVERIFY(waitFor([&] { return !page1().addFolders().addFolderPipelineTask(); }));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(folders.folders().size(), 0);
        QCOMPARE(rowsShown(selector()), QStringList());
        QVERIFY(selector().showsEmptyState());
        QVERIFY(page1().folderStates().prewarmingProgressByFolder().isEmpty());
        QVERIFY(selector().quickScanButton()->isVisible());
    }

    // A drive of many libraries, one of which ("Take 1") was added before
    // the search. A click on stop while the search registers the others is
    // answered with the alert while it still registers; "Stop" then takes
    // back, at once, every library the search added, "Take 10" included,
    // and leaves "Take 1" listed with its record. Nothing that arrives
    // after the stop brings one back.
    void aStopAfterManyLibrariesLeavesTheOnesAddedBefore()
    {
        constexpr int kTakes = 200;
        QStringList names;
        for (int i = 1; i <= kTakes; ++i)
            names.append(QStringLiteral("Take %1").arg(i));
        const QString drive = makeDrive("Takes", names);
        const QString take1 = drive + "/Films/Take 1.fcpbundle";
        showPage1(drive);
        FCPLibraryStorageManager &store = FCPLibraryStorageManager::shared();
        applicationPage1ScreenServices(page1()).addLibrary.addLibraries({take1});
        QVERIFY(waitFor([&] {
            return store.libraryData(take1).has_value() && !page1().folderStates().isBulkAddingMonitoringFolders();
        }));
        MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
        QCOMPARE(folders.folders().size(), 1);
        const QUuid take1Entry = folders.folders().first().id;

        bool answeredWhileRegistering = false;
        qsizetype registeredWhenAnswered = 0;
        std::unique_ptr<QSignalSpy> rowsRemoved, resets;
        std::shared_ptr<BoxAnswer> stop;
        QMetaObject::Connection clickMidway = connect(&folders, &MonitoredFoldersManager::foldersChanged, this, [&] {
            if (stop || folders.folders().size() < 1 + kTakes / 5)
                return;
            stop = answerNextBox(QStringLiteral("Stop"), [&] {
                registeredWhenAnswered = folders.folders().size() - 1;
                answeredWhileRegistering = page1().quickScan().isQuickScanActive() && registeredWhenAnswered < kTakes - 1;
                rowsRemoved = std::make_unique<QSignalSpy>(&selector().listModel(), &QAbstractItemModel::rowsRemoved);
                resets = std::make_unique<QSignalSpy>(&selector().listModel(), &QAbstractItemModel::modelReset);
            });
            QTimer::singleShot(0, this, [this] { QTest::mouseClick(selector().stopButton(), Qt::LeftButton); });
        });
        searchTheDrive();
        QVERIFY(waitFor([&] { return stop && stop->answered; }));
        disconnect(clickMidway);
        QVERIFY2(answeredWhileRegistering, qPrintable(QStringLiteral("the alert came after %1 of %2 registrations")
                                                          .arg(registeredWhenAnswered)
                                                          .arg(kTakes - 1)));
        QVERIFY(waitFor([&] { return !page1().quickScan().isQuickScanActive(); }));

        // Taken back as one change of the list, before anything else runs.
        QCOMPARE(rowsRemoved->size() + resets->size(), 1);
        const auto onlyTake1IsLeft = [&] {
            QCOMPARE(folders.folders().size(), 1);
            QCOMPARE(folders.folders().first().id, take1Entry);
            QCOMPARE(folders.folderLibraries().keys(), QList<QUuid>{take1Entry});
            QCOMPARE(rowsShown(selector()), QStringList{take1});
            QCOMPARE(page1().folderStates().folderFileLists().keys(), QList<QUuid>{take1Entry});
            QVERIFY(page1().folderStates().prewarmingFolderIds().isEmpty());
            QVERIFY(page1().quickScan().quickScanAddedFolderIds().isEmpty());
            QVERIFY(store.libraryData(take1).has_value());
            QVERIFY(!store.libraryData(drive + "/Films/Take 10.fcpbundle").has_value());
        };
        onlyTake1IsLeft();
        QVERIFY(!page1().folderStates().isBulkAddingMonitoringFolders());

        // What was under way at the click (a registration, the sections'
        // searches) ends without bringing a library back or a message.
        QVERIFY(waitFor([&] { return !page1().addFolders().addFolderPipelineTask(); }));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        onlyTake1IsLeft();
        QVERIFY(!page1().quickScan().quickScanMessage());
        QVERIFY(selector().quickScanButton()->isVisible());
    }

    // A drive holding a page-3 destination (of either tab) is one of ours
    // wherever it is mounted; a drive sharing its prefix, a mount inside the
    // destination and other programs' mounts are not.
    void aDestinationsDriveIsOneOfOurVolumes_data()
    {
        QTest::addColumn<bool>("external"); // the tab: between external folders, or from the library
        QTest::addColumn<QString>("mountPoint"); // below the test root
        QTest::addColumn<bool>("ours");
        for (const bool external : {true, false}) {
            const char *tab = external ? "external" : "library";
            QTest::addRow("%s: the destination's drive", tab) << external << "mnt/Shuttle" << true;
            QTest::addRow("%s: the destination itself", tab) << external << "mnt/Shuttle/Out" << true;
            QTest::addRow("%s: a drive sharing its prefix", tab) << external << "mnt/Shuttle 2" << false;
            QTest::addRow("%s: a mount inside it", tab) << external << "mnt/Shuttle/Out/Deeper" << false;
            QTest::addRow("%s: another program's mount", tab) << external << "tmp/.mount_App" << false;
        }
    }
    void aDestinationsDriveIsOneOfOurVolumes()
    {
        QFETCH(bool, external);
        QFETCH(QString, mountPoint);
        QFETCH(bool, ours);
        const QString folder = m_process->root() + "/mnt/Shuttle/Out";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(m_process->root() + "/mnt/Shuttle 2"));
        const QString mount = m_process->root() + "/" + mountPoint;
        QVERIFY(!isProgramVolume(mount)); // nothing of ours lies there yet
        Page3ViewModel &page3 = *m_process->models.page3;
        if (external) {
            QCoro::waitFor(page3.externalAssignment().addExternalDestination(folder));
            QCOMPARE(page3.destinationFolders().externalDestinations().size(), 1);
        } else {
            QCoro::waitFor(page3.assignment().addTransferDestination(folder));
            QCOMPARE(page3.destinationFolders().destinations().size(), 1);
        }
        QCOMPARE(isProgramVolume(mount), ours);
        if (external)
            page3.externalAssignment().removeExternalDestination(page3.destinationFolders().externalDestinations().first().id);
        else
            page3.assignment().removeTransferDestination(page3.destinationFolders().destinations().first().id);
        QVERIFY(!isProgramVolume(mount));
    }

    // The menu's Manage Media opens the window for the library page 1 or
    // page 3 shows; on page 2, which shows media folders, it is off. Page 3's
    // destination tabs are on only while it shows a library with media.
    void manageMediaFromEachPage()
    {
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1").original("Day 1", "clip.mov", 4096);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        const QString library = bundle.path();
        QVERIFY(QCoro::waitFor(page1().enrichment().analyzeLibraryRecord(library)));

        test::ManualStartupSource source;
        auto *window = new ContentView(source, AppPreferences::shared(), applicationShellPages(m_process->models));
        QScopedPointer<ContentView> owner(window);
        window->resize(1400, 900);
        window->show();
        source.setPhase(StartupScreenSource::Phase::ready);
        MenuCommands menus(*window->menuBar(), AppPreferences::shared(), AppMenuCommandBus::shared(), nullptr, {});
        connect(window->content(), &AuthenticatedContentView::pageChanged, &menus, &MenuCommands::followPage);
        menus.followPage(window->content()->selectedPage());
        QAction *manage = menus.action(QStringLiteral("menu_open_media_management"));
        auto *libraries = qobject_cast<Page1ContentView *>(window->content()->pageScreen(PageTab::page1));
        QVERIFY(libraries);

        // Page 2: nothing to act on.
        window->content()->selectPageIfReady(PageTab::page2);
        QCOMPARE(window->content()->selectedPage(), PageTab::page2);
        QVERIFY(!manage->isEnabled());

        // Page 3: the window opens for the library it shows.
        window->content()->selectPageIfReady(PageTab::page3);
        QVERIFY(manage->isEnabled());
        page1().shownLibrary().setSelectedFileURL(std::nullopt);
        page1().shownLibrary().setSelectedLibrary(std::nullopt);
        manage->trigger();
        QVERIFY(!libraries->manageMediaWindow()); // page 3 shows no library yet
        // Its destination tabs are off until it shows a library with media.
        auto *tabBar = window->content()->pageScreen(PageTab::page3)->findChild<page3::DestinationModeTabBar *>();
        QVERIFY(tabBar);
        const QList<QToolButton *> tabs = tabBar->findChildren<QToolButton *>();
        QCOMPARE(tabs.size(), 3);
        for (QToolButton *tab : tabs) {
            QVERIFY(!tab->isEnabled());
            QCOMPARE(tab->toolTip(), QStringLiteral("Select a library first"));
        }
        m_process->models.page3->loadPipeline().setSelectedLibraryURL(library);
        QVERIFY(waitFor([&] { return tabs.first()->isEnabled(); }));
        for (QToolButton *tab : tabs)
            QVERIFY(tab->isEnabled() && tab->toolTip().isEmpty());
        manage->trigger();
        QVERIFY(waitFor([&] { return libraries->manageMediaWindow() != nullptr; }));
        QCOMPARE(page1().shownLibrary().selectedFileURL().value_or(QString()), library);
        libraries->manageMediaWindow()->close();
        QVERIFY(
            waitFor([&] { return !libraries->manageMediaWindow() && !page1().manageMedia().showAutoRelinkSheet(); }));

        // Page 1: for its selected library.
        window->content()->selectPageIfReady(PageTab::page1);
        QVERIFY(manage->isEnabled());
        manage->trigger();
        QVERIFY(waitFor([&] { return libraries->manageMediaWindow() != nullptr; }));
        libraries->manageMediaWindow()->close();
        QVERIFY(waitFor([&] { return !libraries->manageMediaWindow(); }));
    }
    // A destination card of page 3 in the window: its expand button folds
    // the list of assigned files away and back, a file clicked in it and the
    // delete key take it out of the destination, and leaving the page writes
    // the destinations' waiting save at once.
    void aDestinationCardFoldsAndTheDeleteKeyTakesOutItsFiles()
    {
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Cards.fcpbundle");
        bundle.event("Day 1").original("Day 1", "one.mov", 4096).original("Day 1", "two.mov", 4096);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        const QString library = bundle.path();
        QVERIFY(QCoro::waitFor(page1().enrichment().analyzeLibraryRecord(library)));
        const QString target = m_process->root() + "/Backup";
        QVERIFY(QDir().mkpath(target));
        // A clicked file is previewed; the player has no place here.
        AppPreferences::shared().setIsPreviewSectionHidden(true);
        auto showPreview = qScopeGuard([] { AppPreferences::shared().setIsPreviewSectionHidden(false); });

        test::ManualStartupSource source;
        auto *window = new ContentView(source, AppPreferences::shared(), applicationShellPages(m_process->models));
        QScopedPointer<ContentView> owner(window);
        window->resize(1400, 900);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        source.setPhase(StartupScreenSource::Phase::ready);
        window->content()->selectPageIfReady(PageTab::page3);
        Page3ViewModel &page3 = *m_process->models.page3;
        page3.loadPipeline().setSelectedLibraryURL(library);
        QVERIFY(waitFor([&] { return page3.library().flatFiles().size() == 2; }));
        QWidget *screen = window->content()->pageScreen(PageTab::page3);
        auto *tabBar = screen->findChild<page3::DestinationModeTabBar *>();
        QVERIFY(tabBar);
        const QList<QToolButton *> tabs = tabBar->findChildren<QToolButton *>();
        QVERIFY(waitFor([&] { return tabs.size() == 3 && tabs.at(1)->isEnabled(); }));
        QTest::mouseClick(tabs.at(1), Qt::LeftButton); // the transfer mode

        const qint64 writesBefore = page3.destinationFolders().destinationWrites();
        QCoro::waitFor(page3.assignment().addTransferDestination(target));
        QCOMPARE(page3.destinationFolders().destinations().size(), 1);
        const QUuid destination = page3.destinationFolders().destinations().first().id;
        QList<QUuid> ids;
        for (const FCPMediaFile &file : page3.library().flatFiles())
            ids.append(file.id);
        QCoro::waitFor(page3.assignment().assignFiles(ids, destination));
        QVERIFY(waitFor([&] { return page3.destinationFolders().destination(destination)->assignedFiles.size() == 2; }));

        page3::DestinationFolderSection *card = nullptr;
        QVERIFY(waitFor([&] {
            card = screen->findChild<page3::DestinationFolderSection *>();
            return card && card->isVisible();
        }));
        auto *expand = card->findChild<QToolButton *>(QStringLiteral("page3Expand"));
        auto *list = card->findChild<page3::AssignedFilesListContent *>();
        QVERIFY(expand && list);
        QVERIFY(waitFor([&] { return list->isVisible() && list->model()->rowCount() == 2; }));
        QTest::mouseClick(expand, Qt::LeftButton);
        QVERIFY(!page3.destinationFolders().destination(destination)->isExpanded);
        QVERIFY(waitFor([&] { return !list->isVisible(); }));
        QTest::mouseClick(expand, Qt::LeftButton);
        QVERIFY(page3.destinationFolders().destination(destination)->isExpanded);
        QVERIFY(waitFor([&] { return list->isVisible(); }));

        // The delete key with nothing selected leaves the files.
        QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
        QCoreApplication::processEvents();
        QCOMPARE(page3.destinationFolders().destination(destination)->assignedFiles.size(), 2);
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 40, row.center().y()));
        QCOMPARE(page3.selection().selectedAssignedFiles().size(), 1);
        const QUuid clicked = *page3.selection().selectedAssignedFiles().cbegin();
        QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
        QVERIFY(waitFor([&] { return page3.destinationFolders().destination(destination)->assignedFiles.size() == 1; }));
        QVERIFY(page3.destinationFolders().destination(destination)->assignedFiles.first().id != clicked);
        QVERIFY(page3.selection().selectedAssignedFiles().isEmpty());

        // The card's addition waits half a second to be written; leaving
        // the page writes it now.
        window->content()->selectPageIfReady(PageTab::page1);
        QCOMPARE(page3.destinationFolders().destinationWrites(), writesBefore + 1);
        page3.assignment().removeTransferDestination(destination);
    }
};

QTEST_MAIN(TestWindowFlows)
#include "tst_windowflows.moc"

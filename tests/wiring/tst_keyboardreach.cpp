// A keyboard-only user reaches and presses every control of the window,
// through the process's own wiring over a small library: Tab walks each page
// and the manage-media window, each stop shows the focus ring and has a name
// a screen reader reads; the page switcher follows the arrows; the library
// rows' painted actions are a menu of the keyboard's. One process of its
// own: the page models sit on the process-wide stores.

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "platform/FileManagerActions.h"
#include "preview/MediaPlayback.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/DarkAppearance.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/FakeClock.h"
#include "ui/FocusRing.h"
#include "wiring/ApplicationScreens.h"

#include "KeyboardWalk.h"
#include "ProcessWiring.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "RecordingFileManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace rc;

class TestKeyboardReach : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_library;
    test::RecordingFileManager m_files;

    Page1ContentView *page1Screen() const
    {
        return qobject_cast<Page1ContentView *>(m_window->content()->pageScreen(PageTab::page1));
    }

    // The window a row walks: a page of the main window with the library
    // shown, or the manage-media window over it.
    QWidget *showSurface(const QString &surface)
    {
        if (surface == u"manage media") {
            m_window->content()->selectPageIfReady(PageTab::page1);
            emit AppMenuCommandBus::shared().openMediaManagement();
            QWidget *window = nullptr;
            if (!test::waitFor([&] {
                    window = page1Screen()->manageMediaWindow();
                    return window && window->isVisible();
                }))
                return nullptr;
            window->activateWindow();
            return QTest::qWaitForWindowActive(window) ? window : nullptr;
        }
        const PageTab page = surface == u"page 1" ? PageTab::page1 : surface == u"page 2" ? PageTab::page2 : PageTab::page3;
        m_window->content()->selectPageIfReady(page);
        // Page 3 with the library, so that its destination panels show.
        if (page == PageTab::page3)
            m_process->models.page3->loadPipeline().setSelectedLibraryURL(m_library);
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window))
            return nullptr;
        test::drainEvents();
        return m_window;
    }

private slots:
    void initTestCase()
    {
        applyDarkAppearance(*qApp);
        platform::FileManagerActions::setSharedForTesting(&m_files);
        m_process = std::make_unique<test::ProcessWiring>();
        const QString footage = m_process->root() + "/Media/Footage";
        QVERIFY(QDir().mkpath(footage));
        QFile clip(footage + "/clip.mov");
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write(QByteArray(4096, 'x'));
        clip.close();
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1")
            .original("Day 1", "interview.mov", 5000)
            .originalLink("Day 1", "clip.mov", footage + "/clip.mov")
            .renderFile("Day 1", "render.mov", 8192);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        m_library = bundle.path();
        m_window = &m_process->showWindow();
        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_library});
        QVERIFY(test::waitFor([&] { return page1Screen() && page1Screen()->selector()->listModel().rowCount() == 1; }));
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(m_library).has_value(); }));
        page1Screen()->selector()->rowDelegate()->clickRow(m_library);
        QVERIFY(test::waitFor([&] { return page1Screen()->infoView()->library().has_value(); }));
    }

    void cleanupTestCase()
    {
        m_process.reset();
        platform::FileManagerActions::setSharedForTesting(nullptr);
    }

    void cleanup()
    {
        if (page1Screen() && page1Screen()->manageMediaWindow())
            page1Screen()->manageMediaWindow()->close();
        test::drainEvents();
    }

    // Each Tab moves the focus on, the ring shows where it is, and every
    // stop has a name; the controls a user needs are among the stops.
    void tabWalksEverySurfaceShowingWhereItIs_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QStringList>("mustReach"); // accessible names
        QTest::newRow("page 1") << "page 1"
                                << QStringList{"Search Drives", "Add Library", "Libraries", "Library Information",
                                               "Delete Render Files", "Events", "Video", "Original Files",
                                               "Manage Media", "Hide the preview"};
        QTest::newRow("page 2") << "page 2" << QStringList{"Expand All", "Collapse All", "Add Folder"};
        QTest::newRow("page 3") << "page 3" << QStringList{"Libraries", "Media Management"};
        QTest::newRow("manage media") << "manage media"
                                      << QStringList{"Link Status", "Search file names", "Files", "Original 1"};
    }
    void tabWalksEverySurfaceShowingWhereItIs()
    {
        QFETCH(QString, surface);
        QFETCH(QStringList, mustReach);
        QWidget *window = showSurface(surface);
        QVERIFY2(window, qPrintable(surface));
        const test::TabWalk walk = test::walkWithTab(window, mustReach);
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u'\n')));
    }

    // Every button shown has a name and takes the keyboard: a Tab stop of
    // its own, or one of a group whose chosen button is (the arrows choose
    // within it). A picture drawn as a button that takes no click is none.
    void everyShownButtonHasANameAndTheKeyboard_data()
    {
        QTest::addColumn<QString>("surface");
        for (const char *surface : {"page 1", "page 2", "page 3", "manage media"})
            QTest::newRow(surface) << QString::fromLatin1(surface);
    }
    void everyShownButtonHasANameAndTheKeyboard()
    {
        QFETCH(QString, surface);
        QWidget *window = showSurface(surface);
        QVERIFY(window);
        QWidget *root = surface == u"manage media" ? window : m_window->content()->pageScreen(m_window->content()->selectedPage());
        int checked = 0;
        const QStringList faults = test::buttonFaults(root, window, &checked);
        QVERIFY(checked > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Space presses the focused button, as everywhere on the desktop, while
    // the preview that Space plays elsewhere is shown.
    void spacePressesTheFocusedButton()
    {
        QVERIFY(showSurface(QStringLiteral("page 1")));
        QVERIFY(!AppPreferences::shared().isPreviewSectionHidden());
        // A file in the preview, so that the page would take the Space.
        Page1FileSelection &files = m_process->models.page1->fileSelection();
        files.selectMediaFile(m_process->models.page1->shownLibrary().filteredOriginalFiles().first().id, false);
        QVERIFY(files.selectedMediaFile().has_value());
        auto *manage = page1Screen()->findChild<QAbstractButton *>(QStringLiteral("manageMediaButton"));
        QVERIFY(manage);
        manage->setFocus(Qt::TabFocusReason);
        QSignalSpy pressed(manage, &QAbstractButton::clicked);
        QSignalSpy played(&m_process->models.page1->keyboard(), &Page1Keyboard::togglePlaybackChanged);
        // Through the window, where the window's key routing sees it first.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
        QVERIFY(test::waitFor([&] { return pressed.count() == 1; }));
        QCOMPARE(played.count(), 0);
        // The button opened the manage-media window: back to the main one.
        QVERIFY(test::waitFor([&] { return page1Screen()->manageMediaWindow() != nullptr; }));
        page1Screen()->manageMediaWindow()->close();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // With the focus on a list, Space still plays.
        page1Screen()->selector()->listView()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
        QCOMPARE(played.count(), 1);
        QCOMPARE(pressed.count(), 1);
    }

    // The page switcher is one Tab stop whose arrows move through the
    // pages; at either end the arrow goes nowhere.
    void theArrowsMoveThePageSwitcher()
    {
        QVERIFY(showSurface(QStringLiteral("page 1")));
        const auto segment = [&](const char *page) {
            return m_window->findChild<QAbstractButton *>(QStringLiteral("segment_") + QLatin1String(page));
        };
        segment("page1")->setFocus(Qt::TabFocusReason);
        const std::pair<int, PageTab> steps[] = {{Qt::Key_Right, PageTab::page2}, {Qt::Key_Right, PageTab::page3},
                                                 {Qt::Key_Right, PageTab::page3}, {Qt::Key_Left, PageTab::page2},
                                                 {Qt::Key_Left, PageTab::page1}, {Qt::Key_Left, PageTab::page1}};
        for (const auto &[key, page] : steps) {
            // Through the window, whose key routing takes the arrows for the
            // page's lists unless the focus keeps them.
            QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
            test::drainEvents();
            QCOMPARE(m_window->content()->selectedPage(), page);
            QCOMPARE(QApplication::focusWidget(), segment(pageTabText(page).toLatin1().constData()));
        }
    }

    // The row's painted buttons are a menu of the keyboard's: the Menu key
    // or Shift+F10 on the list opens it for the library the keyboard is on,
    // with the buttons' names and an access key each.
    void aLibraryRowsActionsAreTheKeyboardsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void aLibraryRowsActionsAreTheKeyboardsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(showSurface(QStringLiteral("page 1")));
        QListView *list = page1Screen()->selector()->listView();
        list->setFocus(Qt::TabFocusReason);
        m_files.revealed.clear();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu *menu = nullptr;
        QVERIFY(test::waitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }));
        QStringList items;
        for (QAction *action : menu->actions())
            items.append(action->text());
        QCOMPARE(items, (QStringList{"&Refresh Library", "&Show in File Manager", "R&emove Library"}));
        QTest::keyClick(menu, Qt::Key_S);
        QVERIFY(test::waitFor([&] { return !m_files.revealed.isEmpty(); }));
        QCOMPARE(m_files.revealed, QList<QStringList>{{m_library}});
    }
};

int main(int argc, char **argv)
{
    // As the application does: the previews' backend is chosen before the
    // application object exists (a file previewed here may play).
    selectMediaBackend();
    QApplication app(argc, argv);
    TestKeyboardReach test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboardreach.moc"

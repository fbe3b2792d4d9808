// A keyboard-only user in a window that holds work, through the process's
// own wiring: a library with originals, links and a lost link, a second
// library sharing one of the links, a media folder holding their files, page
// 3 with destinations of each kind, and the sheets these lead to. Tab walks
// every such state, each stop showing the focus ring and named, none
// trapping the focus; page 2's folder rows' painted controls are reached and
// pressed from the keyboard through their row menu. One process of its own:
// the page models sit on the process-wide stores.

#include "appservices/AppPreferences.h"
#include "mediafolders/MediaFoldersManager.h"
#include "metadata/MediaMetadataPreloader.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "pages/management/views/EmbedDeletionWarningSheet.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3ConflictResolutionView.h"
#include "pages/management/views/TransferResultSheet.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"
#include "preview/MediaPlayback.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/DarkAppearance.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "ui/OpenPanels.h"
#include "wiring/ApplicationScreens.h"

#include "KeyboardWalk.h"
#include "Page3Steps.h"
#include "ProcessWiring.h"
#include "RecordingFileManager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace rc;

Q_DECLARE_METATYPE(rc::PageTab)
Q_DECLARE_METATYPE(rc::DestinationPanelMode)

namespace {

// The bytes an original of the fixture's libraries holds, so that a copy in
// the media folder is one by its bytes, not only by its name and size.
QByteArray originalBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// The Mac's key symbols, which a Linux desktop never shows: Option,
// Command, Shift, Control.
const QStringList kMacKeyGlyphs{QStringLiteral("⌥"), QStringLiteral("⌘"), QStringLiteral("⇧"), QStringLiteral("⌃")};

} // namespace

class TestKeyboardFilledWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    test::RecordingFileManager m_files;
    QString m_footage; // the media folder
    QString m_trip;
    QString m_cut; // links Trip's clip.mov too

    Page1ContentView *page1Screen() const
    {
        return qobject_cast<Page1ContentView *>(m_window->content()->pageScreen(PageTab::page1));
    }
    MediaFolderListView *folderList() const
    {
        return qobject_cast<Page2ContentView *>(m_window->content()->pageScreen(PageTab::page2))->folderList();
    }
    Page2ViewModel &page2() { return *m_process->models.page2; }
    Page3ViewModel &page3() { return *m_process->models.page3; }
    QWidget *page3Screen() const { return m_window->content()->pageScreen(PageTab::page3); }

    QUuid idOf(const QString &name)
    {
        for (const FCPMediaFile &file : page3().library().flatFiles())
            if (file.name == name)
                return file.id;
        return {};
    }

    bool showPage(PageTab page)
    {
        m_window->content()->selectPageIfReady(page);
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window))
            return false;
        test::drainEvents();
        return m_window->content()->selectedPage() == page;
    }

    // The media folder shown open, once its scan is done.
    // Whether page 2's panel offers its Delete Unused Files.
    bool deleteUnusedOffered() const
    {
        for (QPushButton *button : m_window->findChildren<QPushButton *>())
            if (button->text() == u"Delete Unused Files" && button->isVisible() && button->isEnabled())
                return true;
        return false;
    }

    bool openTheFolder()
    {
        const QUuid folder = page2().registered().folders().first().id;
        if (!test::waitFor([&] {
                return page2().refresh().updatingFolderIds().isEmpty()
                    && page2().restoreProgress().restoringFolderIds().isEmpty()
                    && !page2().restore().isRestoreOrPreloadRunning()
                    && page2().registered().folders().first().isFullyLoaded;
            }))
            return false;
        if (!MediaFoldersManager::shared().expandedFolderIDs().contains(folder))
            page2().expansion().toggleRootFolderExpanded(folder);
        return test::waitFor([&] { return folderList()->listView()->model()->rowCount() > 1; });
    }

    // The folder list's row showing `name` (a root by its shown path's end),
    // made the keyboard's row with the arrows from the top.
    bool stepToRow(const QString &name)
    {
        FolderListView *list = folderList()->listView();
        list->setFocus(Qt::TabFocusReason);
        FolderListModel &rows = *qobject_cast<FolderListModel *>(list->model());
        const auto focusedLabel = [&]() -> QString {
            const std::optional<QString> id = page2().rows().folderListNavigator().focusedId();
            const int row = id ? rows.rowOf(*id) : -1;
            return row >= 0 ? folderList()->controller()->rowLabel(rows.item(row)) : QString();
        };
        // Up to the top, then down to the row.
        for (int i = 0; i < 30 && page2().rows().folderListNavigator().currentIndex().value_or(0) > 0; ++i) {
            QTest::keyClick(list, Qt::Key_Up);
            test::drainEvents();
        }
        for (int i = 0; i < 20 && !focusedLabel().endsWith(name); ++i) {
            QTest::keyClick(list, Qt::Key_Down);
            test::drainEvents();
        }
        if (!focusedLabel().endsWith(name)) {
            QStringList shown;
            for (int i = 0; i < rows.rowCount(); ++i)
                shown << folderList()->controller()->rowLabel(rows.item(i));
            qWarning() << "rows:" << shown << "keyboard on:" << focusedLabel();
            return false;
        }
        return true;
    }

    // The embed queue of the library shown on page 3, once the page has
    // made it: a drop before that is a drop on nothing.
    bool embedQueueReady()
    {
        return test::waitFor([&] {
            const auto &state = page3().embedQueue().libraryEmbedState();
            return state && state->libraryURL == m_trip;
        });
    }

    // Tab once round the open sheet: its stops are its own (the window
    // behind it takes no key while it is open), named and ringed.
    static QStringList sheetFaults(QDialog *sheet, const QStringList &mustReach)
    {
        sheet->activateWindow();
        if (!QTest::qWaitForWindowActive(sheet))
            return {QStringLiteral("the sheet never became the active window")};
        test::drainEvents();
        const test::TabWalk walk = test::walkWithTab(sheet, mustReach);
        QStringList faults = walk.faults;
        for (const QPointer<QWidget> &stop : walk.stops)
            if (stop && stop->window() != sheet)
                faults << QStringLiteral("Tab left the sheet for ") + test::describe(stop);
        return faults;
    }

private slots:
    void initTestCase()
    {
        applyDarkAppearance(*qApp);
        platform::FileManagerActions::setSharedForTesting(&m_files);
        m_process = std::make_unique<test::ProcessWiring>();
        m_footage = m_process->root() + "/Media/Footage";
        test::writeFile(m_footage + "/clip.mov", 4096);
        test::writeFile(m_footage + "/clip 2.mov", 2048);
        test::writeFile(m_footage + "/interview.mov", originalBytes(5000));
        test::writeFile(m_footage + "/Backup/clip.mov", 4096);
        test::writeFile(m_footage + "/Backup/lost.mov", 3000);
        test::BundleBuilder trip(m_process->root() + "/Libraries", "Trip.fcpbundle");
        trip.event("Day 1")
            .original("Day 1", "interview.mov", 5000)
            .original("Day 1", "alpha.mov", 1024)
            .originalLink("Day 1", "clip.mov", m_footage + "/clip.mov")
            .originalLink("Day 1", "clip 2.mov", m_footage + "/clip 2.mov")
            .originalLink("Day 1", "lost.mov", m_footage + "/Old/lost.mov");
        QVERIFY2(trip.ok(), qPrintable(trip.error()));
        m_trip = trip.path();
        test::BundleBuilder cut(m_process->root() + "/Libraries", "Cut.fcpbundle");
        cut.event("Day 1").originalLink("Day 1", "clip.mov", m_footage + "/clip.mov");
        QVERIFY2(cut.ok(), qPrintable(cut.error()));
        m_cut = cut.path();

        m_window = &m_process->showWindow();
        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_trip, m_cut});
        QVERIFY(test::waitFor([&] {
            return FCPLibraryStorageManager::shared().libraryData(m_trip).has_value()
                && FCPLibraryStorageManager::shared().libraryData(m_cut).has_value()
                && !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders();
        }));
        QCoro::waitFor(page2().pipeline().addFolders({m_footage}));
        QVERIFY(test::waitFor([&] {
            const QList<MediaFolder> folders = page2().registered().folders();
            return folders.size() == 1 && folders.first().isScanComplete;
        }));
        QVERIFY(test::waitFor([] { return !MediaMetadataPreloader::shared().isPreloading(); }));
        page1Screen()->selector()->rowDelegate()->clickRow(m_trip);
        QVERIFY(test::waitFor([&] { return page1Screen()->infoView()->library().has_value(); }));
        // Page 2's first appearance restores its folders and rebuilds its
        // rows: the walks start once that is over.
        QSignalSpy restored(&page2().restore(), &Page2Restore::restoreOrPreloadFinished);
        m_window->content()->selectPageIfReady(PageTab::page2);
        QVERIFY(test::waitFor([&] { return !restored.isEmpty() || !page2().restore().isRestoreOrPreloadRunning(); }));
        QVERIFY(test::waitFor([&] { return !page2().restore().isRestoreOrPreloadRunning(); }));
    }

    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_files.revealed.clear();
        test::drainEvents();
    }

    void cleanupTestCase()
    {
        AppPreferences::shared().setPage3DestinationMode(DestinationPanelMode::none);
        m_process.reset();
        platform::FileManagerActions::setSharedForTesting(nullptr);
    }

    // Page 2 with a folder registered and open: Tab reaches the header's
    // buttons, then the folder list, then the panels beside it, each stop
    // named and ringed, and comes round without sticking.
    void pageTwoWithFoldersIsWalkedWithTab()
    {
        QVERIFY(showPage(PageTab::page2));
        QVERIFY(openTheFolder());
        QVERIFY(stepToRow(QStringLiteral("Backup")));
        // The subfolder's analysis in the panel beside, before the walk
        // goes through it.
        QVERIFY(test::waitFor([&] { return page2().selection().selectedFolderURL() == m_footage + "/Backup"; }));
        // Its own analysis, with the duplicate its clip has in the folder
        // above, which lands after the figures: a rebuild of the panel
        // during the walk would send the focus back to its start.
        QVERIFY(test::waitFor([&] {
            const FolderAnalysisResult &shown = page2().selection().analysisResult();
            return page2().selection().isShownResultForSelectedFolder() && shown.duplicateFiles
                && !shown.duplicateFiles->isEmpty();
        }));
        QVERIFY(test::waitFor([&] { return deleteUnusedOffered(); }));
        test::drainEvents();
        const test::TabWalk walk = test::walkWithTab(m_window, {"Expand All", "Collapse All", "Add Folder"});
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u'\n')));
        const auto at = [&](const QString &name) { return walk.names.indexOf(name); };
        const qsizetype list = walk.stops.indexOf(folderList()->listView());
        QVERIFY2(list >= 0, qPrintable(walk.described.join(u", ")));
        // The header's buttons lead into the list they act on.
        QVERIFY(at("Expand All") < at("Collapse All"));
        QVERIFY(at("Collapse All") < list);
    }

    // Down onto the next row selects it at once and analyses it once the
    // row settles. Until then the panel still holds the folder above, whose
    // used files are not the new one's: its Delete Unused Files is off, and
    // on again with the row's own analysis.
    void pageTwoOffersNoDeletionBeforeTheRowSettles()
    {
        QVERIFY(showPage(PageTab::page2));
        QVERIFY(openTheFolder());
        QVERIFY(stepToRow(QStringLiteral("Footage")));
        QVERIFY(test::waitFor([&] {
            return page2().selection().selectedFolderURL() == m_footage
                && page2().selection().isShownResultForSelectedFolder() && deleteUnusedOffered();
        }));
        FolderListView *list = folderList()->listView();
        // Held down: the row is selected, and settles only once the key is
        // let go.
        QTest::keyPress(list, Qt::Key_Down);
        QVERIFY(test::waitFor([&] { return page2().selection().selectedFolderURL() == m_footage + "/Backup"; }));
        QCOMPARE(page2().selection().analysisResult().totalFiles, 5);
        QVERIFY(!deleteUnusedOffered());
        QVERIFY(!page2().deletion().canDeleteUnusedFiles());
        QTest::keyRelease(list, Qt::Key_Down);
        QVERIFY(test::waitFor([&] {
            return page2().selection().isShownResultForSelectedFolder() && deleteUnusedOffered();
        }));
        QCOMPARE(page2().selection().analysisResult().totalFiles, 2);
    }

    // A folder added from the keyboard (Tab to the add button, Space, the
    // path typed, Return) gives the keyboard back to the window: it is
    // active again, its focus shows, and the next Tab goes on from there.
    void addingAFolderFromTheKeyboardKeepsTheFocus()
    {
        QVERIFY(showPage(PageTab::page2));
        QToolButton *add = folderList()->addButton();
        for (int i = 0; i < 80 && QApplication::focusWidget() != add; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), add);
        const QString extra = m_process->root() + "/Media/Extra";
        test::writeFile(extra + "/x.mov", 1000);
        const qsizetype before = page2().registered().folders().size();
        QTest::keyClick(add, Qt::Key_Space);
        MediaFolderPanel *panel = nullptr;
        QVERIFY(test::waitFor([&] { return (panel = test::visibleWidget<MediaFolderPanel>()) != nullptr; }));
        auto *edit = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        QApplication::setActiveWindow(panel);
        edit->setFocus();
        QVERIFY(test::waitFor([&] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, extra);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(test::waitFor([&] { return page2().registered().folders().size() == before + 1; }));
        QVERIFY(test::waitFor([&] { return !test::visibleWidget<MediaFolderPanel>(); }));
        // The window under the panel is active again, with a focus of its
        // own that the ring shows, and Tab goes on from it.
        QVERIFY(test::waitFor([&] { return QApplication::activeWindow() == m_window; }));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == m_window && focus->isVisible(), qPrintable(test::describe(focus)));
        QTest::keyClick(focus, Qt::Key_Tab);
        test::drainEvents();
        QWidget *next = QApplication::focusWidget();
        QVERIFY2(next && next != focus && next->isVisible() && FocusRing::instance()->ringedWidget() == next,
                 qPrintable(test::describe(next)));
        // The folder goes again: the rows after depend on one folder.
        for (const MediaFolder &folder : page2().registered().folders())
            if (folder.resolvedURL == extra)
                page2().removal().removeFolder(folder.id);
        QVERIFY(test::waitFor([&] { return page2().registered().folders().size() == before; }));
    }

    // Each row's painted controls, as its menu: the Menu key or Shift+F10 on
    // the row the keyboard is on opens it under the row's name, with the
    // controls the row paints; the keyboard's choice does what the click
    // does.
    void folderRowsOfferTheirControlsToTheKeyboard_data()
    {
        QTest::addColumn<QString>("row"); // the end of its shown name
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("revealed"); // under the media folder; empty: none
        QTest::newRow("root: collapse") << "Footage" << int(Qt::Key_Menu)
                                        << QStringList{"Collapse", "Refresh", "Remove Folder"} << "Collapse" << "";
        QTest::newRow("root: refresh, by Shift+F10")
            << "Footage" << int(Qt::Key_F10) << QStringList{"Collapse", "Refresh", "Remove Folder"} << "Refresh"
            << "";
        QTest::newRow("subfolder: expand") << "Backup" << int(Qt::Key_Menu)
                                           << QStringList{"Expand", "Show in File Manager"} << "Expand" << "";
        QTest::newRow("subfolder: show") << "Backup" << int(Qt::Key_Menu)
                                         << QStringList{"Expand", "Show in File Manager"} << "Show in File Manager"
                                         << "/Backup";
        QTest::newRow("file: show") << "clip 2.mov" << int(Qt::Key_F10) << QStringList{"Show in File Manager"}
                                    << "Show in File Manager" << "/clip 2.mov";
    }
    void folderRowsOfferTheirControlsToTheKeyboard()
    {
        QFETCH(QString, row);
        QFETCH(int, key);
        QFETCH(QStringList, items);
        QFETCH(QString, press);
        QFETCH(QString, revealed);
        QVERIFY(showPage(PageTab::page2));
        const QUuid folder = page2().registered().folders().first().id;
        MediaFoldersManager &registry = MediaFoldersManager::shared();
        QVERIFY(openTheFolder());
        registry.setSubfolderTreeExpanded(folder, m_footage + "/Backup", false);
        test::drainEvents();
        QVERIFY2(stepToRow(row), qPrintable(row));
        FolderListView *list = folderList()->listView();
        QVERIFY(list->hasFocus());
        QSignalSpy refreshed(&page2().refresh(), &Page2Refresh::refreshCascadeFinished);
        QMenu *menu = test::rowMenuAfter(list, key, key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(menu);
        QVERIFY(menu->accessibleName().endsWith(row));
        QCOMPARE(test::menuItems(*menu), items);
        QVERIFY2(test::pressMenuItem(*menu, press), qPrintable(press));
        QVERIFY(test::waitFor([] { return !QApplication::activePopupWidget(); }));
        test::drainEvents();
        if (press == u"Collapse")
            QVERIFY(test::waitFor([&] { return !registry.expandedFolderIDs().contains(folder); }));
        if (press == u"Expand")
            QVERIFY(test::waitFor([&] { return registry.expandedSubfolderPaths().contains(m_footage + "/Backup"); }));
        // The rescan ends before the next row walks the folder.
        if (press == u"Refresh")
            QVERIFY(test::waitFor([&] { return !refreshed.isEmpty(); }));
        if (revealed.isEmpty())
            QVERIFY(m_files.revealed.isEmpty());
        else
            QCOMPARE(m_files.revealed, QList<QStringList>{{m_footage + revealed}});
    }

    // Remove Folder from the menu asks first; the question is walked with
    // Tab (its buttons and its box, named, the focus staying in it) and
    // Escape leaves the folder registered.
    void removingAFolderFromTheKeyboardAsksFirst()
    {
        QVERIFY(showPage(PageTab::page2));
        AppPreferences::shared().setAskBeforeRemoveMediaFolder(true);
        QVERIFY(stepToRow(QStringLiteral("Footage")));
        QMenu *menu = test::rowMenuAfter(folderList()->listView());
        QVERIFY(menu);
        QStringList faults;
        bool asked = false;
        // The question runs its own loop: it is walked from inside it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            asked = true;
            faults = sheetFaults(box, {"Remove", "Cancel"});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        poll.start(10);
        QVERIFY(test::pressMenuItem(*menu, QStringLiteral("Remove Folder")));
        QVERIFY(test::waitFor([&] { return asked && !QApplication::activeModalWidget(); }));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(page2().registered().folders().size(), 1);
    }

    // The folder chosen from the keyboard shows its analysis; its Delete
    // Unused Files is reached with Tab and pressed with Space, and the sheet
    // it opens is walked with Tab (both buttons and the list, named, the
    // focus kept in it); Escape leaves every file where it was.
    void pageTwoDeletionSheetIsReachedAndWalkedWithTab()
    {
        QVERIFY(showPage(PageTab::page2));
        QVERIFY(openTheFolder());
        QVERIFY(stepToRow(QStringLiteral("Footage")));
        QVERIFY(test::waitFor([&] { return page2().selection().selectedFolderURL() == m_footage; }));
        QPushButton *remove = nullptr;
        QVERIFY(test::waitFor([&] {
            for (QPushButton *button : m_window->findChildren<QPushButton *>())
                if (button->text() == u"Delete Unused Files" && button->isVisible() && button->isEnabled())
                    remove = button;
            return remove != nullptr;
        }));
        for (int i = 0; i < 80 && QApplication::focusWidget() != remove; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), remove);
        QTest::keyClick(remove, Qt::Key_Space);
        UnusedFilesDeleteSheet *sheet = nullptr;
        QVERIFY(test::waitFor([&] { return (sheet = test::visibleWidget<UnusedFilesDeleteSheet>()) != nullptr; }));
        const QStringList faults =
            sheetFaults(sheet, {sheet->confirmButton()->text(), sheet->cancelButton()->text()});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(test::waitFor([&] { return !page2().deletion().unusedDeletionRequest(); }));
        QVERIFY(QFile::exists(m_footage + "/Backup/lost.mov"));
        QVERIFY(QFile::exists(m_footage + "/interview.mov"));
    }

    // Page 3 with each destination panel shown and holding work: its
    // controls are all reached with Tab, named and ringed.
    void pageThreePanelsAreWalkedWithTab_data()
    {
        QTest::addColumn<DestinationPanelMode>("mode");
        QTest::addColumn<QStringList>("mustReach");
        QTest::newRow("embed queue") << DestinationPanelMode::libraryEmbed
                                     << QStringList{"Copy into the library", "Move into the library", "Collapse",
                                                    "Embed", "Embed Queue"};
        QTest::newRow("transfer") << DestinationPanelMode::transfer
                                  << QStringList{"Add a destination folder", "Collapse", "Remove Folder", "Transfer",
                                                 "Show the folder in the file manager", "Assigned Files"};
        QTest::newRow("between drives") << DestinationPanelMode::externalToExternal
                                        << QStringList{"Add a destination folder", "Collapse", "Transfer",
                                                       "Show the folder in the file manager", "Remove Folder",
                                                       "Assigned Files"};
    }
    void pageThreePanelsAreWalkedWithTab()
    {
        QFETCH(DestinationPanelMode, mode);
        QFETCH(QStringList, mustReach);
        QVERIFY(showPage(PageTab::page3));
        if (page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));
        QVERIFY(test::chooseDestinationTab(page3Screen(), mode));
        const QString out = m_process->root() + "/Out";
        QVERIFY(QDir().mkpath(out));
        if (mode == DestinationPanelMode::libraryEmbed) {
            QVERIFY(embedQueueReady());
            QCoro::waitFor(page3().embedQueue().checkEmbedDrop({idOf("clip 2.mov")}));
            QVERIFY(test::waitFor([&] {
                const auto &state = page3().embedQueue().libraryEmbedState();
                return state && state->queue.size() == 1;
            }));
        } else if (mode == DestinationPanelMode::transfer) {
            if (page3().destinationFolders().destinations().isEmpty())
                QCoro::waitFor(page3().assignment().addTransferDestination(out));
            QVERIFY(test::waitFor([&] { return !page3().destinationFolders().destinations().isEmpty(); }));
            QCoro::waitFor(page3().assignment().assignFiles({idOf("alpha.mov")},
                                                            page3().destinationFolders().destinations().first().id));
        } else {
            if (page3().destinationFolders().externalDestinations().isEmpty())
                QCoro::waitFor(page3().externalAssignment().addExternalDestination(out));
            QVERIFY(test::waitFor([&] { return !page3().destinationFolders().externalDestinations().isEmpty(); }));
            const QUuid destination = page3().destinationFolders().externalDestinations().first().id;
            QCoro::waitFor(page3().externalAssignment().assignExternalItems({idOf("clip 2.mov")}, destination));
            QVERIFY(test::waitFor([&] {
                return page3().destinationFolders().externalDestination(destination)->assignedItems.size() == 1;
            }));
        }
        test::drainEvents();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        const test::TabWalk walk = test::walkWithTab(m_window, mustReach);
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u'\n')));
        int checked = 0;
        const QStringList buttons = test::buttonFaults(page3Screen(), m_window, &checked);
        QVERIFY(checked > 0);
        QVERIFY2(buttons.isEmpty(), qPrintable(buttons.join(u'\n')));
    }

    // Page 3's painted remove marks, as the row's menu: the embed queue's
    // and a drive-to-drive destination's files leave it from the keyboard.
    void pageThreeRowsOfferTheirMarksToTheKeyboard_data()
    {
        QTest::addColumn<DestinationPanelMode>("mode");
        QTest::newRow("embed queue") << DestinationPanelMode::libraryEmbed;
        QTest::newRow("between drives") << DestinationPanelMode::externalToExternal;
    }
    void pageThreeRowsOfferTheirMarksToTheKeyboard()
    {
        QFETCH(DestinationPanelMode, mode);
        QVERIFY(showPage(PageTab::page3));
        if (page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));
        QVERIFY(test::chooseDestinationTab(page3Screen(), mode));
        const QUuid file = idOf("clip 2.mov");
        QUuid destination;
        const auto held = [&] {
            if (mode == DestinationPanelMode::libraryEmbed) {
                const auto &state = page3().embedQueue().libraryEmbedState();
                return state ? state->queue.size() : 0;
            }
            return page3().destinationFolders().externalDestination(destination)->assignedItems.size();
        };
        QAbstractItemView *list = nullptr;
        if (mode == DestinationPanelMode::libraryEmbed) {
            QVERIFY(embedQueueReady());
            QCoro::waitFor(page3().embedQueue().checkEmbedDrop({file}));
            list = page3Screen()->findChild<QAbstractItemView *>("embedQueueList");
        } else {
            if (page3().destinationFolders().externalDestinations().isEmpty())
                QCoro::waitFor(page3().externalAssignment().addExternalDestination(m_process->root() + "/Out"));
            QVERIFY(test::waitFor([&] { return !page3().destinationFolders().externalDestinations().isEmpty(); }));
            destination = page3().destinationFolders().externalDestinations().first().id;
            QCoro::waitFor(page3().externalAssignment().assignExternalItems({file}, destination));
            list = page3Screen()->findChild<QAbstractItemView *>("externalItems");
        }
        QVERIFY(test::waitFor([&] { return held() == 1; }));
        QVERIFY(list);
        QVERIFY(test::waitFor([&] { return list->isVisible() && list->model()->rowCount() == 1; }));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // Tabbed into, as a keyboard user comes to it.
        QVERIFY(test::waitFor([&] {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_Tab);
            return QApplication::focusWidget() == list;
        }));
        QMenu *menu = test::rowMenuAfter(list);
        QVERIFY(menu);
        QCOMPARE(menu->accessibleName(), QStringLiteral("clip 2.mov"));
        QCOMPARE(test::menuItems(*menu), QStringList{"Remove"});
        QVERIFY(test::pressMenuItem(*menu, QStringLiteral("Remove")));
        QVERIFY(test::waitFor([&] { return held() == 0; }));
    }

    // The sheets page 3 opens, walked with Tab: every control reached and
    // named, the focus kept in the sheet; the conflict sheet's per-row switch
    // is chosen from the keyboard through its row's menu.
    void pageThreeSheetsAreWalkedWithTab()
    {
        QVERIFY(showPage(PageTab::page3));
        if (page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));

        // A transfer onto a file of the same name asks what to do with it.
        QVERIFY(test::chooseDestinationTab(page3Screen(), DestinationPanelMode::transfer));
        const QString clash = m_process->root() + "/Clash";
        test::writeFile(clash + "/alpha.mov", "the one already there");
        for (const auto &old : page3().destinationFolders().destinations())
            page3().assignment().removeTransferDestination(old.id);
        QCoro::waitFor(page3().assignment().addTransferDestination(clash));
        QVERIFY(test::waitFor([&] { return page3().destinationFolders().destinations().size() == 1; }));
        const QUuid transfer = page3().destinationFolders().destinations().first().id;
        QCoro::waitFor(page3().assignment().assignFiles({idOf("alpha.mov")}, transfer));
        QToolButton *start = test::visibleWidget<QToolButton>("page3Start");
        QVERIFY(start);
        QVERIFY(test::waitFor([&] { return start->isEnabled(); }));
        QTest::mouseClick(start, Qt::LeftButton);
        page3::Page3ConflictResolutionView *conflicts = nullptr;
        QVERIFY(test::waitFor([&] {
            return (conflicts = test::visibleWidget<page3::Page3ConflictResolutionView>()) != nullptr;
        }));
        QStringList faults =
            sheetFaults(conflicts, {"Overwrite all", "Skip all", "Name conflicts", "Start transfer", "Cancel"});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        auto *rows = conflicts->findChild<QAbstractItemView *>("conflictList");
        QVERIFY(rows);
        rows->setFocus(Qt::TabFocusReason);
        QMenu *menu = test::rowMenuAfter(rows);
        QVERIFY(menu);
        QCOMPARE(test::menuItems(*menu), (QStringList{"Overwrite", "Skip"}));
        QVERIFY(menu->actions().first()->isChecked());
        QVERIFY(test::pressMenuItem(*menu, QStringLiteral("Skip")));
        QVERIFY(test::waitFor([&] {
            return page3().conflictSheet().conflictRows().first().resolution == ConflictResolution::skip;
        }));
        QTest::keyClick(conflicts, Qt::Key_Escape);
        QVERIFY(test::waitFor([&] { return !page3().conflictSheet().showConflictSheet(); }));
        page3().assignment().removeTransferDestination(transfer);

        // A move between drives of a file another library links asks first.
        QVERIFY(test::chooseDestinationTab(page3Screen(), DestinationPanelMode::externalToExternal));
        page3().externalMoves().setExternalTransferMode(TransferMode::move);
        for (const auto &old : page3().destinationFolders().externalDestinations())
            page3().externalAssignment().removeExternalDestination(old.id);
        const QString archive = m_process->root() + "/Archive";
        QVERIFY(QDir().mkpath(archive));
        QCoro::waitFor(page3().externalAssignment().addExternalDestination(archive));
        QVERIFY(test::waitFor([&] { return page3().destinationFolders().externalDestinations().size() == 1; }));
        const QUuid external = page3().destinationFolders().externalDestinations().first().id;
        QCoro::waitFor(page3().externalAssignment().assignExternalItems({idOf("clip.mov")}, external));
        QVERIFY(test::waitFor(
            [&] { return page3().destinationFolders().externalDestination(external)->assignedItems.size() == 1; }));
        QToolButton *move = test::visibleWidget<QToolButton>("externalStart");
        QVERIFY(move);
        QVERIFY(test::waitFor([&] { return move->isEnabled(); }));
        QTest::mouseClick(move, Qt::LeftButton);
        page3::AffectedLibrariesConfirmSheet *confirm = nullptr;
        QVERIFY(test::waitFor([&] {
            return (confirm = test::visibleWidget<page3::AffectedLibrariesConfirmSheet>()) != nullptr;
        }));
        faults = sheetFaults(confirm, {"Proceed", "Cancel"});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QTest::keyClick(confirm, Qt::Key_Escape);
        QVERIFY(test::waitFor([&] { return !page3().externalMoves().affectedLibrariesConfirm(); }));
        QVERIFY(QFile::exists(m_footage + "/clip.mov"));

        // A move only this library sees runs at once and ends on its result.
        page3().externalAssignment().removeExternalDestination(external);
        QCoro::waitFor(page3().externalAssignment().addExternalDestination(archive));
        QVERIFY(test::waitFor([&] { return page3().destinationFolders().externalDestinations().size() == 1; }));
        const QUuid again = page3().destinationFolders().externalDestinations().first().id;
        QCoro::waitFor(page3().externalAssignment().assignExternalItems({idOf("clip 2.mov")}, again));
        QVERIFY(test::waitFor(
            [&] { return page3().destinationFolders().externalDestination(again)->assignedItems.size() == 1; }));
        move = test::visibleWidget<QToolButton>("externalStart");
        QVERIFY(move);
        QVERIFY(test::waitFor([&] { return move->isEnabled(); }));
        QTest::mouseClick(move, Qt::LeftButton);
        page3::TransferResultSheet *result = nullptr;
        QVERIFY(test::waitFor([&] { return (result = test::visibleWidget<page3::TransferResultSheet>()) != nullptr; }));
        faults = sheetFaults(result, {"Close"});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QTest::keyClick(result, Qt::Key_Escape);
        QVERIFY(test::waitFor([&] { return !test::visibleWidget<page3::TransferResultSheet>(); }));
    }

    // Embedding with Move chosen, of a file another library links, warns
    // first; the warning is walked with Tab and Escape leaves the file out
    // of the library, where the other library finds it.
    void embedDeletionWarningIsWalkedWithTab()
    {
        QVERIFY(showPage(PageTab::page3));
        if (page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));
        QVERIFY(test::chooseDestinationTab(page3Screen(), DestinationPanelMode::libraryEmbed));
        QVERIFY(embedQueueReady());
        QCoro::waitFor(page3().embedQueue().checkEmbedDrop({idOf("clip.mov")}));
        QVERIFY(test::waitFor([&] {
            const auto &state = page3().embedQueue().libraryEmbedState();
            return state && state->queue.size() == 1;
        }));
        auto *moveMode = page3Screen()->findChild<QAbstractButton *>("embedModeMoveDelete");
        QVERIFY(moveMode);
        QTest::mouseClick(moveMode, Qt::LeftButton);
        QVERIFY(test::waitFor(
            [&] { return page3().embedQueue().libraryEmbedState()->embedMode == LibraryEmbedMode::moveAndDelete; }));
        auto *run = page3Screen()->findChild<QToolButton *>("embedQueueRun");
        QVERIFY(run);
        QVERIFY(test::waitFor([&] { return run->isVisible() && run->isEnabled(); }));
        QTest::mouseClick(run, Qt::LeftButton);
        page3::EmbedDeletionWarningSheet *warning = nullptr;
        QVERIFY(test::waitFor(
            [&] { return (warning = test::visibleWidget<page3::EmbedDeletionWarningSheet>()) != nullptr; }));
        const QStringList faults = sheetFaults(warning, {"Embed and delete", "Cancel"});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(test::waitFor([&] { return !page3().embedQueue().embedDeletionWarning(); }));
        QVERIFY(QFile::exists(m_footage + "/clip.mov"));
        QVERIFY(QFileInfo(m_trip + "/Day 1/Original Media/clip.mov").isSymLink());
    }

    // What a drag of a file row onto a destination does, from the keyboard:
    // Tab to the media list, the arrows to the file, its menu's "Add to"
    // the destination of the chosen mode.
    void pageThreeFilesAreAssignedFromTheKeyboard_data()
    {
        QTest::addColumn<DestinationPanelMode>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("item"); // the end of the menu item's name
        QTest::newRow("to a transfer folder") << DestinationPanelMode::transfer << "alpha.mov" << "/Keyboard";
        QTest::newRow("to a folder between drives") << DestinationPanelMode::externalToExternal << "clip.mov"
                                                    << "/Keyboard";
        QTest::newRow("to the embed queue") << DestinationPanelMode::libraryEmbed << "clip.mov"
                                            << "the Embed Queue";
    }
    void pageThreeFilesAreAssignedFromTheKeyboard()
    {
        QFETCH(DestinationPanelMode, mode);
        QFETCH(QString, file);
        QFETCH(QString, item);
        QVERIFY(showPage(PageTab::page3));
        if (page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));
        QVERIFY(test::chooseDestinationTab(page3Screen(), mode));
        const QString folder = m_process->root() + "/Keyboard";
        QVERIFY(QDir().mkpath(folder));
        const QUuid id = idOf(file);
        std::function<bool()> assigned;
        if (mode == DestinationPanelMode::transfer) {
            for (const auto &old : page3().destinationFolders().destinations())
                page3().assignment().removeTransferDestination(old.id);
            QCoro::waitFor(page3().assignment().addTransferDestination(folder));
            QVERIFY(test::waitFor([&] { return page3().destinationFolders().destinations().size() == 1; }));
            assigned = [&] { return page3().assignment().transferAssignedIds().contains(id); };
        } else if (mode == DestinationPanelMode::externalToExternal) {
            for (const auto &old : page3().destinationFolders().externalDestinations())
                page3().externalAssignment().removeExternalDestination(old.id);
            QCoro::waitFor(page3().externalAssignment().addExternalDestination(folder));
            QVERIFY(test::waitFor([&] { return page3().destinationFolders().externalDestinations().size() == 1; }));
            assigned = [&] { return page3().assignment().externalAssignedIds().contains(id); };
        } else {
            QVERIFY(embedQueueReady());
            page3().embedQueue().clearEmbedQueue();
            assigned = [&] { return page3().assignment().embedAssignedIds().contains(id); };
        }
        QVERIFY(!assigned());
        auto *list = page3Screen()->findChild<page3::MediaListView *>();
        QVERIFY(list);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        for (int i = 0; i < 80 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        KeyboardListNavigator<QUuid> &arrows = page3().keyboard().mediaNavigator();
        // The page's arrows go through the window, as a key press does.
        for (int i = 0; i < 20 && arrows.currentIndex().value_or(0) > 0; ++i)
            QTest::keyClick(m_window->windowHandle(), Qt::Key_Up);
        for (int i = 0; i < 20 && arrows.focusedId() != id; ++i) {
            QTest::keyClick(m_window->windowHandle(), Qt::Key_Down);
            test::drainEvents();
        }
        QCOMPARE(arrows.focusedId(), std::optional<QUuid>(id));
        QMenu *menu = test::rowMenuAfter(list);
        QVERIFY(menu);
        QCOMPARE(menu->accessibleName(), file);
        QString name;
        for (const QString &candidate : test::menuItems(*menu))
            if (candidate.startsWith(u"Add to ") && candidate.endsWith(item))
                name = candidate;
        QVERIFY2(!name.isEmpty(), qPrintable(test::menuItems(*menu).join(u", ")));
        QVERIFY(test::pressMenuItem(*menu, name));
        QVERIFY(test::waitFor(assigned));
    }

    // The list Tab lands on is the one the arrows step, whichever was
    // clicked before: page 1's libraries, originals and links, page 3's
    // libraries and files. The library shown stays while a file list steps.
    void theListTabLandsOnTakesTheArrows_data()
    {
        QTest::addColumn<PageTab>("page");
        QTest::addColumn<QString>("list"); // its accessible name
        QTest::addColumn<bool>("clicked"); // below its rows, not Tab
        QTest::newRow("page 1: originals") << PageTab::page1 << "Original Files" << false;
        QTest::newRow("page 1: links") << PageTab::page1 << "Linked Files" << false;
        QTest::newRow("page 1: libraries") << PageTab::page1 << "Libraries" << false;
        QTest::newRow("page 3: files") << PageTab::page3 << "Files" << false;
        QTest::newRow("page 3: libraries") << PageTab::page3 << "Libraries" << false;
        QTest::newRow("page 3: files, clicked below them") << PageTab::page3 << "Files" << true;
    }
    void theListTabLandsOnTakesTheArrows()
    {
        QFETCH(PageTab, page);
        QFETCH(QString, list);
        QFETCH(bool, clicked);
        QVERIFY(showPage(page));
        if (page == PageTab::page3 && page3().library().selectedLibraryURL() != m_trip)
            QVERIFY(test::showOnPage3(*m_window, page3(), m_trip));
        Page1Keyboard &one = m_process->models.page1->keyboard();
        Page3Keyboard &three = page3().keyboard();
        const std::map<QString, SettlingNavigator *> byName =
            page == PageTab::page1
                ? std::map<QString, SettlingNavigator *>{{"Original Files", &one.originalMediaNavigator()},
                                                         {"Linked Files", &one.symlinkMediaNavigator()},
                                                         {"Libraries", &one.libraryNavigator()}}
                : std::map<QString, SettlingNavigator *>{{"Files", &three.mediaNavigator()},
                                                         {"Libraries", &three.libraryNavigator()}};
        QWidget *target = nullptr;
        for (QAbstractItemView *view : m_window->content()->pageScreen(page)->findChildren<QAbstractItemView *>())
            if (view->isVisible() && test::accessibleName(view) == list)
                target = view;
        QVERIFY2(target, qPrintable(list));
        // The other list of the page is the one last stepped.
        const auto focusedOf = [&](const QString &name) -> QString {
            SettlingNavigator *navigator = byName.at(name);
            if (auto *byUuid = dynamic_cast<KeyboardListNavigator<QUuid> *>(navigator))
                return byUuid->focusedId() ? byUuid->focusedId()->toString() : QString();
            auto *byUrl = static_cast<KeyboardListNavigator<QString> *>(navigator);
            return byUrl->focusedId().value_or(QString());
        };
        QMap<QString, QString> before;
        for (const auto &[name, navigator] : byName)
            before[name] = focusedOf(name);
        if (clicked) {
            // The other list first, from the keyboard.
            const QString other = list == u"Files" ? QStringLiteral("Libraries") : QStringLiteral("Files");
            for (QAbstractItemView *view : m_window->content()->pageScreen(page)->findChildren<QAbstractItemView *>())
                if (view->isVisible() && test::accessibleName(view) == other)
                    view->setFocus(Qt::TabFocusReason);
            auto *view = static_cast<QAbstractItemView *>(target);
            const QPoint below(8, view->viewport()->height() - 4);
            QVERIFY(!view->indexAt(below).isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
        } else {
            for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), target);
        const QString libraryShown = m_process->models.page1->shownLibrary().selectedFileURL().value_or(QString());
        // A step the list can take: up from its last row (or for the
        // libraries, shown last), down otherwise.
        bool up = list == u"Libraries";
        if (auto *files = dynamic_cast<KeyboardListNavigator<QUuid> *>(byName.at(list)))
            up = files->currentIndex() && *files->currentIndex() == files->items().size() - 1;
        QTest::keyClick(m_window->windowHandle(), up ? Qt::Key_Up : Qt::Key_Down);
        test::drainEvents();
        for (const auto &[name, navigator] : byName) {
            if (name == list)
                QVERIFY2(focusedOf(name) != before[name], qPrintable(name + QStringLiteral(" did not move")));
            else if (list != u"Libraries") // another library empties the file lists, rightly
                QVERIFY2(focusedOf(name) == before[name], qPrintable(name + QStringLiteral(" moved: ") + focusedOf(name)));
        }
        if (list != u"Libraries")
            QCOMPARE(m_process->models.page1->shownLibrary().selectedFileURL().value_or(QString()), libraryShown);
    }

    // Page 2's tooltips name keys as the desktop does (Alt, Ctrl, Shift),
    // never by the Mac's symbols; nor does any other page.
    void tooltipsNameTheKeysAsTheDesktopDoes()
    {
        QVERIFY(showPage(PageTab::page2));
        QStringList faults;
        for (QWidget *widget : m_window->findChildren<QWidget *>())
            for (const QString &glyph : kMacKeyGlyphs)
                if (widget->toolTip().contains(glyph) || widget->accessibleName().contains(glyph))
                    faults << test::describe(widget) + QStringLiteral(": ") + widget->toolTip();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QStringList tips;
        for (QToolButton *button : folderList()->findChildren<QToolButton *>())
            tips << button->toolTip();
        QVERIFY2(tips.contains(QStringLiteral("Expand All - Alt+Right")), qPrintable(tips.join(u", ")));
        QVERIFY2(tips.contains(QStringLiteral("Collapse All - Alt+Left")), qPrintable(tips.join(u", ")));
    }
};

int main(int argc, char **argv)
{
    selectMediaBackend();
    QApplication app(argc, argv);
    TestKeyboardFilledWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboardfilledwindow.moc"

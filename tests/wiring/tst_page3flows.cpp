// Page 3's controls the way a click goes, through the process's own wiring
// and the window: the conflict sheet opens with its rows on Overwrite; an
// external move of a file no other library links starts at once and ends
// titled as it ended, while its neighbour that another library links asks
// first; and the full-screen viewer's arrows step through the list as it is
// shown (the transfer tab lists the originals only), and Escape leaves the
// file on screen selected. One process of its own: the page models sit on
// the process-wide stores.

#include "appservices/AppPreferences.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "pages/management/views/ExternalToExternalPanel.h"
#include "pages/management/views/LibraryListView.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3ConflictResolutionView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/management/views/TransferResultSheet.h"
#include "platform/SymbolicLink.h"
#include "preview/FullScreenMediaView.h"
#include "preview/MediaPlayback.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/FakeClock.h"
#include "ui/FullScreenPanel.h"
#include "wiring/ApplicationScreens.h"

#include "Page3Steps.h"
#include "ProcessWiring.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3Selection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPage3Flows : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    QString m_footage;
    QString m_trip; // links clip.mov and "clip 2.mov", holds alpha.mov and zulu.mov (the links sort between)
    QString m_cut;  // links clip.mov only

    Page3ViewModel &page3() { return *m_process->models.page3; }
    QWidget *screen() const { return m_process->window()->content()->pageScreen(PageTab::page3); }
    page3::MediaListView *mediaList() const { return screen()->findChild<page3::MediaListView *>(); }

    bool showOnPage3(const QString &library)
    {
        return test::showOnPage3(*m_process->window(), page3(), library);
    }

    void chooseTab(DestinationPanelMode mode) { QVERIFY(test::chooseDestinationTab(screen(), mode)); }

    // The shown row of the file, clicked; none when the list does not show it.
    std::optional<int> rowOf(const QString &name) const
    {
        page3::Page3MediaListModel &rows = mediaList()->rows();
        for (int i = 0; i < rows.rowCount(); ++i)
            if (const auto *file = std::get_if<page3::FileRow>(&rows.rowAt(i).value); file && file->fileName == name)
                return i;
        return std::nullopt;
    }
    QStringList shownNames() const
    {
        QStringList names;
        page3::Page3MediaListModel &rows = mediaList()->rows();
        for (int i = 0; i < rows.rowCount(); ++i)
            if (const auto *file = std::get_if<page3::FileRow>(&rows.rowAt(i).value))
                names.append(file->fileName);
        return names;
    }
    bool clickFile(const QString &name)
    {
        if (!test::waitFor([&] { return rowOf(name).has_value(); }))
            return false;
        page3::MediaListView *list = mediaList();
        const QModelIndex index = list->rows().index(*rowOf(name));
        list->scrollTo(index);
        const QRect rect = list->visualRect(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 3, rect.center().y()));
        return test::waitFor([&] { return page3().selection().previewFile() && page3().selection().previewFile()->name == name; });
    }
    QUuid idOf(const QString &name)
    {
        for (const FCPMediaFile &file : page3().library().flatFiles())
            if (file.name == name)
                return file.id;
        return {};
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        m_footage = m_process->root() + "/Media/Footage";
        test::writeFile(m_footage + "/clip.mov", QByteArray(4096, 'c'));
        test::writeFile(m_footage + "/clip 2.mov", QByteArray(2048, 'd'));
        test::BundleBuilder trip(m_process->root() + "/Libraries", "Trip.fcpbundle");
        trip.event("Day 1")
            .originalLink("Day 1", "clip.mov", m_footage + "/clip.mov")
            .originalLink("Day 1", "clip 2.mov", m_footage + "/clip 2.mov")
            .original("Day 1", "alpha.mov", 1024)
            .original("Day 1", "zulu.mov", 512);
        QVERIFY2(trip.ok(), qPrintable(trip.error()));
        m_trip = trip.path();
        test::BundleBuilder cut(m_process->root() + "/Libraries", "Cut.fcpbundle");
        cut.event("Day 1").originalLink("Day 1", "clip.mov", m_footage + "/clip.mov");
        QVERIFY2(cut.ok(), qPrintable(cut.error()));
        m_cut = cut.path();

        m_process->showWindow();
        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_trip, m_cut});
        QVERIFY(test::waitFor([&] {
            return FCPLibraryStorageManager::shared().libraryData(m_trip).has_value()
                && FCPLibraryStorageManager::shared().libraryData(m_cut).has_value()
                && !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders();
        }));
        m_process->window()->content()->selectPageIfReady(PageTab::page3);
        QVERIFY(showOnPage3(m_trip));
    }
    void cleanupTestCase()
    {
        AppPreferences::shared().setPage3DestinationMode(DestinationPanelMode::none);
        m_process.reset();
    }

    // The sheet opens with every conflicting row on Overwrite; cancelling it
    // leaves the destination as it was.
    void theConflictSheetOpensOnOverwrite()
    {
        chooseTab(DestinationPanelMode::transfer);
        const QString out = m_process->root() + "/Out";
        test::writeFile(out + "/alpha.mov", "the one already there");
        QSignalSpy added(&page3().destinationFolders(), &Page3DestinationFolders::destinationsChanged);
        QCoro::waitFor(page3().assignment().addTransferDestination(out));
        QVERIFY(test::waitFor([&] { return !page3().destinationFolders().destinations().isEmpty(); }));
        const QUuid destination = page3().destinationFolders().destinations().first().id;
        QCoro::waitFor(page3().assignment().assignFiles({idOf("alpha.mov"), idOf("zulu.mov")}, destination));

        QToolButton *start = test::visibleWidget<QToolButton>("page3Start");
        QVERIFY(start);
        QVERIFY(test::waitFor([&] { return start->isEnabled(); }));
        QTest::mouseClick(start, Qt::LeftButton);
        page3::Page3ConflictResolutionView *sheet = nullptr;
        QVERIFY(test::waitFor([&] { return (sheet = test::visibleWidget<page3::Page3ConflictResolutionView>()) != nullptr; }));
        QCOMPARE(page3().conflictSheet().conflictRows().size(), 1);
        QCOMPARE(page3().conflictSheet().conflictRows().first().fileName, QStringLiteral("alpha.mov"));
        QCOMPARE(page3().conflictSheet().conflictRows().first().resolution, ConflictResolution::overwrite);
        QCOMPARE(sheet->overwriteCount(), 1);
        QCOMPARE(sheet->skipCount(), 0);
        auto *overwriteSummary = sheet->findChild<QLabel *>("conflictSummaryOverwrite");
        QVERIFY(overwriteSummary && overwriteSummary->isVisibleTo(sheet));
        QCOMPARE(overwriteSummary->text(), QStringLiteral("Overwrite: 1"));
        QVERIFY(sheet->buttonBar()->primaryButton()->isEnabled());

        QTest::mouseClick(sheet->buttonBar()->cancelButton(), Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return !page3().conflictSheet().showConflictSheet(); }));
        QCOMPARE(contentOf(out + "/alpha.mov"), QByteArray("the one already there"));
        QVERIFY(!QFile::exists(out + "/zulu.mov"));
        page3().assignment().removeTransferDestination(destination);
    }

    // A move only the shown library sees starts at once and its result is
    // titled by how it ended; the neighbour another library links asks.
    void anExternalMoveAsksOnlyWhenAnotherLibrarySeesIt()
    {
        chooseTab(DestinationPanelMode::externalToExternal);
        page3().externalMoves().setExternalTransferMode(TransferMode::move);
        const QString archive = m_process->root() + "/Archive";
        QVERIFY(QDir().mkpath(archive));
        QCoro::waitFor(page3().externalAssignment().addExternalDestination(archive));
        QVERIFY(test::waitFor([&] { return !page3().destinationFolders().externalDestinations().isEmpty(); }));
        const QUuid destination = page3().destinationFolders().externalDestinations().first().id;
        QCoro::waitFor(page3().externalAssignment().assignExternalItems({idOf("clip 2.mov")}, destination));
        QVERIFY(test::waitFor([&] {
            return page3().destinationFolders().externalDestination(destination)->assignedItems.size() == 1;
        }));

        bool asked = false;
        const QMetaObject::Connection asking = connect(
            &page3().externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged, this,
            [&] { asked = asked || page3().externalMoves().affectedLibrariesConfirm().has_value(); });
        QSignalSpy finished(&page3().externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        QToolButton *start = test::visibleWidget<QToolButton>("externalStart");
        QVERIFY(start);
        QVERIFY(test::waitFor([&] { return start->isEnabled(); }));
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return !finished.isEmpty(); }));
        disconnect(asking);
        QVERIFY(!asked);
        QVERIFY(QFile::exists(archive + "/clip 2.mov"));
        QVERIFY(!QFile::exists(m_footage + "/clip 2.mov"));
        page3::TransferResultSheet *result = nullptr;
        QVERIFY(test::waitFor([&] { return (result = test::visibleWidget<page3::TransferResultSheet>()) != nullptr; }));
        QCOMPARE(result->findChild<QLabel *>("page3ResultTitle")->text(), QStringLiteral("Move complete"));
        QTest::mouseClick(result->findChild<QPushButton *>("page3ResultClose"), Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return !test::visibleWidget<page3::TransferResultSheet>(); }));

        // clip.mov is Cut's too: its move is confirmed first, and a cancel
        // leaves it where it was.
        QCoro::waitFor(page3().externalAssignment().assignExternalItems({idOf("clip.mov")}, destination));
        QVERIFY(test::waitFor([&] {
            return page3().destinationFolders().externalDestination(destination)->assignedItems.size() == 1;
        }));
        QVERIFY(test::waitFor([&] { return start->isEnabled(); }));
        QTest::mouseClick(start, Qt::LeftButton);
        page3::AffectedLibrariesConfirmSheet *confirm = nullptr;
        QVERIFY(test::waitFor([&] { return (confirm = test::visibleWidget<page3::AffectedLibrariesConfirmSheet>()) != nullptr; }));
        QCOMPARE(confirm->data().affected.size(), 1);
        QCOMPARE(confirm->data().affected.first().libraryURL, m_cut);
        QTest::mouseClick(confirm->buttonBar()->cancelButton(), Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return !page3().externalMoves().affectedLibrariesConfirm(); }));
        QVERIFY(QFile::exists(m_footage + "/clip.mov"));
        QCOMPARE(finished.size(), 1);
        page3().externalAssignment().removeExternalDestination(destination);
    }

    // The transfer tab lists the originals only: the viewer's arrows stay on
    // them, and Escape selects the file it showed last in the list.
    void theFullScreenArrowsFollowTheListAsShown()
    {
        chooseTab(DestinationPanelMode::transfer);
        QStringList shown;
        QVERIFY(test::waitFor([&] {
            shown = shownNames();
            std::sort(shown.begin(), shown.end());
            return shown == QStringList({"alpha.mov", "zulu.mov"});
        }));
        shown = shownNames(); // the list's own order
        QVERIFY(clickFile(shown.first()));
        // Return as the window's key monitor sees it.
        m_process->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_process->window()));
        QTest::keyClick(m_process->window()->windowHandle(), Qt::Key_Return);
        FullScreenMediaView *viewer = nullptr;
        QVERIFY(test::waitFor([&] { return (viewer = test::visibleWidget<FullScreenMediaView>()) != nullptr; }));
        QCOMPARE(viewer->currentFile().name, shown.first());
        QVERIFY(viewer->hasNext());
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(viewer->currentFile().name, shown.last());
        QVERIFY(!viewer->hasNext());
        QTest::keyClick(viewer, Qt::Key_Right); // no link beyond the originals
        QCOMPARE(viewer->currentFile().name, shown.last());
        QTest::keyClick(viewer, Qt::Key_Escape);
        QVERIFY(test::waitFor([] { return !test::visibleWidget<FullScreenPanel>(); }));
        QCOMPARE(page3().selection().selectedFiles(), QSet<QUuid>{idOf(shown.last())});
        QVERIFY(std::get<page3::FileRow>(mediaList()->rows().rowAt(*rowOf(shown.last())).value).isSelected);
    }

    // Last, for it takes the libraries away: the library shown on page 3
    // stays while another library's folder leaves the monitored folders,
    // and leaves the page with its own folder.
    void theShownLibraryLeavesWithItsMonitoredFolder()
    {
        QVERIFY(showOnPage3(m_trip));
        MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
        const auto folderListing = [&](const QString &library) {
            for (const MonitoredFolder &folder : folders.folders())
                if (folders.folderLibraries().value(folder.id).contains(library))
                    return folder.id;
            return QUuid();
        };
        const QUuid trip = folderListing(m_trip);
        const QUuid cut = folderListing(m_cut);
        QVERIFY(!trip.isNull() && !cut.isNull());
        QVERIFY2(trip != cut, "each added library is a monitored folder of its own");

        folders.removeFolder(cut);
        QVERIFY(!folders.isMonitored(m_cut));
        QCoreApplication::processEvents();
        QCOMPARE(page3().library().selectedLibraryURL(), std::optional<QString>(m_trip));
        QVERIFY(!page3().library().flatFiles().isEmpty());

        folders.removeFolder(trip);
        QVERIFY(test::waitFor([&] { return !page3().library().selectedLibraryURL(); }));
        QVERIFY(test::waitFor([&] { return page3().library().flatFiles().isEmpty(); }));
        QVERIFY(!page3().library().storedData());
    }
};

int main(int argc, char **argv)
{
    // As the application does: the previews' backend is chosen before the
    // application object exists.
    selectMediaBackend();
    QApplication app(argc, argv);
    TestPage3Flows test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_page3flows.moc"

// A link's state as the window shows it follows the disk, through the
// process's own wiring and the window: a target moved away and back between
// two selections of the library on page 3, the same across a restart (the
// stored record never wins over the disk), and in the manage-media window's
// link status. The link beside it sharing the name's start keeps its state,
// and page 3's rows change by id (no reset of the list). One process of its
// own: the page models sit on the process-wide stores.

#include "appservices/AppPreferences.h"
#include "core/JsonCoding.h"
#include "managemedia/AutoRelinkView.h"
#include "managemedia/LinkStatusReadOnlyView.h"
#include "managemedia/LinkStatusRowsModel.h"
#include "linkstatus/LinkStatusModel.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/LibraryListView.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/FakeClock.h"
#include "wiring/ApplicationScreens.h"

#include "Page3Steps.h"
#include "ProcessWiring.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace rc;

class TestLinkStates : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    QString m_footage;
    QString m_trip;  // links clip.mov and "clip 2.mov" of the footage
    QString m_other; // another library to select in between

    Page3ViewModel &page3() { return *m_process->models.page3; }
    QWidget *pageScreen(PageTab page) const { return m_process->window()->content()->pageScreen(page); }

    void showWindowWithLibraries()
    {
        ContentView &window = m_process->showWindow();
        Q_UNUSED(window);
        m_process->window()->content()->selectPageIfReady(PageTab::page3);
    }

    bool showOnPage3(const QString &library)
    {
        return test::showOnPage3(*m_process->window(), page3(), library);
    }

    page3::MediaListView *mediaList() const { return pageScreen(PageTab::page3)->findChild<page3::MediaListView *>(); }

    // The drawn row of the file named so: none while the list has none.
    std::optional<page3::FileRow> drawnRow(const QString &name) const
    {
        page3::Page3MediaListModel &rows = mediaList()->rows();
        for (int i = 0; i < rows.rowCount(); ++i)
            if (const auto *file = std::get_if<page3::FileRow>(&rows.rowAt(i).value); file && file->fileName == name)
                return *file;
        return std::nullopt;
    }

    QSet<QString> storedBroken() const
    {
        return FCPLibraryStorageManager::shared().libraryData(m_trip)->brokenSymlinkIds.value_or(QSet<QString>());
    }
    QString idOf(const QString &name) const
    {
        const std::optional<StoredLibraryData> record = FCPLibraryStorageManager::shared().libraryData(m_trip);
        for (const FCPMediaFile &link : record->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            if (link.name == name)
                return json::uuidText(link.id);
        return {};
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        m_footage = m_process->root() + "/Media/Footage";
        test::writeFile(m_footage + "/clip.mov", 4096);
        test::writeFile(m_footage + "/clip 2.mov", 2048);
        test::BundleBuilder trip(m_process->root() + "/Libraries", "Trip.fcpbundle");
        trip.event("Day 1")
            .originalLink("Day 1", "clip.mov", m_footage + "/clip.mov")
            .originalLink("Day 1", "clip 2.mov", m_footage + "/clip 2.mov")
            .original("Day 1", "local.mov", 1024);
        QVERIFY2(trip.ok(), qPrintable(trip.error()));
        m_trip = trip.path();
        test::BundleBuilder other(m_process->root() + "/Libraries", "Other.fcpbundle");
        other.event("Day 1").original("Day 1", "else.mov", 512);
        QVERIFY2(other.ok(), qPrintable(other.error()));
        m_other = other.path();

        showWindowWithLibraries();
        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_trip, m_other});
        QVERIFY(test::waitFor([&] {
            return FCPLibraryStorageManager::shared().libraryData(m_trip).has_value()
                && FCPLibraryStorageManager::shared().libraryData(m_other).has_value()
                && !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders();
        }));
    }
    void cleanupTestCase() { m_process.reset(); }

    // Away and back between two selections: each selection shows the disk,
    // the changed row repaints by id, and the record follows.
    void page3ShowsATargetMovedAwayAndBack()
    {
        QVERIFY(showOnPage3(m_trip));
        QCOMPARE(drawnRow("clip.mov").value().isUnreachable, false);

        QVERIFY(QFile::rename(m_footage + "/clip.mov", m_footage + "/clip.moved"));
        QVERIFY(showOnPage3(m_other));
        // From the load shown on: the disk's word changes the row, by id.
        QSignalSpy reset(&mediaList()->rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(&mediaList()->rows(), &QAbstractItemModel::dataChanged);
        qsizetype resetsAtLoad = -1;
        const QMetaObject::Connection marker =
            connect(&page3().loadPipeline(), &Page3LoadPipeline::loadApplied, this, [&](const QString &library) {
                if (library == m_trip) {
                    resetsAtLoad = reset.size();
                    changed.clear();
                }
            });
        QVERIFY(showOnPage3(m_trip));
        disconnect(marker);
        QVERIFY(resetsAtLoad >= 0);
        QCOMPARE(reset.size(), resetsAtLoad);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(drawnRow("clip.mov").value().isUnreachable, true);
        QCOMPARE(drawnRow("clip 2.mov").value().isUnreachable, false);
        QCOMPARE(storedBroken(), QSet<QString>{idOf("clip.mov")});

        QVERIFY(QFile::rename(m_footage + "/clip.moved", m_footage + "/clip.mov"));
        QVERIFY(showOnPage3(m_other));
        QVERIFY(showOnPage3(m_trip));
        QCOMPARE(drawnRow("clip.mov").value().isUnreachable, false);
        QCOMPARE(drawnRow("clip 2.mov").value().isUnreachable, false);
        QCOMPARE(storedBroken(), QSet<QString>());
    }

    // The record a run wrote while the target was away is what the next
    // start reads; the target came back meanwhile, and the disk wins.
    void aRestartShowsTheDiskNotTheRecord()
    {
        QVERIFY(QFile::rename(m_footage + "/clip 2.mov", m_footage + "/clip 2.moved"));
        QVERIFY(showOnPage3(m_other));
        QVERIFY(showOnPage3(m_trip));
        QCOMPARE(drawnRow("clip 2.mov").value().isUnreachable, true);
        QCOMPARE(storedBroken(), QSet<QString>{idOf("clip 2.mov")});

        QVERIFY(QFile::rename(m_footage + "/clip 2.moved", m_footage + "/clip 2.mov"));
        m_process->restartPageModels();
        QCOMPARE(storedBroken(), QSet<QString>{idOf("clip 2.mov")}); // as the last run left it
        showWindowWithLibraries();
        QVERIFY(showOnPage3(m_trip));
        QCOMPARE(drawnRow("clip 2.mov").value().isUnreachable, false);
        QCOMPARE(drawnRow("clip.mov").value().isUnreachable, false);
        QCOMPARE(storedBroken(), QSet<QString>());
    }

    // The manage-media window's link status counts what the disk has, each
    // time it is opened, and the record follows: whether an opening finds
    // the rows of the last one kept, or makes them again from the page's
    // marks (which lag what the last opening wrote) after an analysis or a
    // folder's removal let the kept ones go.
    void linkStatusCountsWhatTheDiskHas_data()
    {
        QTest::addColumn<bool>("rowsMadeAgain");
        QTest::newRow("the rows kept from the last opening") << false;
        QTest::newRow("the rows made again") << true;
    }
    void linkStatusCountsWhatTheDiskHas()
    {
        QFETCH(bool, rowsMadeAgain);
        m_process->window()->content()->selectPageIfReady(PageTab::page1);
        auto *page = qobject_cast<Page1ContentView *>(pageScreen(PageTab::page1));
        QVERIFY(page);
        // Opens the window on the library and waits until its rows show the
        // disk's count of healthy links, the ones not healthy named.
        const auto showsHealthy = [&](int expected, const QStringList &broken) -> bool {
            if (!page->infoView()->library() || page->infoView()->library()->url != m_trip)
                page->selector()->rowDelegate()->clickRow(m_trip);
            if (!test::waitFor([&] {
                    return page->infoView()->library() && page->infoView()->library()->url == m_trip
                        && page->manageMediaButton()->isEnabled();
                }))
                return false;
            if (rowsMadeAgain)
                m_process->models.page1->manageMedia().clearAutoRelinkCachedLibraryPath();
            QTest::mouseClick(page->manageMediaButton(), Qt::LeftButton);
            if (!test::waitFor([&] { return page->manageMediaWindow() != nullptr; }))
                return false;
            // Closed and gone before the next opening, which makes its own.
            auto closeWindow = qScopeGuard([page] {
                if (page->manageMediaWindow())
                    page->manageMediaWindow()->close();
                test::waitFor([page] { return page->manageMediaWindow() == nullptr; });
            });
            auto *view = page->manageMediaWindow()->findChild<managemedia::AutoRelinkView *>();
            if (!view)
                return false;
            managemedia::LinkStatusRowsModel *rows = view->linkStatusView()->rows();
            int healthy = 0;
            QStringList notHealthy;
            const bool shown = test::waitFor([&] {
                healthy = 0;
                notHealthy.clear();
                for (int i = 0; i < rows->rowCount(); ++i) {
                    if (rows->text(i).state == Tab1DisplayState::healthy)
                        ++healthy;
                    else if (rows->text(i).state != Tab1DisplayState::original)
                        notHealthy.append(rows->entry(i).file.name);
                }
                return rows->rowCount() == 3 && healthy == expected && notHealthy == broken;
            });
            if (!shown)
                qWarning() << "shows" << rows->rowCount() << "rows," << healthy << "healthy, not healthy:" << notHealthy;
            return shown;
        };
        QVERIFY(showsHealthy(2, {}));

        QVERIFY(QFile::rename(m_footage + "/clip.mov", m_footage + "/clip.moved"));
        QVERIFY(showsHealthy(1, {"clip.mov"}));
        QVERIFY(test::waitFor([&] { return storedBroken().contains(idOf("clip.mov")); }));

        // Back: the record still calls it broken, the disk does not.
        QVERIFY(QFile::rename(m_footage + "/clip.moved", m_footage + "/clip.mov"));
        QVERIFY(showsHealthy(2, {}));
        QVERIFY(test::waitFor([&] { return !storedBroken().contains(idOf("clip.mov")); }));
    }
};

QTEST_MAIN(TestLinkStates)
#include "tst_linkstates.moc"

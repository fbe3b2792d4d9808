// What page 2 calls unused, the way a user gets there through the process's
// own wiring: a library folder added on page 1 (by its own name, through a
// link, through a linked parent), whose library links to clips of a media
// folder absolutely, relatively, through a linked folder and by a composed
// name for a decomposed one; the media folder added on page 2 and selected.
// Whichever way the folder was reached, the same clips are used and the same
// two are offered. While a library folder cannot be read, or a library in
// one has no analysis, nothing is offered or deleted and the page says which;
// a library whose drive is away counts by its stored analysis; once all is
// readable again, the right files are offered. One process of its own: the
// page models sit on the process-wide stores.

#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/TestEnvironment.h"

#include "ProcessWiring.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <unistd.h>

using namespace rc;

class TestUnknownUsage : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_clips;
    QString m_movies;
    QString m_library;
    const QStringList m_unused{QStringLiteral("spare.mov"), QStringLiteral("spare 2.mov")};

    Page1ViewModel &page1() { return *m_process->models.page1; }
    Page2ViewModel &page2() { return *m_process->models.page2; }
    Page2ContentView *screen() const
    {
        return qobject_cast<Page2ContentView *>(m_window->content()->pageScreen(PageTab::page2));
    }
    FolderAnalysisResultView *panel() const { return screen()->analysisPanel(); }
    MonitoredFoldersManager &monitored() { return MonitoredFoldersManager::shared(); }

    bool settled()
    {
        return !page2().selection().isAnalyzing() && !page2().restore().isRestoreOrPreloadRunning()
            && !page2().stateSync().isCoalescedStateSyncRunning() && !page2().stateSync().isCoalescedUsageSyncRunning()
            && !page2().restoreProgress().isRestoringFromStorage();
    }

    // Adds a library folder through page 1's add operation and waits for it.
    bool addLibraryFolder(const QString &path)
    {
        QSignalSpy finished(&page1().addFolders(), &Page1AddFolders::addOperationFinished);
        page1().addFolders().startAddMonitoringFolders({path}, false, std::nullopt);
        return test::waitFor([&] { return !finished.isEmpty(); });
    }
    void removeEveryLibraryFolder()
    {
        const QList<MonitoredFolder> folders = monitored().folders();
        for (const MonitoredFolder &folder : folders) {
            page1().addFolders().removeMonitoredFolder(folder.id, monitored().folderLibraries().value(folder.id));
            monitored().removeFolder(folder.id);
        }
    }

    // The media folder shown on the panel with its analysis brought up to
    // date (a click on another row and back, as a user looks again).
    bool showClips()
    {
        m_window->content()->selectPageIfReady(PageTab::page2);
        FolderListModel *rows = screen()->folderList()->rows();
        QListView *list = screen()->folderList()->listView();
        if (!test::waitFor([&] { return settled() && rows->rowOf(m_clips) >= 0; }))
            return false;
        page2().selection().setSelectedFolderURL(std::nullopt);
        const QRect row = list->visualRect(rows->index(rows->rowOf(m_clips)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + row.width() / 3, row.center().y()));
        return test::waitFor([&] {
            return page2().selection().selectedFolderURL() == std::optional(m_clips) && settled()
                && panel()->figureTexts().value(0) == QStringLiteral("total_files=6");
        });
    }
    QString figure(const char *key) const
    {
        for (const QString &text : panel()->figureTexts())
            if (text.startsWith(QLatin1String(key) + u'='))
                return text.mid(qsizetype(qstrlen(key)) + 1);
        return {};
    }
    // What a click on the page's delete button would offer.
    QStringList offered()
    {
        page2().deletion().requestUnusedDeletion();
        QStringList names;
        if (const auto &request = page2().deletion().unusedDeletionRequest())
            for (const MediaFile &file : request->files)
                names.append(file.name);
        page2().deletion().setUnusedDeletionRequest(std::nullopt);
        names.sort();
        return names;
    }
    // The page offers exactly the spare clips (both, unless another
    // library uses the second), counting the others as used.
    void verifyTheRightFilesAreOffered(QStringList spare = {})
    {
        if (spare.isEmpty())
            spare = m_unused;
        spare.sort();
        const QString linked = QString::number(6 - spare.size());
        QVERIFY(test::waitFor([&] { return page2().deletion().unknownUsageReasons().isEmpty(); }));
        QVERIFY(showClips());
        QVERIFY2(test::waitFor([&] { return figure("linked_files") == linked; }), qPrintable(figure("linked_files")));
        QCOMPARE(figure("unused_files"), QString::number(spare.size()));
        QVERIFY(!panel()->unknownUsageNote());
        // Offered once the usage state is complete (its keys built after
        // the change).
        QVERIFY(test::waitFor([&] { return page2().deletion().canDeleteUnusedFiles(); }));
        QCOMPARE(offered(), spare);
        QVERIFY(test::waitFor([&] { return panel()->deleteUnusedButton() && panel()->deleteUnusedButton()->isEnabled(); }));
    }
    // Nothing is offered, the note names `reason`, and a deletion asked of
    // the service anyway deletes nothing.
    void verifyNothingIsOffered(const QString &reason)
    {
        QVERIFY(test::waitFor([&] { return !page2().deletion().unknownUsageReasons().isEmpty(); }));
        QVERIFY(showClips());
        // The note follows what is unknown as it changes (a folder being read,
        // then its library not analysed yet): the one the step makes is waited for.
        QVERIFY2(test::waitFor([&] {
                     return panel()->unknownUsageNote() && panel()->unknownUsageNote()->text().contains(reason);
                 }),
                 qPrintable(panel()->unknownUsageNote() ? panel()->unknownUsageNote()->text() : QString()));
        QCOMPARE(figure("unused_files"), QStringLiteral("—"));
        QVERIFY(!panel()->deleteUnusedButton()->isEnabled());
        QVERIFY(offered().isEmpty());
        for (const QString &name : m_unused)
            QVERIFY(QFile::exists(m_clips + u'/' + name));
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        const QString root = m_process->root();
        m_clips = root + "/Media/Clips";
        const QString decomposed = QStringLiteral("Cafe\u0301.mov");
        for (const QString &name : QStringList{"absolute.mov", "relative.mov", "linked.mov", decomposed} + m_unused)
            test::TestEnvironment::writeFile(m_clips + u'/' + name, 4096);
        QVERIFY(QFile::link(m_clips, root + "/Media/Linked"));
        m_movies = root + "/Movies";
        test::BundleBuilder bundle(m_movies, "Trip.fcpbundle");
        const QString media = bundle.pathOf("Day 1/Original Media");
        bundle.event("Day 1")
            .originalLink("Day 1", "absolute.mov", m_clips + "/absolute.mov")
            .originalLink("Day 1", "relative.mov", QDir(media).relativeFilePath(m_clips + "/relative.mov"))
            .originalLink("Day 1", "linked.mov", root + "/Media/Linked/linked.mov")
            .originalLink("Day 1", QStringLiteral("Caf\u00e9.mov"), m_clips + QStringLiteral("/Caf\u00e9.mov"));
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        m_library = bundle.path();
        QVERIFY(QFile::link(m_movies, root + "/MoviesLink"));
        QVERIFY(QFile::link(root, root + "/RootLink"));

        m_window = &m_process->showWindow();
        QCoro::waitFor(page2().pipeline().addFolders({m_clips}));
        QVERIFY(test::waitFor([&] {
            return page2().registered().folders().size() == 1 && page2().registered().folders().first().isScanComplete;
        }));
    }

    void cleanupTestCase()
    {
        m_window = nullptr;
        m_process.reset();
    }

    // Whichever way the library folder is reached, its library is found once
    // and the same four clips are used.
    void theSameClipsAreUsedWhicheverWayTheFolderIsReached_data()
    {
        QTest::addColumn<QStringList>("added"); // relative to the test's folder, one operation each
        QTest::newRow("the real path") << QStringList{"Movies"};
        QTest::newRow("its own name a link") << QStringList{"MoviesLink"};
        QTest::newRow("a parent through a link") << QStringList{"RootLink/Movies"};
        QTest::newRow("two spellings, one after the other") << QStringList{"Movies", "MoviesLink"};
        QTest::newRow("the bundle through a link after its folder")
            << QStringList{"Movies", "MoviesLink/Trip.fcpbundle"};
    }
    void theSameClipsAreUsedWhicheverWayTheFolderIsReached()
    {
        QFETCH(QStringList, added);
        removeEveryLibraryFolder();
        for (const QString &relative : added)
            QVERIFY(addLibraryFolder(m_process->root() + u'/' + relative));
        QVERIFY(test::waitFor([&] { return !page1().folderStates().isBulkAddingMonitoringFolders(); }));
        QCOMPARE(monitored().folders().size(), 1);
        QStringList listed;
        for (const QStringList &libraries : monitored().folderLibraries())
            listed += libraries;
        QCOMPARE(listed.size(), 1);
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(listed.first()).has_value(); }));
        QCOMPARE(FCPLibraryStorageManager::shared().allLibraryData().size(), 1);
        verifyTheRightFilesAreOffered();
        if (QTest::currentTestFailed())
            return;
    }

    // The flow of unknowns: an unreadable folder, a library whose analysis
    // fails, each shown and refused; back to all known, the right files.
    void nothingIsOfferedWhileALibraryIsUnknown()
    {
        removeEveryLibraryFolder();
        QVERIFY(addLibraryFolder(m_movies));
        verifyTheRightFilesAreOffered();
        if (QTest::currentTestFailed())
            return;

        // A library folder that cannot be listed: closed to its user (or,
        // for the superuser whom permissions do not keep out, no folder).
        const QString broken = m_process->root() + "/Broken";
        const bool superuser = ::geteuid() == 0;
        if (superuser) {
            test::TestEnvironment::writeFile(broken, 16);
        } else {
            QVERIFY(QDir().mkpath(broken));
            QFile::setPermissions(broken, QFileDevice::Permissions());
        }
        QVERIFY(addLibraryFolder(broken));
        QVERIFY(std::any_of(monitored().folders().cbegin(), monitored().folders().cend(),
                            [&](const MonitoredFolder &f) { return f.resolvedURL == broken; }));
        verifyNothingIsOffered(QStringLiteral("“Broken” could not be read"));
        if (QTest::currentTestFailed())
            return;
        for (const MonitoredFolder &folder : monitored().folders())
            if (folder.resolvedURL == broken)
                monitored().removeFolder(folder.id);
        verifyTheRightFilesAreOffered();
        if (QTest::currentTestFailed())
            return;

        // A library whose analysis fails: a bundle that is no folder.
        const QString more = m_process->root() + "/More";
        test::TestEnvironment::writeFile(more + "/Damaged.fcpbundle", 16);
        QVERIFY(addLibraryFolder(more));
        verifyNothingIsOffered(QStringLiteral("“Damaged” has not been analysed"));
        if (QTest::currentTestFailed())
            return;

        // Readable again: the damaged one goes, the folder is listed again.
        QVERIFY(QFile::remove(more + "/Damaged.fcpbundle"));
        for (const MonitoredFolder &folder : monitored().folders())
            if (folder.resolvedURL == more)
                QCoro::waitFor(monitored().scanLibraries(folder.id, true));
        verifyTheRightFilesAreOffered();
    }

    // A library on a drive that goes away counts by its stored analysis: the
    // clip it uses stays used, and no drive's absence makes it unused.
    void aLibraryWhoseDriveIsAwayCountsByItsStoredAnalysis()
    {
        const QString drive = m_process->root() + "/Volumes/Shuttle";
        test::BundleBuilder away(drive + "/Libraries", "Away.fcpbundle");
        away.event("Day 1").originalLink("Day 1", "spare 2.mov", m_clips + "/spare 2.mov");
        QVERIFY2(away.ok(), qPrintable(away.error()));
        QVERIFY(addLibraryFolder(drive + "/Libraries"));
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(away.path()).has_value(); }));
        verifyTheRightFilesAreOffered({QStringLiteral("spare.mov")});
        if (QTest::currentTestFailed())
            return;

        // The drive leaves (its folder goes with it, as an unmounted one).
        QVERIFY(QDir().rename(drive, m_process->root() + "/ShuttleOnTheShelf"));
        monitored().handleVolumeUnmounted(drive);
        QVERIFY(std::any_of(monitored().folders().cbegin(), monitored().folders().cend(),
                            [](const MonitoredFolder &f) { return f.isOffline; }));
        verifyTheRightFilesAreOffered({QStringLiteral("spare.mov")});
    }
};

QTEST_MAIN(TestUnknownUsage)
#include "tst_unknownusage.moc"

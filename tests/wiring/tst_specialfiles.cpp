// A FIFO or a device standing where a media file is expected, selected the
// way a click goes through the process's own wiring: a library's link to one
// on page 1 and page 3, the entry itself in a media folder on page 2, its
// full-screen view. The window keeps answering (the preview, the info panel
// and the metadata readers never open such a file, never on the GUI thread),
// and SIGTERM ends the process. Each case runs in a child process of its own,
// which says "answering" once its event loop has run after the selection;
// a blocked window would never say it, nor end on the signal.

#include "metadata/MediaMetadataPreloader.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/MediaFileListSection.h"
#include "pages/libraries/views/LibraryMediaListModel.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "preview/MediaPlayback.h"
#include "preview/VideoPlayerBox.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/TerminationFlush.h"
#include "support/BundleBuilder.h"
#include "ui/UITextSizeScaling.h"
#include "wiring/ApplicationScreens.h"

#include "PageClicks.h"
#include "ProcessWiring.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/management/Page3Selection.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

using namespace rc;

namespace {

constexpr char kCaseVariable[] = "RC_SPECIAL_FILE_CASE";

// The child: one case, then the event loop until a signal ends it.
class SpecialFileCase
{
public:
    explicit SpecialFileCase(QString which) : m_case(std::move(which)) {}

    bool run()
    {
        TerminationFlush::shared().installSignalHandlers();
        m_process = std::make_unique<test::ProcessWiring>();
        const QString media = m_process->root() + "/Media/Footage";
        QDir().mkpath(media);
        const QString fifo = media + "/fifo.mov";
        const QString fifoImage = media + "/fifo.jpg";
        const QString device = media + "/device.mov";
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0
            || ::mkfifo(QFile::encodeName(fifoImage).constData(), 0600) != 0)
            return fail("mkfifo");
        if (m_case.contains(u"device") && m_case.startsWith(u"page2")
            && ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, ::makedev(1, 5)) != 0)
            return fail("mknod");
        // The library links to the FIFO and to a device (/dev/zero).
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1").originalLink("Day 1", "fifo.mov", fifo).originalLink("Day 1", "zero.mov",
                                                                                   QStringLiteral("/dev/zero"));
        if (!bundle.ok())
            return fail("bundle");
        m_library = bundle.path();
        m_window = &m_process->showWindow();

        if (m_case.startsWith(u"page1") || m_case.startsWith(u"page3")) {
            applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_library});
            if (!test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(m_library).has_value(); }))
                return fail("library");
        }
        const QString linkName = m_case.contains(u"device") ? QStringLiteral("zero.mov") : QStringLiteral("fifo.mov");
        if (m_case.startsWith(u"page1") && !selectOnPage1(linkName))
            return fail("page 1");
        if (m_case.startsWith(u"page3") && !selectOnPage3(linkName))
            return fail("page 3");
        if (m_case.startsWith(u"page2")) {
            const QString entry = m_case.contains(u"device") ? device : m_case.contains(u"image") ? fifoImage : fifo;
            if (!selectOnPage2(media, entry))
                return fail("page 2");
            if (m_case.contains(u"full screen")) {
                auto *box = test::visibleChild<VideoPlayerBox>(page(PageTab::page2));
                if (!box)
                    return fail("player");
                box->requestFullScreen();
            }
        }
        // Said from the event loop: a GUI thread blocked on the file never says it.
        QTimer::singleShot(300, [] {
            std::fputs("answering\n", stdout);
            std::fflush(stdout);
        });
        return true;
    }

private:
    bool fail(const char *what)
    {
        std::fprintf(stdout, "failed: %s\n", what);
        std::fflush(stdout);
        return false;
    }
    QWidget *page(PageTab tab) const { return m_window->content()->pageScreen(tab); }

    bool selectOnPage1(const QString &name)
    {
        m_window->content()->selectPageIfReady(PageTab::page1);
        auto *screen = qobject_cast<Page1ContentView *>(page(PageTab::page1));
        if (!screen || !test::waitFor([&] { return screen->selector()->listModel().rowCount() == 1; }))
            return false;
        screen->selector()->rowDelegate()->clickRow(m_library);
        QUuid id;
        if (!test::waitFor([&] {
                const std::optional<StoredLibraryData> record = FCPLibraryStorageManager::shared().libraryData(m_library);
                for (const FCPMediaFile &file : record ? record->symbolicLinkFiles.value_or(QList<FCPMediaFile>())
                                                       : QList<FCPMediaFile>())
                    if (file.name == name)
                        id = file.id;
                return !id.isNull() && screen->symlinksList()->listModel().indexOf(id).isValid();
            }))
            return false;
        QListView *list = screen->symlinksList()->listView();
        const QModelIndex index = screen->symlinksList()->listModel().indexOf(id);
        list->scrollTo(index);
        const QRect rect = list->visualRect(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 3, rect.center().y()));
        Page1ViewModel &model = *m_process->models.page1;
        return test::waitFor([&] {
            return model.fileSelection().selectedMediaFile() && model.fileSelection().selectedMediaFile()->id == id;
        });
    }

    bool selectOnPage2(const QString &folder, const QString &entry)
    {
        QCoro::waitFor(m_process->models.page2->pipeline().addFolders({folder}));
        m_window->content()->selectPageIfReady(PageTab::page2);
        auto *screen = qobject_cast<Page2ContentView *>(page(PageTab::page2));
        // The page settled with the folder's row: its chevron shows the entry.
        Page2ViewModel &model = *m_process->models.page2;
        return screen && test::waitFor([&] {
                   return !model.selection().isAnalyzing() && !model.restore().isRestoreOrPreloadRunning()
                       && !model.stateSync().isCoalescedStateSyncRunning()
                       && !model.stateSync().isCoalescedUsageSyncRunning()
                       && !model.restoreProgress().isRestoringFromStorage()
                       && screen->folderList()->content() == MediaFolderListView::Content::list
                       && screen->folderList()->rows()->rowOf(folder) >= 0;
               })
            && test::clickPage2File(*screen, model, entry);
    }

    bool selectOnPage3(const QString &name)
    {
        return test::clickPage3File(*m_window, *m_process->models.page3, m_library, name, 2);
    }

    QString m_case;
    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_library;
};

} // namespace

class TestSpecialFiles : public QObject
{
    Q_OBJECT

private slots:
    void theWindowAnswersAndTheSignalEndsIt_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *which : {"page1 fifo", "page1 device", "page2 fifo", "page2 fifo image", "page2 device",
                                  "page2 fifo full screen", "page3 fifo", "page3 device"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void theWindowAnswersAndTheSignalEndsIt()
    {
        QFETCH(QString, which);
        if (which == u"page2 device" && ::geteuid() != 0)
            QSKIP("making a device node needs the superuser");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kCaseVariable), which);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QByteArray said;
        QDeadlineTimer deadline(60000);
        while (!said.contains("answering\n") && !said.contains("failed") && !deadline.hasExpired()
               && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            said += child.readAllStandardOutput();
        }
        const bool answering = said.contains("answering\n");
        if (!answering)
            child.kill();
        QVERIFY2(answering, said.right(400).constData());
        child.terminate(); // SIGTERM
        QVERIFY2(child.waitForFinished(20000), "SIGTERM did not end the process");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    selectMediaBackend();
    QApplication app(argc, argv);
    const QString which = qEnvironmentVariable(kCaseVariable);
    if (!which.isEmpty()) {
        SpecialFileCase child(which);
        if (!child.run())
            return 2;
        return app.exec();
    }
    TestSpecialFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_specialfiles.moc"

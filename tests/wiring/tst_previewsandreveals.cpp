// The previews and the reveal buttons of the window the way a click goes,
// through the process's own wiring over a small library and media folder:
// page 2's and page 3's preview show what the process's metadata cache and
// waveform store hold for the file clicked, and the reveal buttons (page 2's
// rows and cards, the manage-media window's locations) reach the file
// manager installed in the process. One process of its own: the page models
// sit on the process-wide stores.

#include "managemedia/AutoRelinkView.h"
#include "managemedia/LinkStatusReadOnlyView.h"
#include "managemedia/LinkStatusRowsModel.h"
#include "metadata/MediaMetadataPreloader.h"
#include "metadata/WaveformCacheStore.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/management/views/Page3ScreenServices.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/LibraryMatchCard.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "platform/FileManagerActions.h"
#include "preview/AudioWaveformView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/MediaPlayback.h"
#include "preview/VideoPlayerBox.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "support/BundleBuilder.h"
#include "support/media/WaveFileWriter.h"
#include "ui/UITextSizeScaling.h"
#include "wiring/ApplicationScreens.h"

#include "PageClicks.h"
#include "ProcessWiring.h"
#include "RecordingFileManager.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3Selection.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace rc;

namespace {

// A tone of `seconds` at `rate` hertz, one channel.
bool writeTone(const QString &path, int rate, double seconds)
{
    QList<int16_t> samples;
    const int count = int(rate * seconds);
    for (int i = 0; i < count; ++i)
        samples.append(int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / rate)));
    return test::writeWaveFile(path, samples, rate, 1);
}

} // namespace

class TestPreviewsAndReveals : public QObject
{
    Q_OBJECT

    test::RecordingFileManager m_files;
    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_library;
    QString m_footage;
    QString m_known;   // a tone whose record the cache holds before it is shown
    QString m_unknown; // its neighbour sharing the prefix, read when shown
    // What the cache holds for the known tone: not what the file says, so
    // that only a preview reading the process's cache shows it.
    const MediaMetadata m_stored = MediaMetadata::audio(AudioMetadata(
        {.duration = 1, .sampleRate = 44100, .channels = 2, .codec = QStringLiteral("Stored")}));

    QWidget *pageScreen(PageTab page) const { return m_window->content()->pageScreen(page); }
    Page2ContentView *page2Screen() const { return qobject_cast<Page2ContentView *>(pageScreen(PageTab::page2)); }
    Page1ContentView *page1Screen() const { return qobject_cast<Page1ContentView *>(pageScreen(PageTab::page1)); }

    // Page 2 shown with its work settled, its one folder's rows listed.
    Page2ContentView *showPage2()
    {
        m_window->content()->selectPageIfReady(PageTab::page2);
        Page2ContentView *screen = page2Screen();
        Page2ViewModel &model = *m_process->models.page2;
        if (!screen || !test::waitFor([&] {
                return !model.selection().isAnalyzing() && !model.restore().isRestoreOrPreloadRunning()
                    && !model.stateSync().isCoalescedStateSyncRunning() && !model.stateSync().isCoalescedUsageSyncRunning()
                    && !model.restoreProgress().isRestoringFromStorage()
                    && screen->folderList()->content() == MediaFolderListView::Content::list;
            }))
            return nullptr;
        return screen;
    }

    QRect page2Row(Page2ContentView &screen, const QString &path) { return test::page2Row(screen, path); }
    bool clickPage2File(Page2ContentView &screen, const QString &path)
    {
        return test::clickPage2File(screen, *m_process->models.page2, path);
    }
    bool clickPage3File(const QString &name)
    {
        return test::clickPage3File(*m_window, *m_process->models.page3, m_library, name, 2);
    }

private slots:
    void initTestCase()
    {
        platform::FileManagerActions::setSharedForTesting(&m_files);
        m_process = std::make_unique<test::ProcessWiring>();

        // Two tones side by side in a media folder, both linked by a library.
        m_footage = m_process->root() + "/Media/Footage";
        QVERIFY(QDir().mkpath(m_footage));
        m_known = m_footage + "/tone.wav";
        m_unknown = m_footage + "/tone 2.wav";
        QVERIFY(writeTone(m_known, 8000, 1));
        QVERIFY(writeTone(m_unknown, 16000, 2));
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1").originalLink("Day 1", "tone.wav", m_known).originalLink("Day 1", "tone 2.wav", m_unknown);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        m_library = bundle.path();

        m_window = &m_process->showWindow();

        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_library});
        QVERIFY(test::waitFor([&] { return page1Screen() && page1Screen()->selector()->listModel().rowCount() == 1; }));
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(m_library).has_value(); }));
        QVERIFY(test::waitFor([&] { return !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders(); }));
        QCoro::waitFor(m_process->models.page2->pipeline().addFolders({m_footage}));
        QVERIFY(test::waitFor([&] {
            return m_process->models.page2->registered().folders().size() == 1 && m_process->models.page2->registered().folders().first().isScanComplete;
        }));
        QVERIFY(test::waitFor([] { return !MediaMetadataPreloader::shared().isPreloading(); }));
        const QFileInfo known(m_known);
        GlobalFileMetadataCache::shared().storeMetadata(m_known, known.size(), known.lastModified().toUTC(), m_stored);
    }

    void cleanup() { m_files.revealed.clear(); }

    void cleanupTestCase()
    {
        m_process.reset();
        GlobalFileMetadataCache::shared().waitUntilWritten();
        platform::FileManagerActions::setSharedForTesting(nullptr);
    }

    // Each page's screen, as the process makes it, hands its reveal and open
    // to the file manager installed at the time of the call.
    void eachScreensFileActionsReachTheInstalledFileManager_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("page 1") << 1;
        QTest::newRow("page 2") << 2;
        QTest::newRow("page 3") << 3;
    }
    void eachScreensFileActionsReachTheInstalledFileManager()
    {
        QFETCH(int, page);
        test::RecordingFileManager later;
        platform::FileManagerActions::setSharedForTesting(&later);
        const QString library = QStringLiteral("/x/Lib.fcpbundle");
        const QString sibling = QStringLiteral("/x/Lib 2.fcpbundle");
        if (page == 1) {
            const FileManagerRequests files = applicationPage1ScreenServices(*m_process->models.page1).files;
            files.reveal(library);
            files.open(sibling);
        } else if (page == 3) {
            const FileManagerRequests files = applicationPage3ScreenServices().files;
            files.reveal(library);
            files.open(sibling);
        } else {
            applicationPage2ScreenServices().reveal({library, sibling});
        }
        platform::FileManagerActions::setSharedForTesting(&m_files);
        if (page == 2) {
            QCOMPARE(later.revealed, QList<QStringList>{(QStringList{library, sibling})});
            QVERIFY(later.opened.isEmpty());
        } else {
            QCOMPARE(later.revealed, QList<QStringList>{QStringList{library}});
            QCOMPARE(later.opened, QStringList{sibling});
        }
        QVERIFY(m_files.revealed.isEmpty());
    }

    // Page 2's reveal buttons: a file row's shows the file, the card of the
    // library that uses it shows the library.
    void page2RevealButtonsReachTheFileManager_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("a file row") << "row";
        QTest::newRow("the card of its library") << "card";
    }
    void page2RevealButtonsReachTheFileManager()
    {
        QFETCH(QString, button);
        Page2ContentView *screen = showPage2();
        QVERIFY(screen);
        QListView *list = screen->folderList()->listView();
        if (button == u"row") {
            const QRect row = page2Row(*screen, m_unknown);
            QVERIFY(!row.isNull());
            FolderListModel *rows = screen->folderList()->rows();
            const FolderRowControls controls = screen->folderList()->controller()->controls(
                rows->item(rows->rowOf(m_unknown)), row, uiFontScaleOf(list));
            QVERIFY(!controls.reveal.isNull());
            QVERIFY(test::waitFor([&] {
                return screen->folderList()->controller()->acceptsClick(rows->item(rows->rowOf(m_unknown)), row,
                                                                      controls.reveal.center(), uiFontScaleOf(list));
            }));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, controls.reveal.center().toPoint());
            QCOMPARE(m_files.revealed, QList<QStringList>{QStringList{m_unknown}});
            return;
        }
        QVERIFY(clickPage2File(*screen, m_unknown));
        FolderAnalysisResultView *panel = screen->analysisPanel();
        QVERIFY(test::waitFor([&] { return panel->cards().size() == 1 && panel->cards().first()->isVisible(); }));
        LibraryMatchCard *card = panel->cards().first();
        QToolButton *reveal = nullptr;
        for (QToolButton *candidate : card->findChildren<QToolButton *>())
            if (candidate != card->chevron())
                reveal = candidate;
        QVERIFY(reveal);
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(m_files.revealed, QList<QStringList>{QStringList{m_library}});
    }

    // The manage-media window opened from page 1: a link's reveal button in
    // its link status shows the link's target (the second of two tones
    // sharing a prefix).
    void manageMediaRevealsALinksTarget()
    {
        m_window->content()->selectPageIfReady(PageTab::page1);
        Page1ContentView *page = page1Screen();
        QVERIFY(page);
        if (!page->infoView()->library().has_value())
            page->selector()->rowDelegate()->clickRow(m_library);
        QVERIFY(test::waitFor([&] { return page->infoView()->library().has_value(); }));
        QVERIFY(test::waitFor([&] { return page->manageMediaButton()->isEnabled(); }));
        QTest::mouseClick(page->manageMediaButton(), Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return page->manageMediaWindow() != nullptr; }));
        auto closeWindow = qScopeGuard([page] {
            if (page->manageMediaWindow())
                page->manageMediaWindow()->close();
        });
        auto *view = page->manageMediaWindow()->findChild<managemedia::AutoRelinkView *>();
        QVERIFY(view);
        QListView *list = view->linkStatusView()->list();
        managemedia::LinkStatusRowsModel *rows = view->linkStatusView()->rows();
        int row = -1;
        QVERIFY(test::waitFor([&] {
            for (int i = 0; i < rows->rowCount() && row < 0; ++i)
                if (rows->text(i).reveal == m_unknown)
                    row = i;
            return row >= 0 && list->isVisible();
        }));
        const QRect rect = list->visualRect(rows->index(row));
        // The button's square at the row's right: 16 points in, as tall as
        // nine tenths of the name's line.
        const managemedia::Metrics &m = view->listContext().metrics;
        const double side = m.calloutHeight * 0.9;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(int(rect.right() - m.s(16) - side / 2), rect.center().y()));
        QCOMPARE(m_files.revealed, QList<QStringList>{QStringList{m_unknown}});
    }

    // The preview of page 2 and of page 3 shows what the process's cache
    // holds for the file clicked (a record that is not what the file says);
    // its neighbour, which the cache did not know, is read, kept in the
    // process's cache, and drawn as the waveform the process's store keeps.
    void thePreviewShowsWhatTheProcessKeeps_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("known");
        for (const int page : {2, 3}) {
            QTest::addRow("page %d: a file the cache knows", page) << page << true;
            QTest::addRow("page %d: its neighbour, read when shown", page) << page << false;
        }
    }
    void thePreviewShowsWhatTheProcessKeeps()
    {
        QFETCH(int, page);
        QFETCH(bool, known);
        const QString path = known ? m_known : m_unknown;
        QWidget *screen = nullptr;
        if (page == 2) {
            Page2ContentView *page2 = showPage2();
            QVERIFY(page2);
            QVERIFY(clickPage2File(*page2, path));
            screen = page2;
        } else {
            QVERIFY(clickPage3File(QFileInfo(path).fileName()));
            screen = pageScreen(PageTab::page3);
        }
        MediaInfoPanel *panel = test::visibleChild<MediaInfoPanel>(screen);
        VideoPlayerBox *box = test::visibleChild<VideoPlayerBox>(screen);
        QVERIFY(panel && box);
        if (known) {
            QVERIFY(test::waitFor([&] { return panel->metadata() == m_stored; }));
            return;
        }
        QVERIFY(test::waitFor([&] {
            const AudioMetadata *audio = panel->metadata().audioData();
            return audio && audio->sampleRate() == 16000;
        }));
        const auto record = GlobalFileMetadataCache::shared().memoryRecord(GlobalFileMetadataCache::recordKey(path));
        QVERIFY(record && record->metadata && record->metadata->audioData());
        QCOMPARE(record->metadata->audioData()->sampleRate(), 16000);
        QVERIFY(test::waitFor([&] { return box->content() == VideoPlayerBox::Content::waveform; }));
        QVERIFY(test::waitFor([&] { return !box->waveformView()->peaks().isEmpty(); }));
        QVERIFY(box->selectedFile());
        QVERIFY(QCoro::waitFor(WaveformCacheStore::shared().cachedWaveform(*box->selectedFile())).has_value());
    }
};

int main(int argc, char **argv)
{
    // As the application does: the previews' backend is chosen before the
    // application object exists.
    selectMediaBackend();
    QApplication app(argc, argv);
    TestPreviewsAndReveals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_previewsandreveals.moc"

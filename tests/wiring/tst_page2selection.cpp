// Page 2's selection the way a click and a key go, through the process's own
// wiring: two media folders side by side ("Day 1" and its prefix neighbour
// "Day 10") added through the page's own flow, a click on a row and the
// arrow keys from it; the analysis panel shows the folder the selection
// landed on, analysed by the process's own services. One process of its
// own: the page models sit on the process-wide stores.

#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "support/TestEnvironment.h"
#include "ui/UITextSizeScaling.h"

#include "PageClicks.h"
#include "ProcessWiring.h"
#include "pages/management/Page3Selection.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <unistd.h>

using namespace rc;

class TestPage2Selection : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_day1;
    QString m_day10;

    Page2ViewModel &model() { return *m_process->models.page2; }
    Page2ContentView *screen() const
    {
        return qobject_cast<Page2ContentView *>(m_window->content()->pageScreen(PageTab::page2));
    }
    QListView *list() const { return screen()->folderList()->listView(); }

    bool settled()
    {
        return !model().selection().isAnalyzing() && !model().restore().isRestoreOrPreloadRunning()
            && !model().stateSync().isCoalescedStateSyncRunning()
            && !model().stateSync().isCoalescedUsageSyncRunning()
            && !model().restoreProgress().isRestoringFromStorage();
    }

    // The folder selected and its own analysis on the panel.
    bool shows(const QString &folder, int files)
    {
        const QString figure = QStringLiteral("total_files=%1").arg(files);
        return test::waitFor([&] {
            return model().selection().selectedFolderURL() == std::optional(folder) && settled()
                && screen()->analysisPanel()->figureTexts().value(0) == figure;
        });
    }

    void clickRow(const QString &folder) { QVERIFY(test::clickPage2Row(*screen(), folder)); }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        const QString drive = m_process->root() + "/Shoot";
        m_day1 = drive + "/Day 1";
        m_day10 = drive + "/Day 10";
        for (const QString &name : {"a.mov", "b.mov"})
            test::TestEnvironment::writeFile(m_day1 + u'/' + name, 64);
        for (const QString &name : {"a.mov", "c.mov", "e.mov"})
            test::TestEnvironment::writeFile(m_day10 + u'/' + name, 64);
        m_window = &m_process->showWindow();
        m_window->content()->selectPageIfReady(PageTab::page2);
        QVERIFY(screen());
        QCoro::waitFor(model().pipeline().addFolders({m_day1, m_day10}));
        QVERIFY(test::waitFor([&] {
            return settled() && screen()->folderList()->content() == MediaFolderListView::Content::list
                && screen()->folderList()->rows()->rowOf(m_day1) >= 0
                && screen()->folderList()->rows()->rowOf(m_day10) >= 0;
        }));
    }

    void cleanupTestCase()
    {
        m_window = nullptr;
        m_process.reset();
    }

    void aClickThenTheArrowKeysAnalyseEachFolderReached_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("landed");
        QTest::newRow("a click on Day 1") << "Day 1" << QList<int>{} << "Day 1";
        QTest::newRow("a click on its neighbour Day 10") << "Day 10" << QList<int>{} << "Day 10";
        QTest::newRow("down from Day 1 to Day 10") << "Day 1" << QList<int>{Qt::Key_Down} << "Day 10";
        QTest::newRow("up from Day 10 to Day 1") << "Day 10" << QList<int>{Qt::Key_Up} << "Day 1";
        QTest::newRow("down and back up") << "Day 1" << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Day 1";
    }

    // Each folder's own totals, never the previous folder's under the new
    // highlight: Day 1 holds two files, Day 10 three.
    void aClickThenTheArrowKeysAnalyseEachFolderReached()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        QFETCH(QString, landed);
        const auto folder = [&](const QString &name) { return name == "Day 1" ? m_day1 : m_day10; };
        const auto files = [&](const QString &name) { return name == "Day 1" ? 2 : 3; };
        // From the other folder, so that the click is a change.
        clickRow(folder(start == "Day 1" ? "Day 10" : "Day 1"));
        QVERIFY(shows(folder(start == "Day 1" ? "Day 10" : "Day 1"), start == "Day 1" ? 3 : 2));
        clickRow(folder(start));
        QVERIFY(shows(folder(start), files(start)));
        QCOMPARE(QApplication::focusWidget(), list());
        for (int key : keys) {
            QTest::keyClick(list(), Qt::Key(key));
            QVERIFY(test::waitFor([&] { return model().rows().folderListNavigator().focusedId().has_value(); }));
        }
        QVERIFY2(shows(folder(landed), files(landed)),
                 qPrintable(model().selection().selectedFolderURL().value_or(QStringLiteral("(none)")) + u' '
                            + screen()->analysisPanel()->figureTexts().join(u',') + u' '
                            + QString::number(model().selection().analysisResult().totalFiles) + u' '
                            + QString::number(model().selection().isAnalyzing()) + u' '
                            + QString::number(model().restore().isRestoreOrPreloadRunning())
                            + QString::number(model().stateSync().isCoalescedStateSyncRunning())
                            + QString::number(model().stateSync().isCoalescedUsageSyncRunning())
                            + QString::number(model().restoreProgress().isRestoringFromStorage())));
    }

    // A file whose name is bytes that are no UTF-8 is listed under a name
    // with replacement characters, a path no file has: selected, it says its
    // name cannot be read, not that it is gone. Its neighbour sharing the
    // prefix is found as ever.
    void aFileWhoseNameIsNoTextSaysSoWhenSelected_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("bytes that are no UTF-8") << true;
        QTest::newRow("its neighbour sharing the prefix") << false;
    }
    void aFileWhoseNameIsNoTextSaysSoWhenSelected()
    {
        QFETCH(bool, unreadable);
        const QString folder = m_process->root() + "/Names";
        if (!QFileInfo::exists(folder)) {
            test::TestEnvironment::writeFile(folder + "/bad.mov", 64);
            const QByteArray raw = QFile::encodeName(folder) + "/bad\xff.mov";
            const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, "0123456789", 10) == 10);
            ::close(fd);
            QCoro::waitFor(model().pipeline().addFolders({folder}));
            QVERIFY(test::waitFor([&] {
                return settled() && screen()->folderList()->rows()->rowOf(folder) >= 0;
            }));
        }
        const QString file = folder + (unreadable ? QStringLiteral("/bad\uFFFD.mov") : QStringLiteral("/bad.mov"));
        FolderListModel *rows = screen()->folderList()->rows();
        if (rows->rowOf(file) < 0)
            QVERIFY(test::clickPage2Row(*screen(), folder, &FolderRowControls::chevron));
        QVERIFY(test::waitFor([&] { return rows->rowOf(file) >= 0; }));
        QVERIFY(test::waitFor([&] {
            if (model().selection().selectedFileURL() == std::optional<QString>(file))
                return true;
            list()->scrollTo(rows->index(rows->rowOf(file)));
            clickRow(file);
            return false;
        }));
        FolderAnalysisResultView *panel = screen()->analysisPanel();
        if (unreadable) {
            QVERIFY(test::waitFor([&] { return panel->state() == AnalysisPanelState::fileMissing; }));
            QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("missingTitle"))->text(), QStringLiteral("Name Cannot Be Read"));
        } else {
            QVERIFY(test::waitFor([&] { return settled() && model().selection().selectedFileURL() == std::optional(file); }));
            QVERIFY(!model().selection().missingPaths().contains(file));
            QVERIFY(panel->state() != AnalysisPanelState::fileMissing);
        }
    }
};

QTEST_MAIN(TestPage2Selection)
#include "tst_page2selection.moc"

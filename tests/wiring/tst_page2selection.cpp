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

#include "ProcessWiring.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <qcoro/qcorotask.h>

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

    // Once the row takes the click: it is listed before the page holds its
    // folder as loaded, and a click before that is refused.
    void clickRow(const QString &folder)
    {
        FolderListModel *rows = screen()->folderList()->rows();
        QPoint at;
        QVERIFY(test::waitFor([&] {
            const int row = rows->rowOf(folder);
            if (row < 0)
                return false;
            const QRect rect = list()->visualRect(rows->index(row));
            at = QPoint(rect.left() + rect.width() / 3, rect.center().y());
            return screen()->folderList()->delegate()->acceptsClick(rows->item(row), rect, at, uiFontScaleOf(list()));
        }));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    }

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
};

QTEST_MAIN(TestPage2Selection)
#include "tst_page2selection.moc"

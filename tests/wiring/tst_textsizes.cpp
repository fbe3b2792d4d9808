// The window at each text size the settings offer, built through the
// process's own wiring over a small library and media folder: every text of
// the views that have been caught keeping the small size or squashed (the
// render card and its rows, page 2's analysis panel, the media lists' item
// counts, the preview's hint) is drawn whole in its rectangle after the
// size is switched the way the settings switch it. One process of its own:
// the page models sit on the process-wide stores.

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "model/VolumeNames.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/libraries/views/RenderStatsCard.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "preview/VideoPlayerBox.h"
#include "shell/AuthenticatedContentView.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/FakeClock.h"
#include "ui/MediaBadges.h"
#include "ui/UITextSizeScaling.h"
#include "wiring/ApplicationScreens.h"

#include "ProcessWiring.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

void writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
}

// Where the widget's text is not drawn whole, why; empty when it is.
QString clipping(QWidget *widget, const QString &text)
{
    const QRect box = widget->contentsRect();
    const QFontMetrics metrics(widget->font());
    QSize drawn;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            if (label->wordWrap())
                document.setTextWidth(box.width());
            drawn = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
        } else {
            int flags = int(label->alignment());
            if (label->wordWrap())
                flags |= Qt::TextWordWrap;
            drawn = metrics.boundingRect(box, flags, text).size();
        }
    } else {
        // A button draws its text on one line; what does not fit is cut.
        drawn = QSize(metrics.horizontalAdvance(text), metrics.height());
        if (metrics.elidedText(text, Qt::ElideRight, box.width()) != text)
            return QStringLiteral("\"%1\" is elided in %2 px").arg(text).arg(box.width());
    }
    if (widget->height() <= 0)
        return QStringLiteral("\"%1\" has no height").arg(text);
    if (drawn.width() > box.width() + 1 || drawn.height() > box.height() + 1)
        return QStringLiteral("\"%1\" (%2) needs %3x%4 in %5x%6")
            .arg(text, QString::fromLatin1(widget->metaObject()->className()))
            .arg(drawn.width())
            .arg(drawn.height())
            .arg(box.width())
            .arg(box.height());
    return {};
}

} // namespace

class TestTextSizes : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;
    QString m_library;
    QString m_footage;
    QString m_broken;
    QString m_deepLibrary;

    Page1ContentView *page1Screen() const
    {
        return qobject_cast<Page1ContentView *>(m_window->content()->pageScreen(PageTab::page1));
    }
    Page2ContentView *page2Screen() const
    {
        return qobject_cast<Page2ContentView *>(m_window->content()->pageScreen(PageTab::page2));
    }

    // The view a row checks, shown in the window with its content.
    QWidget *showView(const QString &view)
    {
        if (view == u"render card" || view == u"media lists") {
            m_window->content()->selectPageIfReady(PageTab::page1);
            Page1ContentView *page = page1Screen();
            if (!page)
                return nullptr;
            if (!page->infoView()->library().has_value())
                page->selector()->rowDelegate()->clickRow(m_library);
            if (!test::waitFor([&] { return page->infoView()->library().has_value(); }))
                return nullptr;
            if (view == u"media lists")
                return page;
            auto *card = page->infoView()->findChild<RenderStatsCard *>();
            return card && test::waitFor([&] { return card->isVisible(); }) ? card : nullptr;
        }
        m_window->content()->selectPageIfReady(PageTab::page2);
        Page2ContentView *page = page2Screen();
        if (!page)
            return nullptr;
        Page2ViewModel &model = *m_process->models.page2;
        if (view == u"analysis panel") {
            model.analysis().selectFolder(m_footage);
            FolderAnalysisResultView *panel = page->analysisPanel();
            const bool shown = test::waitFor([&] {
                return panel->isVisible() && panel->summaryCard() && panel->summaryCard()->isVisible()
                    && !panel->cards().isEmpty();
            });
            return shown ? panel : nullptr;
        }
        // The preview's hint for a file it cannot play. The work the rows
        // before left running ends first. Under heavy load page 2 can still
        // drop a file selection made while its own work settles (seen with
        // ten busy loops beside twelve copies of this test: no file and no
        // folder selected afterwards); the row then selects it again, as a
        // user clicks again, so that what it checks stays the drawn hint.
        if (!test::waitFor([&] {
                return !model.selection().isAnalyzing() && !model.restore().isRestoreOrPreloadRunning()
                    && !model.stateSync().isCoalescedStateSyncRunning() && !model.stateSync().isCoalescedUsageSyncRunning()
                    && !model.restoreProgress().isRestoringFromStorage();
            }))
            return nullptr;
        const auto selectBroken = [&] {
            for (const MediaFolder &candidate : model.registered().folders())
                if (candidate.resolvedURL.value_or(candidate.lastKnownPath.value_or(QString())) == m_footage)
                    for (const MediaFile &file : candidate.files)
                        if (file.url == m_broken)
                            model.files().selectFile(file);
        };
        selectBroken();
        VideoPlayerBox *box = nullptr;
        const bool shown = test::waitFor([&] {
            if (model.selection().selectedFileURL() != std::optional<QString>(m_broken))
                selectBroken();
            for (VideoPlayerBox *candidate : page->findChildren<VideoPlayerBox *>())
                if (candidate->isVisible() && candidate->content() == VideoPlayerBox::Content::unplayable)
                    box = candidate;
            return box != nullptr;
        });
        return shown ? box : nullptr;
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();

        // A media folder whose one clip a library links to, beside a file
        // the preview cannot read, and the library with a render cache.
        m_footage = m_process->root() + "/Media/Footage";
        QVERIFY(QDir().mkpath(m_footage));
        writeFile(m_footage + "/clip.mov", 4096);
        writeFile(m_footage + "/spare.mov", 2048);
        m_broken = m_footage + "/broken.png";
        writeFile(m_broken, 16);
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1")
            .originalLink("Day 1", "clip.mov", m_footage + "/clip.mov")
            .renderFile("Day 1", "render.mov", 8192)
            .analysisFile("Day 1", "clip.analysis", 1024)
            .optimizedFile("Day 1", "clip.mov", 4096)
            .proxyFile("Day 1", "clip.mov", 2048);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        m_library = bundle.path();
        // A library deep in a long folder, with six events.
        QString deep = m_process->root() + "/Libraries";
        for (const char *piece : {"Client Projects 2026", "Spring Campaign Interviews", "Day Two Location B"})
            deep += u'/' + QString::fromLatin1(piece);
        test::BundleBuilder events(deep, "Interviews.fcpbundle");
        for (int i = 1; i <= 6; ++i)
            events.event(QStringLiteral("Interview %1").arg(i))
                .original(QStringLiteral("Interview %1").arg(i), QStringLiteral("take.mov"), 2048);
        QVERIFY2(events.ok(), qPrintable(events.error()));
        m_deepLibrary = events.path();

        m_window = &m_process->showWindow();

        applicationPage1ScreenServices(*m_process->models.page1).addLibrary.addLibraries({m_library, m_deepLibrary});
        QVERIFY(test::waitFor([&] { return page1Screen() && page1Screen()->selector()->listModel().rowCount() >= 2; }));
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(m_library).has_value(); }));
        QVERIFY(test::waitFor([&] { return FCPLibraryStorageManager::shared().libraryData(m_deepLibrary).has_value(); }));
        QVERIFY(test::waitFor([&] { return !m_process->models.page1->folderStates().isBulkAddingMonitoringFolders(); }));
        QCoro::waitFor(m_process->models.page2->pipeline().addFolders({m_footage}));
        QVERIFY(test::waitFor([&] { return m_process->models.page2->registered().folders().size() == 1 && m_process->models.page2->registered().folders().first().isScanComplete; }));
    }

    void cleanupTestCase()
    {
        AppPreferences::shared().setUiTextSize(UITextSize::small);
        m_process.reset();
    }

    // Rows go up and back down through the sizes, so that a text keeping
    // the size it had before the switch shows as well as one left small.
    void everyTextIsDrawnWhole_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("size");
        const std::pair<const char *, UITextSize> sizes[] = {
            {"small", UITextSize::small}, {"medium", UITextSize::medium}, {"large", UITextSize::large},
            {"back to medium", UITextSize::medium}, {"back to small", UITextSize::small}};
        for (const char *view : {"render card", "media lists", "analysis panel", "preview hint"})
            for (const auto &[name, size] : sizes)
                QTest::addRow("%s at %s", view, name) << QString::fromLatin1(view) << int(size);
    }
    void everyTextIsDrawnWhole()
    {
        QFETCH(QString, view);
        QFETCH(int, size);
        AppPreferences::shared().setUiTextSize(UITextSize(size));
        QWidget *shown = showView(view);
        QVERIFY2(shown, qPrintable(view + QStringLiteral(" is not shown")));
        test::drainEvents(); // the layouts the new fonts asked for
        const QImage picture = shown->grab().toImage(); // lays the view out as it is painted
        QVERIFY(!picture.isNull());

        // The texts follow the chosen size: the window's body font is the
        // application's times the size's scale.
        const double body = m_window->content()->font().pointSizeF();
        QVERIFY2(qAbs(body - QApplication::font().pointSizeF() * uiFontScale(UITextSize(size))) < 0.1,
                 qPrintable(QString::number(body)));

        QStringList clipped;
        int texts = 0;
        const auto check = [&](QWidget *widget, const QString &text) {
            if (!widget->isVisibleTo(shown) || text.isEmpty())
                return;
            ++texts;
            const double ratio = widget->font().pointSizeF() / body;
            if (ratio < 0.7 || ratio > 1.6)
                clipped.append(QStringLiteral("\"%1\" is at %2 of the body size").arg(text).arg(ratio));
            if (const QString why = clipping(widget, text); !why.isEmpty())
                clipped.append(why);
        };
        // Of the whole page, only the lists' item counts are this row's.
        const bool countsOnly = view == u"media lists";
        for (QLabel *label : shown->findChildren<QLabel *>())
            if (!countsOnly || label->objectName() == u"headerCount")
                check(label, label->text());
        for (QAbstractButton *button : shown->findChildren<QAbstractButton *>())
            if (!countsOnly)
                check(button, button->text());
        QVERIFY2(texts > 0, qPrintable(view));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
#ifdef RC_ARTEFACT_DIR
        picture.save(QStringLiteral(RC_ARTEFACT_DIR "/text-size-%1-%2.png").arg(view).arg(QTest::currentDataTag()));
#endif
    }

    // The information panel at each size, in the window: the header's folder
    // is shortened with an ellipsis where it is too long, and the event list
    // shows its first rows whole on the panel as it is, not one row squeezed
    // nor pushed below the panel's bottom.
    void theInformationPanelShowsItsEvents_data()
    {
        QTest::addColumn<int>("size");
        const std::pair<const char *, UITextSize> sizes[] = {
            {"small", UITextSize::small}, {"medium", UITextSize::medium}, {"large", UITextSize::large},
            {"back to small", UITextSize::small}};
        for (const auto &[name, size] : sizes)
            QTest::addRow("%s", name) << int(size);
    }
    void theInformationPanelShowsItsEvents()
    {
        QFETCH(int, size);
        AppPreferences::shared().setUiTextSize(UITextSize(size));
        m_window->content()->selectPageIfReady(PageTab::page1);
        Page1ContentView *page = page1Screen();
        QVERIFY(page);
        LibraryInfoView *info = page->infoView();
        if (!info->library() || info->library()->url != m_deepLibrary)
            page->selector()->rowDelegate()->clickRow(m_deepLibrary);
        QVERIFY(test::waitFor([&] { return info->library() && info->library()->url == m_deepLibrary; }));
        QVERIFY(test::waitFor([&] { return info->eventModel().rowCount() == 6; }));
        test::drainEvents();
        const QImage picture = info->grab().toImage();

        auto *folder = info->findChild<QLabel *>(QStringLiteral("libraryInfoFolder"));
        QVERIFY(folder && folder->isVisible());
        const QString whole = volumePrefixedDisplayPath(QFileInfo(m_deepLibrary).path());
        QVERIFY2(folder->text() == whole || folder->text().contains(QChar(0x2026)), qPrintable(folder->text()));
        QVERIFY(folder->fontMetrics().horizontalAdvance(folder->text()) <= folder->contentsRect().width());
        QVERIFY(folder->text().endsWith(QStringLiteral("Location B")));

        // The rows the panel shows of the list, without scrolling anything.
        QListView *list = info->eventList();
        QVERIFY(list->isVisible());
        const QRect panel = info->rect();
        int whole_rows = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect inList = list->visualRect(list->model()->index(row, 0));
            if (!list->viewport()->rect().contains(inList))
                continue;
            const QRect onPanel(list->viewport()->mapTo(info, inList.topLeft()), inList.size());
            if (panel.contains(onPanel))
                ++whole_rows;
        }
        QVERIFY2(whole_rows >= 3, qPrintable(QStringLiteral("%1 event rows shown whole").arg(whole_rows)));
        QVERIFY(!picture.isNull());
#ifdef RC_ARTEFACT_DIR
        picture.save(QStringLiteral(RC_ARTEFACT_DIR "/info-panel-%1.png").arg(QTest::currentDataTag()));
#endif
    }

    // At the window's smallest size the information panel still shows
    // every label and value whole: a row too narrow for its two columns
    // puts the render card below the basic information.
    void theInformationPanelHoldsAtTheSmallestWindow_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("large") << int(UITextSize::large);
        QTest::newRow("back to small") << int(UITextSize::small);
    }
    void theInformationPanelHoldsAtTheSmallestWindow()
    {
        QFETCH(int, size);
        AppPreferences::shared().setUiTextSize(UITextSize(size));
        QWidget *shown = showView(QStringLiteral("render card"));
        QVERIFY(shown);
        const QSize before = m_window->size();
        m_window->resize(m_window->minimumSize());
        const auto restore = qScopeGuard([&] { m_window->resize(before); });
        test::drainEvents();
        LibraryInfoView *info = page1Screen()->infoView();
        (void)info->grab(); // lays it out as it is painted
        QStringList cut;
        for (InfoRow *row : info->findChildren<InfoRow *>())
            if (row->isVisibleTo(info) && row->width() < row->sizeHint().width())
                cut.append(QStringLiteral("%1 px of %2").arg(row->width()).arg(row->sizeHint().width()));
        QVERIFY2(!info->findChildren<InfoRow *>().isEmpty(), "no information rows");
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        auto *card = info->findChild<RenderStatsCard *>();
        QVERIFY(card);
        QVERIFY2(card->width() >= card->minimumSizeHint().width(), qPrintable(QString::number(card->width())));
    }
};

QTEST_MAIN(TestTextSizes)
#include "tst_textsizes.moc"

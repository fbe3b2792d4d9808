// The library embed panel and its queue card over a real page 3 model:
// which drops the card takes, the refused files' summary, the cancel
// request, the clear-list rule, the run button's help, the mode choice, and
// what the offscreen panel draws.
#include "../page3/Page3EmbedFixture.h"
#include "Page3ScreenTesting.h"

#include "core/Localizable.h"
#include "fileops/LibraryEmbedValidator.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/views/DestinationPanelHost.h"
#include "pages/management/views/EmbedQueueListModel.h"
#include "pages/management/views/EmbedQueueRowDelegate.h"
#include "pages/management/views/LibraryEmbedModePanel.h"
#include "pages/management/views/LibraryEmbedQueueSection.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "platform/ReducedMotion.h"
#include "ui/KindColors.h"
#include "ui/RowMotion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

LibraryEmbedQueueState stateWith(int items, bool inLibrary = true)
{
    LibraryEmbedQueueState state;
    state.libraryURL = QStringLiteral("/Libraries/Main.fcpbundle");
    state.libraryDisplayName = QStringLiteral("Main");
    state.mediaLocationIsInLibrary = inLibrary;
    for (int i = 0; i < items; ++i)
        state.queue.append(LibraryEmbedQueueItem::queued(
            mediaFile(QStringLiteral("/Libraries/Main.fcpbundle/Day/Original Media/clip %1.mov").arg(i),
                      MediaKind::video, 1'000'000 * (i + 1))));
    return state;
}

ActiveTransfer transferOf(const QString &kind)
{
    if (kind == "externalToLibrary")
        return ActiveTransfer::externalToLibrary();
    if (kind == "libraryToExternal")
        return ActiveTransfer::libraryToExternal(QUuid::createUuid());
    if (kind == "externalToExternal")
        return ActiveTransfer::externalToExternal(QUuid::createUuid());
    return ActiveTransfer::none();
}

// Sends a drag of `text` into the widget; whether it was taken.
bool dragEnters(QWidget *widget, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    return enter.isAccepted();
}

bool drops(QWidget *widget, const QString &text)
{
    dragEnters(widget, text); // as a real drag arrives
    QMimeData mime;
    mime.setText(text);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
            const QColor c(image.pixel(x, y));
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                         + std::abs(c.blue() - color.blue())
                     < 60;
        }
    return count;
}

QRect rectIn(const QWidget *child, const QWidget *top)
{
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

} // namespace

class TestEmbedPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3EmbedFixture> f;
    QStringList opened;

    Page3ViewModel &model() { return *f->rig.model; }
    std::unique_ptr<LibraryEmbedModePanel> panel()
    {
        auto made = std::make_unique<LibraryEmbedModePanel>(model(), model().services().clock, test::testFileIcons(), [this](const QString &url) { opened.append(url); });
        made->resize(520, 560);
        made->show();
        return made;
    }

private slots:
    void init()
    {
        f = std::make_unique<Page3EmbedFixture>();
        opened.clear();
    }
    void cleanup() { f.reset(); }

    // The card takes a drag only for a library that keeps its media inside
    // and while neither an embed nor a library-to-folder transfer runs; a
    // drag it refuses neither highlights it nor reaches the model.
    void dropAcceptability_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("inLibrary");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("idle") << true << true << "none" << true;
        QTest::newRow("during an external move") << true << true << "externalToExternal" << true;
        QTest::newRow("during an embed") << true << true << "externalToLibrary" << false;
        QTest::newRow("during a library transfer") << true << true << "libraryToExternal" << false;
        QTest::newRow("media kept outside the bundle") << true << false << "none" << false;
        QTest::newRow("no library prepared") << false << true << "none" << false;
    }
    void dropAcceptability()
    {
        QFETCH(bool, prepared);
        QFETCH(bool, inLibrary);
        QFETCH(QString, transfer);
        QFETCH(bool, accepted);
        QVERIFY(f->select());
        if (!prepared)
            model().embedQueue().setLibraryEmbedState(std::nullopt);
        else if (!inLibrary) {
            LibraryEmbedQueueState state = *model().embedQueue().libraryEmbedState();
            state.mediaLocationIsInLibrary = false;
            model().embedQueue().setLibraryEmbedState(state);
        }
        model().transferActivity().setActiveTransfer(transferOf(transfer));
        auto shown = panel();
        LibraryEmbedQueueSection *section = shown->queueSection();
        QCOMPARE(LibraryEmbedQueueSection::isDropAcceptable(model()), accepted);
        QCOMPARE(dragEnters(section, encodeDragPayload({f->links[0].id})), accepted);
        QCOMPARE(section->isDropHighlighted(), accepted);
        QSignalSpy checked(&model().embedQueue(), &Page3EmbedQueue::embedDropChecked);
        QCOMPARE(drops(section, encodeDragPayload({f->links[0].id, f->links[1].id})), accepted);
        QVERIFY(!section->isDropHighlighted());
        if (!accepted) {
            QCOMPARE(checked.size(), 0); // refused by the card, silently
            return;
        }
        QVERIFY(reached(checked, 1));
        QCOMPARE(f->queued().size(), 2);
        QCOMPARE(section->rows()->rowCount(), 2);
    }

    // The chevron turns and the list fades in over 0.2 s, the drop highlight
    // fades over 0.15 s, eased, on the card's one motion timer, which stops
    // once all rest; a collapsing list goes at once, and under reduced
    // motion everything changes at once.
    void cardMotion_data()
    {
        QTest::addColumn<QString>("change"); // expand, collapse, highlight, unhighlight
        QTest::addColumn<bool>("reducedMotion");
        for (const char *change : {"expand", "collapse", "highlight", "unhighlight"})
            QTest::newRow(change) << QString::fromLatin1(change) << false;
        QTest::newRow("expand, reduced motion") << u"expand"_qs << true;
        QTest::newRow("highlight, reduced motion") << u"highlight"_qs << true;
    }
    void cardMotion()
    {
        QFETCH(QString, change);
        QFETCH(bool, reducedMotion);
        const auto restoreMotion = qScopeGuard([] { platform::setPrefersReducedMotion(std::nullopt); });
        QVERIFY(f->select());
        const bool expansion = change == u"expand" || change == u"collapse";
        const bool on = change == u"expand" || change == u"highlight";
        auto setExpanded = [&](bool expanded) {
            LibraryEmbedQueueState state = *model().embedQueue().libraryEmbedState();
            state.isExpanded = expanded;
            model().embedQueue().setLibraryEmbedState(state);
        };
        setExpanded(change != u"expand");
        auto shown = panel();
        LibraryEmbedQueueSection *section = shown->queueSection();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QString payload = encodeDragPayload({f->links[0].id});
        if (change == u"unhighlight")
            QVERIFY(dragEnters(section, payload));
        // What is measured, 0 to 1, after a frame.
        auto frame = [&] {
            section->motion().tick();
            section->repaint();
            return expansion ? section->chevronAngle() / 90.0 : section->dropHighlightOpacity();
        };
        auto advance = [&](qint64 ms) { f->rig.clock.advance(std::chrono::milliseconds(ms)); };
        const qint64 duration =
            expansion ? LibraryEmbedQueueSection::kExpansionMs : LibraryEmbedQueueSection::kDropHighlightFadeMs;
        advance(1000);
        QCOMPARE(frame(), on ? 0.0 : 1.0);

        platform::setPrefersReducedMotion(reducedMotion);
        if (expansion) {
            section->findChild<QToolButton *>(u"embedQueueChevron"_qs)->click();
            QCOMPARE(model().embedQueue().libraryEmbedState()->isExpanded, on);
            if (!on)
                QVERIFY(!section->isListShown()); // gone at once
        } else if (on) {
            QVERIFY(dragEnters(section, payload));
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(section, &leave);
        }
        const double to = on ? 1.0 : 0.0;
        auto listAt = [&](double level) {
            if (expansion)
                QCOMPARE(section->listOpacity(), on ? level : 0.0);
        };
        if (reducedMotion) {
            QCOMPARE(frame(), to);
            listAt(to);
        } else {
            QCOMPARE(frame(), 1.0 - to);
            listAt(1.0 - to);
            QVERIFY(section->motion().isRunning());
            advance(duration / 2);
            QCOMPARE(frame(), 0.5);
            listAt(0.5);
            advance(duration - duration / 2);
            QCOMPARE(frame(), to);
            listAt(to);
        }
        advance(50);
        QCOMPARE(frame(), to);
        frame();
        QVERIFY(!section->motion().isRunning());
    }

    // A payload written with blanks after the commas: only its first id
    // parses; a collapsed card still takes drops.
    void payloadWithBlanksOnACollapsedCard()
    {
        QVERIFY(f->select());
        LibraryEmbedQueueState state = *model().embedQueue().libraryEmbedState();
        state.isExpanded = false;
        model().embedQueue().setLibraryEmbedState(state);
        auto shown = panel();
        QVERIFY(!shown->queueSection()->isListShown());
        QVERIFY(LibraryEmbedQueueSection::isDropAcceptable(model()));
        QSignalSpy checked(&model().embedQueue(), &Page3EmbedQueue::embedDropChecked);
        const QString text = dragIdText(f->links[0].id) + ", " + dragIdText(f->links[1].id) + ", "
                             + dragIdText(f->links[2].id);
        QVERIFY(drops(shown->queueSection(), text));
        QVERIFY(reached(checked, 1));
        QCOMPARE(f->queued(), QList<QUuid>{f->links[0].id});
    }

    // A drag of a selection holding a broken link: the payload leaves the
    // link out, and the card, told of it beside the payload, queues the rest
    // and says which one stayed out and why. A drag of the broken link alone
    // still lands, to say so.
    void aDragWithABrokenLinkSaysWhatItLeftOut_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("beside a link that comes") << false;
        QTest::newRow("alone") << true;
    }
    void aDragWithABrokenLinkSaysWhatItLeftOut()
    {
        QFETCH(bool, alone);
        QVERIFY(QFile::remove(f->source(QStringLiteral("b.mov"))));
        QSignalSpy rechecked(&model().linkHydration(), &Page3LinkHydration::linkHydrationFinished);
        QVERIFY(f->select());
        QVERIFY(reached(rechecked, 1));
        const QUuid broken = f->links[1].id;
        QVERIFY(model().linkStates().unreachableSymlinkIds().contains(broken));
        const QSet<QUuid> selection = alone ? QSet<QUuid>{broken} : QSet<QUuid>{f->links[0].id, broken};
        model().selection().refreshMultiSelectionDragState(selection, model().linkStates().unreachableSymlinkIds());
        model().selection().setSelectedFiles(selection);
        const QUuid pressed = alone ? broken : f->links[0].id;
        const QString payload = model().selection().dragPayload(pressed);
        const QList<QUuid> leftOut = model().selection().dragLeftOut(pressed);
        QCOMPARE(decodeDragPayload(payload), alone ? QList<QUuid>() : QList<QUuid>{f->links[0].id});
        QCOMPARE(leftOut, QList<QUuid>{broken});

        auto shown = panel();
        LibraryEmbedQueueSection *section = shown->queueSection();
        QMimeData mime;
        if (!payload.isEmpty())
            mime.setText(payload);
        mime.setData(QString::fromLatin1(kLeftOutDragFormat), encodeDragPayload(leftOut).toLatin1());
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(section, &enter);
        QVERIFY(enter.isAccepted());
        QSignalSpy checked(&model().embedQueue(), &Page3EmbedQueue::embedDropChecked);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(section, &drop);
        QVERIFY(reached(checked, 1));
        drainEvents();
        const QString missing = LibraryEmbedValidator::localizedMessage(LibraryEmbedRejectReason::targetMissing);
        if (alone) {
            QVERIFY(f->queued().isEmpty());
            QCOMPARE(model().embedQueue().libraryEmbedNotice(), std::optional<QString>(missing));
            return;
        }
        QCOMPARE(f->queued(), QList<QUuid>{f->links[0].id});
        const std::optional<LibraryEmbedRejectSummary> &refused = model().embedQueue().libraryEmbedRejectSummary();
        QVERIFY(refused);
        QCOMPARE(refused->names.value(LibraryEmbedRejectReason::targetMissing), QStringList{"b.mov"});
        // Said on the card: the count in its group, and, opened, why and which.
        auto *toggle = section->findChild<QToolButton *>(QStringLiteral("embedQueueRejectToggle"));
        QVERIFY(toggle && toggle->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Not embedded: 1"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        auto *message = section->findChild<QLabel *>(QStringLiteral("embedQueueRejectMessage"));
        auto *names = section->findChild<QLabel *>(QStringLiteral("embedQueueRejectNames"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), missing);
        QVERIFY(names && names->isVisible());
        QCOMPARE(names->toolTip(), QStringLiteral("b.mov"));
    }

    // Refused files of several reasons: count first, then the messages'
    // text; the total in red on the collapsed group.
    void rejectSummaryOrder()
    {
        QVERIFY(f->select());
        LibraryEmbedRejectSummary summary;
        summary.counts = {{LibraryEmbedRejectReason::notSymlink, 2},
                          {LibraryEmbedRejectReason::targetAlreadyInsideLibrary, 2},
                          {LibraryEmbedRejectReason::alreadyQueued, 2},
                          {LibraryEmbedRejectReason::targetMissing, 7},
                          {LibraryEmbedRejectReason::noTarget, 1}};
        const auto entries = LibraryEmbedQueueSection::rejectEntries(summary);
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.first(), qMakePair(LibraryEmbedRejectReason::targetMissing, qint64(7)));
        QCOMPARE(entries.last(), qMakePair(LibraryEmbedRejectReason::noTarget, qint64(1)));
        QStringList tied;
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(entries[i].second, 2);
            tied.append(LibraryEmbedValidator::localizedMessage(entries[i].first));
        }
        QStringList sorted = tied;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(tied, sorted);

        model().embedQueue().setLibraryEmbedRejectSummary(summary);
        auto shown = panel();
        LibraryEmbedQueueSection *section = shown->queueSection();
        QVERIFY(section->rejectToggle()->isVisible());
        QVERIFY(section->rejectToggle()->text().contains("14"));
        QWidget *lines = section->findChild<QWidget *>("embedQueueRejectLines");
        QVERIFY(!lines->isVisible()); // collapsed at first
        section->rejectToggle()->click();
        QVERIFY(lines->isVisible());
        QStringList drawn;
        for (QLabel *message : lines->findChildren<QLabel *>("embedQueueRejectMessage"))
            drawn.append(message->text());
        QStringList expected;
        for (const auto &entry : entries)
            expected.append(LibraryEmbedValidator::localizedMessage(entry.first));
        QCOMPARE(drawn, expected);
        model().embedQueue().setLibraryEmbedRejectSummary(std::nullopt);
        QVERIFY(!section->rejectToggle()->isVisible());
    }

    // The cancel button of a running embed is a request: it sets the shared
    // flag, greys out and says that it was asked, until the run ends.
    void cancelRequest()
    {
        model().embedQueue().setLibraryEmbedState(stateWith(3));
        LibraryEmbedQueueState running = *model().embedQueue().libraryEmbedState();
        running.runState = FolderTransferState::transferring(0.2, QStringLiteral("clip 0.mov"));
        model().embedQueue().setLibraryEmbedState(running);
        model().transferActivity().setActiveTransfer(ActiveTransfer::externalToLibrary());
        model().transferActivity().beginTransferActivity(Page3EmbedQueue::embedQueueDestinationId(), "Main", 3'000'000);
        model().embedRun().embedCancelRequested()->setValue(false);
        auto shown = panel();
        LibraryEmbedQueueSection *section = shown->queueSection();
        QToolButton *cancel = section->progressHeader()->cancelButton();
        QVERIFY(cancel->isVisible());
        QVERIFY(cancel->isEnabled());
        const QString before = cancel->toolTip();
        cancel->click();
        QVERIFY(model().embedRun().embedCancelRequested()->value());
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(before, localized("library_embed_cancel_caption"));
        QCOMPARE(cancel->toolTip(), localized("library_embed_cancel_requested"));
        // The next publication keeps it so; while it runs nothing can be removed or cleared.
        model().embedQueue().setLibraryEmbedState(*model().embedQueue().libraryEmbedState());
        QVERIFY(!cancel->isEnabled());
        QVERIFY(!section->clearButton()->isVisible());
        QVERIFY(!section->runButton()->isEnabled());
        QVERIFY(!shown->option(LibraryEmbedMode::copy)->isEnabled());
        QVERIFY(!shown->option(LibraryEmbedMode::moveAndDelete)->isEnabled());
        // The run ends cancelled: the header shows the orange mark instead.
        LibraryEmbedQueueState ended = *model().embedQueue().libraryEmbedState();
        ended.runState = FolderTransferState::cancelled();
        model().transferActivity().resetTransferActivity();
        model().transferActivity().setActiveTransfer(ActiveTransfer::none());
        model().embedQueue().setLibraryEmbedState(ended);
        QVERIFY(!section->progressHeader()->isVisibleTo(shown.get()));
        QVERIFY(section->findChild<QLabel *>("embedQueueCancelled")->isVisibleTo(shown.get()));
    }

    // The clear-list button: two items or more, and not while an embed runs.
    void clearListRule_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << 0 << "none" << false;
        QTest::newRow("one item") << 1 << "none" << false;
        QTest::newRow("two items") << 2 << "none" << true;
        QTest::newRow("three items during an external move") << 3 << "externalToExternal" << true;
        QTest::newRow("two items during an embed") << 2 << "externalToLibrary" << false;
    }
    void clearListRule()
    {
        QFETCH(int, items);
        QFETCH(QString, transfer);
        QFETCH(bool, shown);
        model().embedQueue().setLibraryEmbedState(stateWith(items));
        model().transferActivity().setActiveTransfer(transferOf(transfer));
        auto made = panel();
        LibraryEmbedQueueSection *section = made->queueSection();
        QCOMPARE(section->clearButton()->isVisible(), shown);
        QCOMPARE(section->findChild<QLabel *>("embedQueueCount")->isVisible(), items > 0);
        QCOMPARE(section->findChild<QLabel *>("embedQueueEmptyHint")->isVisible(), items == 0);
        if (shown) {
            section->clearButton()->click();
            QVERIFY(model().embedQueue().libraryEmbedState()->queue.isEmpty());
            QVERIFY(!section->clearButton()->isVisible());
            QVERIFY(!section->findChild<QLabel *>("embedQueueCount")->isVisible());
        }
    }

    // The run button's hover text names the first reason that applies.
    void runHelp_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("inLibrary");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready") << "none" << true << "library_embed_execute" << true;
        QTest::newRow("library transfer") << "libraryToExternal" << false << "library_embed_busy_other_transfer"
                                          << false;
        QTest::newRow("embed running") << "externalToLibrary" << false << "library_embed_busy_self" << false;
        QTest::newRow("media outside") << "none" << false << "library_embed_external_unsupported" << false;
        QTest::newRow("external move") << "externalToExternal" << true << "library_embed_execute" << false;
    }
    void runHelp()
    {
        QFETCH(QString, transfer);
        QFETCH(bool, inLibrary);
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        model().embedQueue().setLibraryEmbedState(stateWith(2, inLibrary));
        model().transferActivity().setActiveTransfer(transferOf(transfer));
        auto made = panel();
        QToolButton *run = made->queueSection()->runButton();
        QCOMPARE(run->toolTip(), localized(key));
        QCOMPARE(run->isEnabled(), enabled);
    }

    // A library that keeps its media outside: no mode card, the notice with
    // its button (which asks for that library's manage-media window), no
    // empty hint. Without a prepared library: only the prompt.
    void panelLayouts()
    {
        auto made = panel();
        QVERIFY(made->showsPrompt());
        QVERIFY(!made->queueSection()->isVisible());
        model().embedQueue().setLibraryEmbedState(stateWith(0, false));
        QVERIFY(!made->showsPrompt());
        QVERIFY(!made->showsModeCard());
        QWidget *notice = made->findChild<QWidget *>("embedQueueExternalNotice");
        QVERIFY(notice->isVisible());
        QVERIFY(!made->findChild<QLabel *>("embedQueueEmptyHint")->isVisible());
        made->findChild<QPushButton *>("embedQueueOpenRelink")->click();
        QCOMPARE(opened, QStringList{"/Libraries/Main.fcpbundle"});
        model().embedQueue().setLibraryEmbedState(stateWith(0, true));
        QVERIFY(made->showsModeCard());
        QVERIFY(!notice->isVisible());
    }

    // The mode options write the model's mode; a click on the chosen one
    // keeps it chosen.
    void modeChoice()
    {
        model().embedQueue().setLibraryEmbedState(stateWith(1));
        auto made = panel();
        QAbstractButton *copy = made->option(LibraryEmbedMode::copy);
        QAbstractButton *move = made->option(LibraryEmbedMode::moveAndDelete);
        QVERIFY(copy->isChecked());
        QTest::mouseClick(move, Qt::LeftButton);
        QCOMPARE(model().embedQueue().libraryEmbedState()->embedMode, LibraryEmbedMode::moveAndDelete);
        QVERIFY(move->isChecked() && !copy->isChecked());
        QTest::mouseClick(move, Qt::LeftButton);
        QVERIFY(move->isChecked());
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(model().embedQueue().libraryEmbedState()->embedMode, LibraryEmbedMode::copy);
    }

    // Rows: a click selects through the model, the remove button removes
    // only its row, a status change repaints without a reset.
    void queueRows()
    {
        model().embedQueue().setLibraryEmbedState(stateWith(3));
        auto made = panel();
        QListView *list = made->queueSection()->list();
        QApplication::processEvents();
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center() - QPoint(60, 0));
        const QUuid secondId = model().embedQueue().libraryEmbedState()->queue[1].id;
        QCOMPARE(model().selection().selectedAssignedFiles(), QSet<QUuid>{secondId});
        // A row dragged out carries the selection it belongs to, as the model writes it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(list->model()->index(2, 0)).center() - QPoint(60, 0));
        const QUuid thirdId = model().embedQueue().libraryEmbedState()->queue[2].id;
        QCOMPARE(model().selection().selectedAssignedFiles(), (QSet<QUuid>{secondId, thirdId}));
        std::unique_ptr<QMimeData> dragged(list->model()->mimeData({list->model()->index(2, 0)}));
        QCOMPARE(dragged->text(), model().selection().assignedDragPayload(thirdId));
        const QList<QUuid> carried = decodeDragPayload(dragged->text());
        QCOMPARE(QSet<QUuid>(carried.cbegin(), carried.cend()), (QSet<QUuid>{secondId, thirdId}));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center() - QPoint(60, 0));
        const int resets = made->queueSection()->rows()->resetCount();
        LibraryEmbedQueueState state = *model().embedQueue().libraryEmbedState();
        state.queue[0].status = TransferFileStatus::completed();
        model().embedQueue().setLibraryEmbedState(state);
        QCOMPARE(made->queueSection()->rows()->resetCount(), resets);
        // The row below the one removed keeps its index: the row goes, the
        // list is not reset.
        const QPersistentModelIndex below(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          EmbedQueueRowDelegate::removeRect(second.adjusted(8, 1, -8, -1)).center());
        QCOMPARE(model().embedQueue().libraryEmbedState()->queue.size(), 2);
        QCOMPARE(made->queueSection()->rows()->resetCount(), resets);
        QCOMPARE(below.row(), 1);
        QCOMPARE(below.data(EmbedQueueListModel::idRole).toUuid(), thirdId);
        QVERIFY(!model().selection().selectedAssignedFiles().contains(secondId));
        for (const LibraryEmbedQueueItem &item : model().embedQueue().libraryEmbedState()->queue)
            QVERIFY(item.id != secondId);
    }

    // The host shows this panel in the embed mode.
    void hostShowsThePanel()
    {
        f->rig.preferences.setPage3DestinationMode(DestinationPanelMode::libraryEmbed);
        DestinationPanelHost host(model(), screenServicesOf(model()), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.show();
        auto *shown = host.findChild<LibraryEmbedModePanel *>();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        f->rig.preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
        QVERIFY(!shown->isVisible());
    }

    // In the host, the notice's button of a library that keeps its media
    // outside opens the manage-media window through the model's service,
    // with that library's path.
    void hostOpensManageMediaForTheLibrary()
    {
        QStringList asked;
        f->rig.adjustServices = [&asked](Page3ViewModel::Services &services) {
            services.openManageMedia = [&asked](QString url) -> QCoro::Task<> {
                asked.append(url);
                co_return;
            };
        };
        f->rig.make();
        f->rig.preferences.setPage3DestinationMode(DestinationPanelMode::libraryEmbed);
        DestinationPanelHost host(model(), screenServicesOf(model()), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.resize(520, 560);
        host.show();
        model().embedQueue().setLibraryEmbedState(stateWith(2, false));
        auto *open = host.findChild<QPushButton *>(QStringLiteral("embedQueueOpenRelink"));
        QVERIFY(open);
        QTRY_VERIFY(open->isVisible());
        open->click();
        QCOMPARE(asked, QStringList{QStringLiteral("/Libraries/Main.fcpbundle")});
    }

    // Offscreen: a queue with a reject summary opened, move and delete
    // chosen: the red radio and the red count are drawn.
    void grabWithQueueAndRejects()
    {
        model().embedQueue().setLibraryEmbedState(stateWith(6));
        LibraryEmbedQueueState state = *model().embedQueue().libraryEmbedState();
        state.embedMode = LibraryEmbedMode::moveAndDelete;
        state.queue[1].status = TransferFileStatus::completed();
        state.queue[2].status = TransferFileStatus::failed("copy failed");
        model().embedQueue().setLibraryEmbedState(state);
        LibraryEmbedRejectSummary summary;
        summary.counts = {{LibraryEmbedRejectReason::targetMissing, 3}, {LibraryEmbedRejectReason::notSymlink, 1}};
        model().embedQueue().setLibraryEmbedRejectSummary(summary);
        auto made = panel();
        made->queueSection()->rejectToggle()->click();
        QApplication::processEvents();
        const QImage image = made->grab().toImage();
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
        image.save(QStringLiteral(RC_ARTEFACT_DIR "/embed-panel-queue.png"));
#endif
        const QRect move = rectIn(made->option(LibraryEmbedMode::moveAndDelete), made.get());
        const QRect copy = rectIn(made->option(LibraryEmbedMode::copy), made.get());
        const QRect radio(move.left(), move.top(), 24, move.height());
        QVERIFY(pixelsNear(image, radio, kindcolors::red()) > 10);
        QCOMPARE(pixelsNear(image, QRect(copy.left(), copy.top(), 24, copy.height()), kindcolors::red()), 0);
        const QRect count = rectIn(made->queueSection()->rejectToggle(), made.get());
        QVERIFY(pixelsNear(image, count, kindcolors::red()) > 10);
        QVERIFY(made->queueSection()->list()->isVisible());
    }
};

QTEST_MAIN(TestEmbedPanel)
#include "tst_embedpanel.moc"

#include "core/Localizable.h"
#include "../page3/Page3Testing.h"
#include "Page3ScreenTesting.h"

#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/views/DestinationPanelHost.h"
#include "pages/management/views/ExternalAssignedItemRow.h"
#include "pages/management/views/ExternalItemsModel.h"
#include "pages/management/views/ExternalToExternalPanel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3ExternalDestinationFolderSection.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "platform/ReducedMotion.h"
#include "ui/ElidedLabel.h"
#include "ui/KindColors.h"
#include "ui/RowMotion.h"
#include "ui/ShellColors.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;
using namespace std::chrono_literals;

namespace {

ExternalTransferItem item(const QString &name, qint64 size = 1'200'000)
{
    return ExternalTransferItem::queued({QUuid::createUuid(), "/Volumes/Media/Footage/" + name, name, size, {},
                                         std::nullopt});
}

Page3ExternalDestination folder(const QString &path, int items = 0)
{
    Page3ExternalDestination destination;
    destination.id = QUuid::createUuid();
    destination.name = QFileInfo(path).fileName();
    destination.url = path;
    destination.lastKnownPath = path;
    destination.isAccessible = true;
    for (int i = 0; i < items; ++i)
        destination.assignedItems.append(item(QStringLiteral("clip %1.mov").arg(i + 1)));
    return destination;
}

// Pixels whose red (or blue) clearly outweighs the other channels: the
// move's red also dimmed on the panel's grey while a run disables the row.
int dominantPixels(const QImage &image, const QRect &rect, bool red)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
            const QColor c(image.pixel(x, y));
            count += red ? c.red() > c.green() + 60 && c.red() > c.blue() + 60
                         : c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
        }
    return count;
}

QStringList namesOf(const QList<Page3ExternalDestination> &destinations)
{
    QStringList names;
    for (const Page3ExternalDestination &destination : destinations)
        names.append(destination.name);
    return names;
}

void sendDrop(QWidget *target, QMimeData *mime)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class TestExternalPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;

    Page3ViewModel &model() { return *rig->model; }

private slots:
    void init() { rig = std::make_unique<Page3Rig>(); }
    void cleanup() { rig.reset(); }

    // The host shows this panel for its mode and leaves it for another.
    void hostShowsThePanel()
    {
        DestinationPanelHost host(model(), screenServicesOf(model()), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.show();
        auto *panel = host.findChild<ExternalToExternalPanel *>();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::externalToExternal);
        QVERIFY(panel->isVisible());
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
        QVERIFY(!panel->isVisible());
    }

    // ---- the notice banner ----

    // A notice stays 4 s on the page's clock. A different text restarts
    // the 4 s, the same text does not; a notice cleared by other means
    // takes its timer with it.
    void bannerLife_data()
    {
        QTest::addColumn<QString>("second");   // what arrives at 3 s; "" nothing, "-" cleared
        QTest::addColumn<QString>("third");    // what arrives at 3.5 s
        QTest::addColumn<int>("lastShownMs");  // the banner is up until here, gone 1 ms later
        QTest::newRow("alone") << "" << "" << 3999;
        QTest::newRow("a different text at 3 s") << "B" << "" << 6999;
        QTest::newRow("the same text at 3 s") << "A" << "" << 3999;
        QTest::newRow("cleared at 3 s, again at 3.5 s") << "-" << "A" << 7499;
        QTest::newRow("differing by case") << "a" << "" << 6999;
    }
    void bannerLife()
    {
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(int, lastShownMs);
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        QVERIFY(panel.banner()->isHidden());
        model().externalAssignment().setExternalAssignNotice(QStringLiteral("A"));
        QVERIFY(panel.banner()->isVisible());
        QCOMPARE(panel.bannerText()->text(), "A");
        int now = 0;
        auto step = [&](int to) {
            rig->clock.advance(std::chrono::milliseconds(to - now));
            drainEvents();
            now = to;
        };
        auto arrive = [&](const QString &text) {
            if (text == "-")
                model().externalAssignment().setExternalAssignNotice(std::nullopt);
            else if (!text.isEmpty())
                model().externalAssignment().setExternalAssignNotice(text);
        };
        step(3000);
        arrive(second);
        step(3500);
        arrive(third);
        step(lastShownMs);
        QVERIFY(panel.banner()->isVisible());
        QVERIFY(model().externalAssignment().externalAssignNotice());
        step(lastShownMs + 1);
        QVERIFY(!model().externalAssignment().externalAssignNotice());
        QCOMPARE(rig->clock.pendingSleepers(), 0);
        // Then it fades out and gives its room back.
        step(lastShownMs + 1 + int(ExternalToExternalPanel::kNoticeFadeMs));
        panel.motion().tick();
        QVERIFY(panel.banner()->isHidden());
    }

    // The banner fades in and out over 0.2 s, the file manager's drop
    // highlight over 0.15 s, eased, on the panel's one motion timer, which
    // stops once both rest; under reduced motion both change at once.
    void bannerAndHighlightFade_data()
    {
        QTest::addColumn<bool>("highlight"); // false: the banner
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("reducedMotion");
        QTest::newRow("banner in") << false << true << false;
        QTest::newRow("banner out") << false << false << false;
        QTest::newRow("highlight in") << true << true << false;
        QTest::newRow("highlight out") << true << false << false;
        QTest::newRow("banner in, reduced motion") << false << true << true;
        QTest::newRow("highlight out, reduced motion") << true << false << true;
    }
    void bannerAndHighlightFade()
    {
        QFETCH(bool, highlight);
        QFETCH(bool, on);
        QFETCH(bool, reducedMotion);
        const auto restoreMotion = qScopeGuard([] { platform::setPrefersReducedMotion(std::nullopt); });
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(rig->env.root())});
        auto set = [&](bool value) {
            if (highlight && value) {
                QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(panel.destinationsArea(), &enter);
            } else if (highlight) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(panel.destinationsArea(), &leave);
            } else {
                model().externalAssignment().setExternalAssignNotice(value ? std::optional(QStringLiteral("3 files skipped")) : std::nullopt);
            }
            QCOMPARE(highlight ? panel.isFinderDropTargeted() : model().externalAssignment().externalAssignNotice().has_value(), value);
        };
        auto frame = [&] {
            panel.motion().tick();
            panel.destinationsArea()->repaint();
            return highlight ? panel.dropHighlightOpacity() : panel.bannerOpacity();
        };
        const qint64 duration =
            highlight ? ExternalToExternalPanel::kDropHighlightFadeMs : ExternalToExternalPanel::kNoticeFadeMs;
        auto advance = [&](qint64 ms) { rig->clock.advance(std::chrono::milliseconds(ms)); };
        frame();
        if (!on) {
            set(true);
            frame();
            advance(duration);
            QCOMPARE(frame(), 1.0);
        }
        platform::setPrefersReducedMotion(reducedMotion);
        set(on);
        const double from = on ? 0.0 : 1.0;
        const double to = on ? 1.0 : 0.0;
        if (reducedMotion) {
            QCOMPARE(frame(), to);
        } else {
            QCOMPARE(frame(), from);
            QVERIFY(panel.motion().isRunning());
            advance(duration / 2);
            QCOMPARE(frame(), 0.5);
            advance(duration - duration / 2);
            QCOMPARE(frame(), to);
        }
        if (!highlight)
            QCOMPARE(panel.banner()->isVisible(), on);
        advance(50);
        QCOMPARE(frame(), to);
        frame();
        QVERIFY(!panel.motion().isRunning());
    }

    // ---- folders from the file manager ----

    // A drop of two folders, a file, a missing path and a web address adds
    // the two folders (in the order they answer) and ignores the rest; a
    // folder already registered is not added again. Works while a run goes
    // on, when the add button does not.
    void folderDrops_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("throughEvents");
        QTest::newRow("idle, by the drop events") << false << true;
        QTest::newRow("idle") << false << false;
        QTest::newRow("while a run goes on") << true << true;
    }
    void folderDrops()
    {
        QFETCH(bool, busy);
        QFETCH(bool, throughEvents);
        const QString root = rig->env.root();
        for (const char *name : {"Archive", "Archive 2", "Known"})
            QDir().mkpath(root + "/" + QString::fromUtf8(name));
        QFile file(root + "/clip.mov");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        model().destinationFolders().setExternalDestinations({folder(root + "/Known")});
        if (busy)
            model().transferActivity().setActiveTransfer(ActiveTransfer::libraryToExternal(QUuid::createUuid()));
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        QCOMPARE(panel.addButton()->isEnabled(), !busy);
        const QList<QUrl> urls{QUrl::fromLocalFile(root + "/Archive"),    QUrl::fromLocalFile(root + "/clip.mov"),
                               QUrl::fromLocalFile(root + "/Missing"),    QUrl("https://example.com/Archive"),
                               QUrl::fromLocalFile(root + "/Known"),      QUrl::fromLocalFile(root + "/Archive 2")};
        QSignalSpy changed(&model().destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged);
        if (throughEvents) {
            auto *mime = new QMimeData;
            mime->setUrls(urls);
            sendDrop(panel.destinationsArea(), mime);
            QVERIFY(!panel.isFinderDropTargeted());
            delete mime;
        } else {
            panel.dropFolders(urls);
        }
        QVERIFY(reached(changed, 2));
        QStringList names = namesOf(model().destinationFolders().externalDestinations());
        QCOMPARE(names.takeFirst(), "Known");
        names.sort();
        QCOMPARE(names, (QStringList{"Archive", "Archive 2"}));
        QCOMPARE(panel.sections().size(), 3);
        QVERIFY(!panel.emptyState()->isVisible());
    }

    // A folder dropped from the file manager that is the program's storage
    // folder through a link is refused, and the alert says why; the drive's
    // folder dropped with it is added.
    void aDroppedProgramFolderIsRefusedWithItsReason()
    {
        const QString root = rig->env.root();
        QDir().mkpath(rig->env.storageFolder());
        QDir().mkpath(root + "/Archive");
        QVERIFY(QFile::link(rig->env.storageFolder(), root + "/Shortcut"));
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::externalToExternal);
        DestinationPanelHost host(model(), screenServicesOf(model()), []() -> Page3DropActions & { qFatal("no media drop in this test"); });
        host.show();
        auto *panel = host.findChild<ExternalToExternalPanel *>();
        QVERIFY(panel && panel->isVisible());
        QSignalSpy refused(&model().transferActivity(), &Page3TransferActivity::transferErrorChanged);
        QSignalSpy changed(&model().destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged);
        auto mime = std::make_unique<QMimeData>();
        mime->setUrls({QUrl::fromLocalFile(root + "/Shortcut"), QUrl::fromLocalFile(root + "/Archive")});
        sendDrop(panel->destinationsArea(), mime.get());
        QVERIFY(reached(refused, 1));
        QVERIFY(reached(changed, 1));
        QCOMPARE(namesOf(model().destinationFolders().externalDestinations()), QStringList{"Archive"});
        auto *alert = host.findChild<QMessageBox *>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), localized("transfer_dest_app_folder_message"));
    }

    // With no folder the empty state fills the area, and the first dropped
    // folder replaces it with its card.
    void emptyStateTakesAFolder()
    {
        QDir().mkpath(rig->env.root() + "/Archive");
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        QVERIFY(panel.emptyState()->isVisible());
        QSignalSpy changed(&model().destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged);
        auto mime = std::make_unique<QMimeData>();
        mime->setUrls({QUrl::fromLocalFile(rig->env.root() + "/Archive")});
        sendDrop(panel.emptyState(), mime.get());
        QVERIFY(reached(changed, 1));
        QVERIFY(!panel.emptyState()->isVisible());
        QCOMPARE(panel.sections().size(), 1);
    }

    // ---- the mode rows ----

    void modeRows_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::newRow("backup") << TransferMode::backup;
        QTest::newRow("relocate") << TransferMode::relocate;
        QTest::newRow("move") << TransferMode::move;
    }
    void modeRows()
    {
        QFETCH(TransferMode, mode);
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        QCOMPARE(model().externalMoves().externalTransferMode(), TransferMode::backup);
        QTest::mouseClick(panel.modeRow(mode), Qt::LeftButton);
        QCOMPARE(model().externalMoves().externalTransferMode(), mode);
        for (TransferMode row : {TransferMode::backup, TransferMode::relocate, TransferMode::move}) {
            const QColor radio = panel.modeRadio(row)->property("radioColor").value<QColor>();
            const QColor title = panel.modeTitle(row)->palette().color(panel.modeTitle(row)->foregroundRole());
            if (row != mode) {
                QCOMPARE(radio, shellcolors::secondaryText());
                QCOMPARE(title, kindcolors::primaryText());
            } else if (row == TransferMode::move) {
                QCOMPARE(radio, kindcolors::red()); // the one destructive choice
                QCOMPARE(title, kindcolors::red());
            } else {
                QCOMPARE(radio, shellcolors::accent());
                QCOMPARE(title, kindcolors::primaryText());
            }
        }
        // While any run goes on the rows and the add button do nothing.
        model().transferActivity().setActiveTransfer(ActiveTransfer::externalToLibrary());
        const TransferMode other = mode == TransferMode::move ? TransferMode::backup : TransferMode::move;
        QTest::mouseClick(panel.modeRow(other), Qt::LeftButton);
        QCOMPARE(model().externalMoves().externalTransferMode(), mode);
        QVERIFY(!panel.addButton()->isEnabled());
        model().transferActivity().setActiveTransfer(ActiveTransfer::none());
        QVERIFY(panel.modeRow(other)->isEnabled());
    }

    // ---- a folder's card ----

    // The ids a dropped text names, each once, in the payload's order.
    void payloads_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QList<int>>("ids"); // indexes into three known ids
        const QString a = dragIdText(QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111")));
        const QString b = dragIdText(QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222")));
        const QString c = dragIdText(QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333")));
        QTest::newRow("three") << a + "," + b + "," + c << QList<int>{0, 1, 2};
        QTest::newRow("an empty piece between two commas") << a + ",," + b + "," + c << QList<int>{0, 1, 2};
        QTest::newRow("trailing and leading commas") << "," + a + "," << QList<int>{0};
        QTest::newRow("one malformed piece") << a + ",not-an-id," + c << QList<int>{0, 2};
        QTest::newRow("a piece one character short") << a + "," + b.left(35) << QList<int>{0};
        QTest::newRow("a blank before an id") << a + ", " + b << QList<int>{0};
        QTest::newRow("a blank after an id") << a + " ," + b << QList<int>{1};
        QTest::newRow("braces") << "{" + a + "}," + c << QList<int>{2};
        QTest::newRow("one id repeated") << a + "," + b + "," + a << QList<int>{0, 1};
        QTest::newRow("repeated in lower case") << a + "," + a.toLower() << QList<int>{0};
        QTest::newRow("empty") << "" << QList<int>{};
        QTest::newRow("commas only") << ",,," << QList<int>{};
    }
    void payloads()
    {
        QFETCH(QString, payload);
        QFETCH(QList<int>, ids);
        const QList<QUuid> known{QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111")),
                                 QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222")),
                                 QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"))};
        QList<QUuid> expected;
        for (int index : ids)
            expected.append(known[index]);
        QCOMPARE(Page3ExternalDestinationFolderSection::droppedIds(payload), expected);
    }

    // A media drop on a card reaches the page model once per drop with each
    // id once; ids it cannot take come back in its notice, which the panel
    // shows. A text naming no id calls nothing.
    void mediaDropOnACard_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("skipped"); // -1: the model is not called
        const QString a = dragIdText(QUuid::createUuid());
        const QString b = dragIdText(QUuid::createUuid());
        QTest::newRow("two ids, one repeated") << a + "," + b + "," + a << 2;
        QTest::newRow("one id after a blank piece") << ", " + a + "," + b << 1;
        QTest::newRow("nothing readable") << "hello, world" << -1;
    }
    void mediaDropOnACard()
    {
        QFETCH(QString, payload);
        QFETCH(int, skipped);
        model().destinationFolders().setExternalDestinations({folder(rig->backup + "/Archive")});
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        Page3ExternalDestinationFolderSection *card = panel.sections().value(0);
        QVERIFY(card);
        QSignalSpy assigned(&model().externalAssignment(), &Page3ExternalAssignment::externalItemsAssigned);
        QMimeData mime;
        mime.setText(payload);
        const QPoint at = card->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(card->isDropTargeted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &drop);
        QVERIFY(drop.isAccepted()); // accepted whatever it holds
        QVERIFY(!card->isDropTargeted());
        if (skipped < 0) {
            drainEvents();
            QCOMPARE(assigned.size(), 0);
            QVERIFY(panel.banner()->isHidden());
            return;
        }
        QVERIFY(reached(assigned, 1));
        drainEvents();
        QCOMPARE(assigned.size(), 1);
        QVERIFY(panel.banner()->isVisible());
        QVERIFY(panel.bannerText()->text().endsWith(QStringLiteral(": %1").arg(skipped)));
    }

    // Removing a folder: an empty one goes at once; one with files asks,
    // naming the folder between single quotation marks; Cancel keeps it.
    void removeFlow_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("answer"); // "" no question, else the button pressed
        QTest::newRow("empty: removed without asking") << 0 << "";
        QTest::newRow("two files, cancel") << 2 << "cancel";
        QTest::newRow("two files, remove") << 2 << "remove";
        QTest::newRow("one file, remove") << 1 << "remove";
    }
    void removeFlow()
    {
        QFETCH(int, items);
        QFETCH(QString, answer);
        const Page3ExternalDestination archive = folder(rig->backup + "/Archive", items);
        const Page3ExternalDestination other = folder(rig->backup + "/Archive 2", 1);
        model().destinationFolders().setExternalDestinations({archive, other});
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        Page3ExternalDestinationFolderSection *card = panel.sections().value(0);
        QTest::mouseClick(card->removeButton(), Qt::LeftButton);
        if (answer.isEmpty()) {
            QVERIFY(!card->removeAlert());
            QCOMPARE(namesOf(model().destinationFolders().externalDestinations()), QStringList{"Archive 2"});
            return;
        }
        QMessageBox *alert = card->removeAlert();
        QVERIFY(alert);
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QVERIFY(alert->text().contains(QStringLiteral("‘Archive’")));
        QCOMPARE(namesOf(model().destinationFolders().externalDestinations()), (QStringList{"Archive", "Archive 2"}));
        auto *button = alert->findChild<QPushButton *>(answer == "cancel" ? "externalRemoveCancel"
                                                                          : "externalRemoveConfirm");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(namesOf(model().destinationFolders().externalDestinations()),
                 answer == "cancel" ? (QStringList{"Archive", "Archive 2"}) : QStringList{"Archive 2"});
        QVERIFY(QFileInfo(rig->backup).isDir()); // nothing on disk goes
    }

    // What a card shows for its count, its state and whose run goes on.
    void cardState_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("state"); // FolderTransferState::Kind
        QTest::addColumn<QString>("running"); // "", "this", "other", "library"
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("clearShown");
        QTest::addColumn<bool>("cancelledGlyph");
        using K = FolderTransferState::Kind;
        QTest::newRow("empty") << 0 << int(K::idle) << "" << false << false << false;
        QTest::newRow("one file") << 1 << int(K::idle) << "" << true << false << false;
        QTest::newRow("two files") << 2 << int(K::idle) << "" << true << true << false;
        QTest::newRow("two files, completed") << 2 << int(K::completed) << "" << true << false << false;
        QTest::newRow("two files, cancelled") << 2 << int(K::cancelled) << "" << true << true << true;
        QTest::newRow("another folder's move") << 2 << int(K::idle) << "other" << false << true << false;
        QTest::newRow("a library transfer") << 2 << int(K::idle) << "library" << false << true << false;
        QTest::newRow("its own move") << 2 << int(K::transferring) << "this" << false << false << false;
    }
    void cardState()
    {
        QFETCH(int, items);
        QFETCH(int, state);
        QFETCH(QString, running);
        QFETCH(bool, startEnabled);
        QFETCH(bool, clearShown);
        QFETCH(bool, cancelledGlyph);
        Page3ExternalDestination archive = folder(rig->backup + "/Archive", items);
        archive.transferState.kind = FolderTransferState::Kind(state);
        const Page3ExternalDestination other = folder(rig->backup + "/Archive 2", 1);
        model().destinationFolders().setExternalDestinations({archive, other});
        if (running == "this")
            model().transferActivity().setActiveTransfer(ActiveTransfer::externalToExternal(archive.id));
        if (running == "other")
            model().transferActivity().setActiveTransfer(ActiveTransfer::externalToExternal(other.id));
        if (running == "library")
            model().transferActivity().setActiveTransfer(ActiveTransfer::libraryToExternal(QUuid::createUuid()));
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        Page3ExternalDestinationFolderSection *card = panel.sections().value(0);
        const bool active = running == "this";
        QCOMPARE(card->progressHeader()->isVisible(), active);
        QCOMPARE(card->startButton()->isVisible(), !active);
        QCOMPARE(card->removeButton()->isVisible(), !active);
        QCOMPARE(card->startButton()->isEnabled(), startEnabled);
        QCOMPARE(card->clearButton()->isVisible(), clearShown);
        QCOMPARE(card->cancelledGlyph()->isVisible(), cancelledGlyph);
        QCOMPARE(card->countBadge()->isVisible(), !active && items > 0);
        QCOMPARE(card->emptyText()->isVisible(), items == 0);
        QCOMPARE(card->itemList()->isVisible(), items > 0);
        // The rows lose their remove mark while the folder's own move runs.
        const QRect row(0, 0, 300, 24);
        QCOMPARE(card->rowDelegate()->removeRect(row, card->font()).isEmpty(), active);
        QCOMPARE(card->pathLabel()->fullText(), archive.displayPath());
    }

    // The expand control flips the model's flag and the body follows.
    void expandAndCollapse()
    {
        const Page3ExternalDestination archive = folder(rig->backup + "/Archive", 2);
        model().destinationFolders().setExternalDestinations({archive});
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        Page3ExternalDestinationFolderSection *card = panel.sections().value(0);
        QVERIFY(card->itemList()->isVisible());
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QVERIFY(!model().destinationFolders().externalDestinations()[0].isExpanded);
        QVERIFY(!card->itemList()->isVisible());
        QCOMPARE(panel.sections().value(0), card); // the same card, not a new one
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QVERIFY(card->itemList()->isVisible());
    }

    // A click on a row's mark removes that file only; the clear control
    // empties the list.
    void rowRemoveAndClear()
    {
        const Page3ExternalDestination archive = folder(rig->backup + "/Archive", 3);
        model().destinationFolders().setExternalDestinations({archive});
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.resize(480, 600);
        panel.show();
        Page3ExternalDestinationFolderSection *card = panel.sections().value(0);
        QListView *list = card->itemList();
        const QRect second = list->visualRect(list->model()->index(1, 0));
        const QRect mark = card->rowDelegate()->removeRect(second, list->font());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() - QPoint(60, 0)); // beside: nothing
        QCOMPARE(model().destinationFolders().externalDestinations()[0].assignedItems.size(), 3);
        // The row below the one removed keeps its index: the row goes, the
        // list is not reset.
        const QPersistentModelIndex below(list->model()->index(2, 0));
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
        const QList<ExternalTransferItem> left = model().destinationFolders().externalDestinations()[0].assignedItems;
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].id, archive.assignedItems[0].id);
        QCOMPARE(left[1].id, archive.assignedItems[2].id);
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(below.row(), 1);
        QCOMPARE(below.data(ExternalItemsModel::IdRole).toUuid(), archive.assignedItems[2].id);
        QVERIFY(reset.isEmpty());
        QTest::mouseClick(card->clearButton(), Qt::LeftButton);
        QVERIFY(model().destinationFolders().externalDestinations()[0].assignedItems.isEmpty());
        QVERIFY(card->emptyText()->isVisible());
    }

    // A live status reaches the row before the stored one.
    void liveStatusRepaintsItsRow()
    {
        const Page3ExternalDestination archive = folder(rig->backup + "/Archive", 2);
        model().destinationFolders().setExternalDestinations({archive});
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.show();
        auto *items = qobject_cast<ExternalItemsModel *>(panel.sections().value(0)->itemList()->model());
        QSignalSpy changed(items, &QAbstractItemModel::dataChanged);
        model().transferActivity().activityState().setFileStatusUpdates({{archive.assignedItems[1].id, TransferFileStatus::completed()}});
        QCOMPARE(items->statusAt(1).kind, TransferFileStatus::Kind::completed);
        QCOMPARE(items->statusAt(0).kind, TransferFileStatus::Kind::pending);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    }

    // Kilobytes to gigabytes only, a blank between number and unit.
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 KB";
        QTest::newRow("below a kilobyte") << qint64(600) << "1 KB";
        QTest::newRow("kilobytes") << qint64(12'000) << "12 KB";
        QTest::newRow("gigabytes") << qint64(1'200'000'000) << "1.2 GB";
        QTest::newRow("terabytes stay in GB") << qint64(5'000'000'000'000) << "5,000 GB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(externalItemSizeText(bytes), text);
    }

    // Each card's folder button opens its own folder through the file
    // manager the panel was given, also beside a folder sharing its prefix.
    void eachCardOpensItsOwnFolder()
    {
        model().destinationFolders().setExternalDestinations({folder(rig->backup + "/Archive", 1), folder(rig->backup + "/Archive 2", 1)});
        QStringList opened;
        Page3ScreenServices services = screenServicesOf(model());
        services.files.open = [&](const QString &path) { opened.append(path); };
        services.files.reveal = [&](const QString &path) { opened.append("reveal " + path); };
        ExternalToExternalPanel panel(model(), services);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.sections().size(), 2);
        for (int card : {1, 0})
            QTest::mouseClick(panel.sections().value(card)->openButton(), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{rig->backup + "/Archive 2", rig->backup + "/Archive"}));
    }

    // The panel as drawn with a selected move and two folders, one moving:
    // the move's radio is red, the running folder shows its progress where
    // its buttons were. The PNG is kept to look at.
    void grabWhileMoving()
    {
        const Page3ExternalDestination moving = folder(rig->backup + "/Archive", 3);
        const Page3ExternalDestination waiting = folder(rig->backup + "/Archive 2", 2);
        model().destinationFolders().setExternalDestinations({moving, waiting});
        model().externalMoves().setExternalTransferMode(TransferMode::move);
        model().transferActivity().setActiveTransfer(ActiveTransfer::externalToExternal(moving.id));
        model().transferActivity().beginTransferActivity(moving.id, moving.name, 3'600'000);
        model().transferActivity().reportTransferProgress(1'200'000, 3'600'000, "clip 1.mov");
        model().transferActivity().activityState().setFileStatusUpdates({{moving.assignedItems[0].id, TransferFileStatus::completed()}});
        model().externalAssignment().setExternalAssignNotice(QStringLiteral("1 item can't be moved between external folders"));
        ExternalToExternalPanel panel(model(), screenServicesOf(model()));
        panel.resize(520, 560);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QImage image = panel.grab().toImage();
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
        image.save(QStringLiteral(RC_ARTEFACT_DIR "/external-panel-moving.png"));
#endif
        const double ratio = image.devicePixelRatio();
        auto onImage = [&](const QWidget *widget) {
            const QRect r(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
            return QRect(QPoint(qRound(r.left() * ratio), qRound(r.top() * ratio)),
                         QPoint(qRound(r.right() * ratio), qRound(r.bottom() * ratio)));
        };
        QVERIFY(dominantPixels(image, onImage(panel.modeRadio(TransferMode::move)), true) > 10);
        QCOMPARE(dominantPixels(image, onImage(panel.modeRadio(TransferMode::backup)), true), 0);
        QVERIFY(dominantPixels(image, onImage(panel.modeTitle(TransferMode::move)), true) > 10);
        QCOMPARE(dominantPixels(image, onImage(panel.modeTitle(TransferMode::relocate)), true), 0);
        Page3ExternalDestinationFolderSection *running = panel.sections().value(0);
        Page3ExternalDestinationFolderSection *other = panel.sections().value(1);
        QVERIFY(running->progressHeader()->isVisible());
        QVERIFY(!running->startButton()->isVisible());
        QVERIFY(other->startButton()->isVisible());
        // Progress reported while the cards are up shows on the running
        // card alone, not on every card of the panel.
        model().transferActivity().reportTransferProgress(1'800'000, 3'600'000, "clip 2.mov");
        QVERIFY(running->progressHeader()->isVisible());
        QVERIFY(!other->progressHeader()->isVisibleTo(&panel));
        QVERIFY(!other->startButton()->isEnabled());
        // The progress bar's blue fill is drawn in the running card's header,
        // and not in the waiting one's.
        QVERIFY(dominantPixels(image, onImage(running->progressHeader()), false) > 10);
        QCOMPARE(dominantPixels(image, onImage(other->removeButton()->parentWidget()), false), 0);
        QVERIFY(panel.banner()->isVisible());
    }
};

QTEST_MAIN(TestExternalPanel)
#include "tst_externalpanel.moc"

#include "../page3/Page3Testing.h"
#include "Page3ScreenTesting.h"

#include "core/JsonCoding.h"
#include "core/Localizable.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3VolumeReactions.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/views/AssignedFilesListContent.h"
#include "pages/management/views/ClearListButton.h"
#include "pages/management/views/DestinationFolderSection.h"
#include "pages/management/views/DestinationModeTabBar.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3ContentView.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/TransferModeOptionRow.h"
#include "pages/management/views/TransferModePanel.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;
using namespace std::chrono_literals;

namespace {

// The brightest pixel's lightness inside a rectangle of an image.
int brightestIn(const QImage &image, const QRect &rect)
{
    int best = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x)
            best = std::max(best, QColor(image.pixel(x, y)).lightness());
    return best;
}

int accentPixelsIn(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
            const QColor c(image.pixel(x, y));
            count += c.blue() > 200 && c.red() < 60;
        }
    return count;
}

void sendDrop(QWidget *target, const QString &text, bool drop)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (drop) {
        QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

} // namespace

class TestPage3Screen : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    QList<FCPMediaFile> files;
    QUuid one;
    QUuid two;

    QString libraryPath() const { return rig->env.root() + "/Trip.fcpbundle"; }
    // Drops are applied once their card's folder was checked, in order: an
    // empty drop back waits behind the ones before it.
    void settleDrops() { await(rig->model->assignment().unassignFiles({})); }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
        const QString media = libraryPath() + "/Day.fcpevent/Original Media/";
        files = {mediaFile(media + "arrival.mov"), mediaFile(media + "beach.mov"),
                 mediaFile(media + "wind.wav", MediaKind::audio), mediaFile(media + "sunset.jpg", MediaKind::image)};
        rig->store.saveLibraryData(libraryPath(), libraryRecord(libraryPath(), files, {}));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath());
        QVERIFY(reached(applied, 1));
        drainEvents();
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
        QDir().mkpath(rig->backup + "/One");
        QDir().mkpath(rig->backup + "/Two");
        await(rig->model->assignment().addTransferDestination(rig->backup + "/One"));
        await(rig->model->assignment().addTransferDestination(rig->backup + "/Two"));
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 2);
        one = rig->model->destinationFolders().destinations().at(0).id;
        two = rig->model->destinationFolders().destinations().at(1).id;
        await(rig->model->assignment().assignFiles({files[0].id}, one));
        await(rig->model->assignment().assignFiles({files[1].id}, two));
    }
    void cleanup() { rig.reset(); }

    // The transfer panel offers backup and move with their descriptions, on
    // the same rows as the external panel: the chosen move reads red, and a
    // run disables the choice.
    void transferOptions_data()
    {
        QTest::addColumn<TransferMode>("chosen");
        QTest::newRow("backup") << TransferMode::backup;
        QTest::newRow("move") << TransferMode::move;
    }
    void transferOptions()
    {
        QFETCH(TransferMode, chosen);
        setLocalizationLanguage(QLocale::English);
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        auto *panel = view.findChild<TransferModePanel *>();
        QVERIFY(panel);
        const QList<TransferModeOptionRow *> rows = panel->options();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->mode(), TransferMode::backup);
        QCOMPARE(rows[1]->mode(), TransferMode::move);
        QCOMPARE(rows[0]->description()->text(), localized(QStringLiteral("export_mode_backup_desc")));
        QCOMPARE(rows[1]->description()->text(), localized(QStringLiteral("export_mode_move_desc")));
        for (TransferModeOptionRow *row : rows)
            QVERIFY(!row->description()->text().startsWith(QStringLiteral("export_")));
        QTest::mouseClick(rows[chosen == TransferMode::move ? 1 : 0], Qt::LeftButton);
        QCOMPARE(rig->model->transfer().transferMode(), chosen);
        for (TransferModeOptionRow *row : rows) {
            const QColor radio = row->radio()->property("radioColor").value<QColor>();
            const QColor title = row->title()->palette().color(row->title()->foregroundRole());
            const QColor description = row->description()->palette().color(row->description()->foregroundRole());
            const bool selected = row->mode() == chosen;
            QCOMPARE(radio, !selected                          ? shellcolors::secondaryText()
                            : row->mode() == TransferMode::move ? kindcolors::red()
                                                                : shellcolors::accent());
            QCOMPARE(title, selected && row->mode() == TransferMode::move ? kindcolors::red() : kindcolors::primaryText());
            QCOMPARE(description, selected ? kindcolors::primaryText() : shellcolors::secondaryText());
        }
        rig->model->transferActivity().setActiveTransfer(ActiveTransfer::libraryToExternal(two));
        for (TransferModeOptionRow *row : rows)
            QVERIFY(!row->isEnabled());
        const TransferMode other = chosen == TransferMode::move ? TransferMode::backup : TransferMode::move;
        QTest::mouseClick(rows[other == TransferMode::move ? 1 : 0], Qt::LeftButton);
        QCOMPARE(rig->model->transfer().transferMode(), chosen);
        setLocalizationLanguage(std::nullopt);
    }

    void pageDuringATransfer()
    {
        // Card "Two" is being transferred.
        rig->model->transferActivity().setActiveTransfer(ActiveTransfer::libraryToExternal(two));
        ActiveTransferState state =
            ActiveTransferState::started(two, QStringLiteral("Two"), 1000, rig->clock.now());
        state.progress = 0.42;
        state.bytesPerSecond = 2.5e6;
        state.etaSeconds = 125;
        state.etaAnchorAt = rig->clock.now();
        rig->model->transferActivity().activityState().setActiveTransferState(state);

        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *list = view.findChild<MediaListView *>();
        QVERIFY(list);
        const auto rowOf = [&](const QUuid &id) {
            for (int row = 0; row < list->rows().rowCount(); ++row)
                if (list->rows().index(row).data(Page3MediaListModel::FileIdRole).toUuid() == id)
                    return row;
            return -1;
        };
        const int assignedRow = rowOf(files[0].id);
        const int freeRow = rowOf(files[2].id);
        QVERIFY(assignedRow >= 0 && freeRow >= 0);
        const QImage listImage = list->viewport()->grab().toImage();
        const QRect assignedRect = list->visualRect(list->rows().index(assignedRow));
        const QRect freeRect = list->visualRect(list->rows().index(freeRow));
        // The assigned row is drawn at 40 %: its brightest text is far darker.
        const int assignedLight = brightestIn(listImage, assignedRect);
        const int freeLight = brightestIn(listImage, freeRect);
        QVERIFY2(assignedLight < freeLight * 0.7, qPrintable(QString("%1 vs %2").arg(assignedLight).arg(freeLight)));

        // Assigning a shown row repaints that row alone.
        QSignalSpy rowChanged(&list->rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy rowsReset(&list->rows(), &QAbstractItemModel::modelReset);
        await(rig->model->assignment().assignFiles({files[2].id}, one));
        QCOMPARE(rowChanged.size(), 1);
        QCOMPARE(rowChanged.first().at(0).toModelIndex().row(), freeRow);
        QVERIFY(std::get<FileRow>(list->rows().rowAt(freeRow).value).isAssigned);
        QCOMPARE(rowsReset.size(), 0);

        auto *header = view.findChild<QWidget *>("page3TransferPanel")->findChild<TransferProgressHeaderView *>();
        QVERIFY(header && header->isVisible());
        QCOMPARE(header->remainingText(), QStringLiteral("About 2 min 5 s left"));
        rig->clock.advance(10s);
        header->tick();
        QCOMPARE(header->remainingText(), QStringLiteral("About 1 min 55 s left"));

        // A drag hovering card "One" lights it up.
        DestinationFolderSection *cardOne = nullptr;
        for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
            if (card->destinationId() == one)
                cardOne = card;
        QVERIFY(cardOne);
        sendDrop(cardOne, encodeDragPayload({files[2].id}), false);
        QVERIFY(cardOne->isDropHighlighted());
        QVERIFY(accentPixelsIn(cardOne->grab().toImage(), cardOne->rect()) > 50);

        const QImage page = view.grab().toImage();
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
        QVERIFY(page.save(QStringLiteral(RC_ARTEFACT_DIR "/page3-transfer.png")));
#endif
        QVERIFY(!page.isNull());
    }

    void dropsWhileACardRuns()
    {
        rig->model->transferActivity().setActiveTransfer(ActiveTransfer::libraryToExternal(two));
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        DestinationFolderSection *cardOne = nullptr;
        DestinationFolderSection *cardTwo = nullptr;
        for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
            (card->destinationId() == one ? cardOne : cardTwo) = card;
        QVERIFY(cardOne && cardTwo);
        // The running card offers no clear-list button and no removal, its
        // rows no remove buttons; a card of one file needs no clear control.
        const auto clearOf = [](DestinationFolderSection *card) { return card->findChild<ClearListButton *>(); };
        const auto rowsOf = [](DestinationFolderSection *card) {
            return &card->findChild<AssignedFilesListContent *>()->rows();
        };
        QVERIFY(clearOf(cardTwo)->isHidden());
        QVERIFY(clearOf(cardOne)->isHidden());
        QVERIFY(!cardTwo->findChild<QToolButton *>(QStringLiteral("page3Start"))->isEnabled());
        QVERIFY(!rowsOf(cardTwo)->rowAt(0).canRemove);
        QVERIFY(rowsOf(cardOne)->rowAt(0).canRemove);
        const auto idsOn = [&](const QUuid &destination) {
            QList<QUuid> ids;
            for (const TransferDestination &d : rig->model->destinationFolders().destinations())
                if (d.id == destination)
                    for (const TransferFileItem &item : d.assignedFiles)
                        ids.append(item.id);
            return ids;
        };
        // Nothing moves into the running card, nothing leaves it.
        sendDrop(cardTwo, encodeDragPayload({files[0].id, files[2].id}), true);
        settleDrops();
        QCOMPARE(idsOn(two), QList<QUuid>{files[1].id});
        QCOMPARE(idsOn(one), QList<QUuid>{files[0].id});
        sendDrop(cardOne, encodeDragPayload({files[1].id, files[2].id}), true);
        settleDrops();
        QCOMPARE(idsOn(two), QList<QUuid>{files[1].id});
        QCOMPARE(idsOn(one), (QList<QUuid>{files[0].id, files[2].id}));
        QVERIFY(!clearOf(cardOne)->isHidden());
        QVERIFY(clearOf(cardTwo)->isHidden());
        QCOMPARE(rowsOf(cardOne)->rowCount(), 2);
        // A drop back on the media list keeps the running card's rows too.
        sendDrop(view.findChild<MediaListView *>()->viewport(),
                 encodeDragPayload({files[1].id, files[2].id}), true);
        settleDrops();
        QCOMPARE(idsOn(two), QList<QUuid>{files[1].id});
        QCOMPARE(idsOn(one), QList<QUuid>{files[0].id});
    }

    void dropsWhenIdle()
    {
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        DestinationFolderSection *cardOne = nullptr;
        for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
            if (card->destinationId() == one)
                cardOne = card;
        // Move before assign: beach leaves Two, wind is new, both land on One.
        sendDrop(cardOne, encodeDragPayload({files[1].id, files[2].id}), true);
        settleDrops();
        QList<QUuid> onOne;
        for (const TransferFileItem &item : rig->model->destinationFolders().destinations().at(0).assignedFiles)
            onOne.append(item.id);
        QCOMPARE(onOne, (QList<QUuid>{files[0].id, files[1].id, files[2].id}));
        QVERIFY(rig->model->destinationFolders().destinations().at(1).assignedFiles.isEmpty());
    }

    // Clicks on the media list as a person makes them (Shift extends from
    // the last click, Ctrl adds one), then a drag from a row: the rows
    // selected and what the drag carries, by their place in the list (1 is
    // the first file row), in the mode that lists the library's links: each
    // leads to a file on "Media" but 5, which leads nowhere.
    void clicksSelectAndTheDragCarriesTheReachableFiles_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("modifiers"); // one a click
        QTest::addColumn<int>("dragFrom");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("carried");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("click 1, shift-click 4") << QList<int>{1, 4} << QList<int>{none, shift} << 2
                                                << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4};
        QTest::newRow("click 4, shift-click 1") << QList<int>{4, 1} << QList<int>{none, shift} << 4
                                                << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4};
        QTest::newRow("a range over a link that leads nowhere")
            << QList<int>{3, 6} << QList<int>{none, shift} << 6 << QList<int>{3, 4, 5, 6} << QList<int>{3, 4, 6};
        QTest::newRow("shift-click extends from the last plain click")
            << QList<int>{1, 2, 5} << QList<int>{none, none, shift} << 3 << QList<int>{2, 3, 4, 5}
            << QList<int>{2, 3, 4};
        QTest::newRow("ctrl-click adds one") << QList<int>{1, 6} << QList<int>{none, ctrl} << 1 << QList<int>{1, 6}
                                             << QList<int>{1, 6};
        QTest::newRow("shift-click with no click before") << QList<int>{4} << QList<int>{shift} << 4
                                                          << QList<int>{4} << QList<int>{4};
        QTest::newRow("dragged from a row outside the selection")
            << QList<int>{1, 4} << QList<int>{none, shift} << 6 << QList<int>{6} << QList<int>{6};
        QTest::newRow("dragged from the link that leads nowhere")
            << QList<int>{3, 6} << QList<int>{none, shift} << 5 << QList<int>{3, 4, 5, 6} << QList<int>{};
    }

    void clicksSelectAndTheDragCarriesTheReachableFiles()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, modifiers);
        QFETCH(int, dragFrom);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, carried);
        const QString cards = rig->env.root() + "/Cards.fcpbundle";
        const QString media = cards + "/Day.fcpevent/Original Media/";
        const QString outside = rig->media + "/Shoot/";
        QList<FCPMediaFile> links;
        for (int number = 1; number <= 6; ++number) {
            const QString name = QStringLiteral("c%1.mov").arg(number);
            links.append(linkFile(media + name, outside + (number == 5 ? "gone.mov" : name)));
            if (number != 5)
                TestEnvironment::writeFile(outside + name, 10);
        }
        StoredLibraryData record = libraryRecord(cards, {}, links);
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(links[4].id)}; // as the last check found it
        rig->store.saveLibraryData(cards, record);
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::externalToExternal);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(cards);
        QVERIFY(reached(applied, 1));

        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *list = view.findChild<MediaListView *>();
        QVERIFY(list);
        // The file rows in the order shown, each with the number in its name.
        QList<QModelIndex> fileRows;
        QHash<QString, QUuid> idOfName;
        for (const FCPMediaFile &file : std::as_const(links))
            idOfName.insert(file.name, file.id);
        for (int row = 0; row < list->rows().rowCount(); ++row) {
            const QModelIndex index = list->rows().index(row);
            const QUuid id = index.data(Page3MediaListModel::FileIdRole).toUuid();
            if (id.isNull())
                continue;
            QCOMPARE(id, idOfName.value(QStringLiteral("c%1.mov").arg(fileRows.size() + 1)));
            fileRows.append(index);
        }
        QCOMPARE(fileRows.size(), 6);
        QCOMPARE(rig->model->linkStates().unreachableSymlinkIds(), QSet<QUuid>{links[4].id});
        const auto centreOf = [&](int number) { return list->visualRect(fileRows.at(number - 1)).center(); };
        const auto idsOf = [&](const QList<int> &numbers) {
            QSet<QUuid> ids;
            for (int number : numbers)
                ids.insert(fileRows.at(number - 1).data(Page3MediaListModel::FileIdRole).toUuid());
            return ids;
        };

        for (qsizetype i = 0; i < clicks.size(); ++i)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers.at(i)),
                              centreOf(clicks.at(i)));
        const QPoint from = centreOf(dragFrom);
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(list->viewport(), from + QPoint(0, QApplication::startDragDistance() + 4));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QCOMPARE(rig->model->selection().selectedFiles(), idsOf(selected));
        const QList<QDrag *> drags = list->findChildren<QDrag *>();
        QCOMPARE(drags.size(), 1);
        const QList<QUuid> sent = decodeDragPayload(drags.first()->mimeData()->text());
        QCOMPARE(sent.size(), carried.size());
        QCOMPARE(QSet<QUuid>(sent.cbegin(), sent.cend()), idsOf(carried));
    }

    // Each card's folder button opens its own folder, not its neighbour's,
    // through the file manager the screen was given.
    void eachCardOpensItsOwnFolder()
    {
        QStringList opened;
        Page3ScreenServices services = screenServicesOf(*rig->model);
        services.files.open = [&](const QString &path) { opened.append(path); };
        services.files.reveal = [&](const QString &path) { opened.append("reveal " + path); };
        Page3ContentView view(*rig->model, services, nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const QUuid &id : {two, one})
            for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
                if (card->destinationId() == id)
                    QTest::mouseClick(card->findChild<QToolButton *>(QStringLiteral("page3CardOpen")), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{rig->backup + "/Two", rig->backup + "/One"}));
    }

    // A folder dropped on a card is added as a destination, as on the
    // panel's free space; a text that names no media row is refused.
    void aFolderDroppedOnACardBecomesADestination()
    {
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        DestinationFolderSection *cardOne = nullptr;
        for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
            if (card->destinationId() == one)
                cardOne = card;
        QVERIFY(cardOne);
        QDir().mkpath(rig->backup + "/Three");
        QMimeData folder;
        folder.setUrls({QUrl::fromLocalFile(rig->backup + "/Three")});
        folder.setText(rig->backup + "/Three"); // file managers send the path as text too
        const QPoint at = cardOne->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cardOne, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cardOne, &drop);
        QTRY_COMPARE(rig->model->destinationFolders().destinations().size(), 3);
        QCOMPARE(rig->model->destinationFolders().destinations().at(2).name, QStringLiteral("Three"));
        QCOMPARE(rig->model->destinationFolders().destinations().at(0).assignedFiles.size(), 1); // the card's own list unchanged

        // The cards were laid out anew for the new destination.
        cardOne = nullptr;
        for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
            if (card->destinationId() == one)
                cardOne = card;
        QVERIFY(cardOne);
        QMimeData stray;
        stray.setText(QStringLiteral("not a media row"));
        QDragEnterEvent refused(at, Qt::CopyAction, &stray, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cardOne, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // The divider under the preview stops where the stored ratio does, with
    // two cards or five in a window of a usual height: the tab bar and the
    // destination panel stay on the page.
    void thePreviewDividerIsBounded_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("reaches");
        QTest::addColumn<bool>("external");
        QTest::newRow("down past the bound") << 2000 << 0.7 << 2 << 900 << true << false;
        QTest::newRow("up past the bound") << -2000 << 0.2 << 2 << 900 << true << false;
        // The destination list scrolls: its cards never hold the preview back.
        QTest::newRow("down past the bound over five cards") << 2000 << 0.7 << 5 << 900 << true << false;
        QTest::newRow("down over five cards, small window") << 2000 << 0.7 << 5 << 700 << false << false;
        QTest::newRow("up past the bound over five cards") << -2000 << 0.2 << 5 << 900 << true << false;
        // Its three options with their descriptions stay whole.
        QTest::newRow("external: down over five cards") << 2000 << 0.7 << 5 << 900 << false << true;
        QTest::newRow("external: down over five cards, small window") << 2000 << 0.7 << 5 << 700 << false << true;
        QTest::newRow("external: up past the bound over five cards") << -2000 << 0.2 << 5 << 900 << true << true;
    }
    void thePreviewDividerIsBounded()
    {
        QFETCH(int, drag);
        QFETCH(double, ratio);
        QFETCH(int, cards);
        QFETCH(int, height);
        QFETCH(bool, reaches);
        QFETCH(bool, external);
        // The external panel's cards, or the transfer cards beyond the two
        // of every row, each with a file.
        if (external) {
            rig->preferences.setPage3DestinationMode(DestinationPanelMode::externalToExternal);
            for (int i = 0; i < cards; ++i) {
                const QString folder = rig->backup + QStringLiteral("/Away %1").arg(i);
                QDir().mkpath(folder);
                await(rig->model->externalAssignment().addExternalDestination(folder));
            }
            QCOMPARE(rig->model->destinationFolders().externalDestinations().size(), cards);
        }
        for (int i = 2; i < cards && !external; ++i) {
            const QString folder = rig->backup + QStringLiteral("/Card %1").arg(i);
            QDir().mkpath(folder);
            await(rig->model->assignment().addTransferDestination(folder));
            await(rig->model->assignment().assignFiles({files[i % files.size()].id},
                                                       rig->model->destinationFolders().destinations().last().id));
        }
        QCOMPARE(rig->model->destinationFolders().destinations().size(), external ? 2 : cards);
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1400, height);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        drainEvents(); // the layouts the cards asked for
        auto *column = view.findChild<QSplitter *>(QStringLiteral("page3RightColumn"));
        QVERIFY(column);
        QSplitterHandle *handle = column->handle(1);
        const QPoint start = handle->rect().center();
        const auto mouse = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        mouse(QEvent::MouseMove, start + QPoint(0, drag), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, start + QPoint(0, drag), Qt::NoButton);
        const QList<int> sizes = column->sizes();
        const double shown = double(sizes.value(0)) / (sizes.value(0) + sizes.value(1));
        if (reaches) {
            QVERIFY2(std::abs(shown - ratio) < 0.01, qPrintable(QString::number(shown)));
        } else {
            // Short of the bound only by what cannot scroll (the tab bar, the
            // options, the headers): the cards' list scrolls.
            QVERIFY2(shown > 0.5, qPrintable(QString::number(shown)));
            QCOMPARE(sizes.value(1), column->widget(1)->minimumSizeHint().height());
            auto *list = external ? view.findChild<QScrollArea *>(QStringLiteral("externalFolderList"))
                                  : qobject_cast<QScrollArea *>(
                                        view.findChild<QWidget *>(QStringLiteral("page3Cards"))->parentWidget()->parentWidget());
            QVERIFY(list && list->isVisible());
            QVERIFY(list->viewport()->height() < list->widget()->height());
        }
        // What the page shows is what is stored.
        QVERIFY2(std::abs(rig->preferences.playerHeightRatio() - shown) < 0.005,
                 qPrintable(QString::number(rig->preferences.playerHeightRatio())));
        auto *tabs = view.findChild<DestinationModeTabBar *>();
        QVERIFY(tabs && tabs->isVisible());
        const QRect onPage(tabs->mapTo(&view, QPoint(0, 0)), tabs->size());
        QVERIFY(view.rect().contains(onPage));
        QVERIFY(tabs->height() >= tabs->minimumSizeHint().height());
    }

    void folderDropChecksOffTheGuiThread()
    {
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        auto *panel = view.findChild<TransferModePanel *>();
        QVERIFY(panel);
        QDir().mkpath(rig->backup + "/Three");
        QDir().mkpath(rig->backup + "/Four");
        QFile file(rig->backup + "/note.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(rig->backup + "/Three"), QUrl::fromLocalFile(rig->backup + "/note.txt"),
                       QUrl::fromLocalFile(rig->backup + "/Four")});
        QDragEnterEvent enter(panel->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        QDropEvent drop(panel->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QSignalSpy changed(&rig->model->destinationFolders(), &Page3DestinationFolders::destinationsChanged);
        QApplication::sendEvent(panel, &drop);
        QVERIFY(changed.isEmpty()); // the check has not come back yet
        QTRY_COMPARE(rig->model->destinationFolders().destinations().size(), 4);
        QCOMPARE(rig->model->destinationFolders().destinations().at(2).name, QStringLiteral("Three"));
        QCOMPARE(rig->model->destinationFolders().destinations().at(3).name, QStringLiteral("Four"));
        delete mime;
    }

    // A card whose folder is gone says so, and one whose drive is away names
    // the drive, to the eye and to a screen reader; a usable card, on another
    // drive, shows neither.
    void aCardSaysWhyItsFolderCannotBeUsed()
    {
        setLocalizationLanguage(QLocale::English);
        QDir().mkpath(rig->media + "/Three");
        await(rig->model->assignment().addTransferDestination(rig->media + "/Three"));
        const QUuid three = rig->model->destinationFolders().destinations().at(2).id;
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto badgeOf = [&view](const QUuid &id) -> CapsuleView * {
            for (DestinationFolderSection *card : view.findChildren<DestinationFolderSection *>())
                if (card->destinationId() == id)
                    return card->findChild<CapsuleView *>(QStringLiteral("page3CardVolumeBadge"));
            return nullptr;
        };
        const auto shown = [&](const QUuid &id) { return badgeOf(id) && badgeOf(id)->isVisibleTo(&view); };
        QVERIFY(badgeOf(one) && badgeOf(two) && badgeOf(three));
        QVERIFY(!shown(one) && !shown(two) && !shown(three));

        QVERIFY(QDir(rig->backup + "/Two").removeRecursively());
        await(rig->model->destinationPolling().recheckDestinations());
        QTRY_VERIFY(shown(two));
        QCOMPARE(badgeOf(two)->accessibleName(), QStringLiteral("The folder was deleted"));
        QVERIFY(!shown(one) && !shown(three));

        QSignalSpy handled(&rig->model->volumeReactions(), &Page3VolumeReactions::volumeHandled);
        rig->unmount(QStringLiteral("Backup"));
        QVERIFY(reached(handled, 1));
        QTRY_VERIFY(shown(one));
        QCOMPARE(badgeOf(one)->accessibleName(), QStringLiteral("Backup Drive not connected"));
        QVERIFY(!shown(three));
    }

    // The divider under the preview stops where the player box has the
    // media's proportions, 16:9 before the player tells them: a drag that
    // ends within 10 points of that height ends on it, one farther off stays
    // where it ends, and a double click goes there from anywhere.
    void thePreviewDividerSnapsToTheMediaAspect_data()
    {
        QTest::addColumn<int>("offBy"); // points from the snap height where the drag ends
        QTest::addColumn<bool>("snaps");
        QTest::newRow("9 above") << -9 << true;
        QTest::newRow("9 below") << 9 << true;
        QTest::newRow("12 above") << -12 << false;
        QTest::newRow("12 below") << 12 << false;
    }
    void thePreviewDividerSnapsToTheMediaAspect()
    {
        QFETCH(int, offBy);
        QFETCH(bool, snaps);
        rig->preferences.setPlayerHeightRatio(0.6);
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1400, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        drainEvents();
        auto *column = view.findChild<QSplitter *>(QStringLiteral("page3RightColumn"));
        auto *preview = view.findChild<QSplitter *>(QStringLiteral("page3Preview"));
        QVERIFY(column && preview);
        const int available = column->sizes().value(0) + column->sizes().value(1);
        const double snapHeight = preview->sizes().value(0) * 9.0 / 16.0; // the player's width at 16:9
        QVERIFY(snapHeight > available * 0.2 + 12 && snapHeight < column->sizes().value(0) - 12);
        QSplitterHandle *handle = column->handle(1);
        const QPoint start = handle->rect().center();
        const int drag = int(std::lround(snapHeight)) + offBy - column->sizes().value(0);
        const auto mouse = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        mouse(QEvent::MouseMove, start + QPoint(0, drag), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, start + QPoint(0, drag), Qt::NoButton);
        const double ended = column->sizes().value(0);
        QVERIFY2(std::abs(ended - (snaps ? snapHeight : snapHeight + offBy)) <= 1.5,
                 qPrintable(QStringLiteral("ended at %1, snap height %2").arg(ended).arg(snapHeight)));
        QVERIFY(std::abs(rig->preferences.playerHeightRatio() - ended / available) <= 0.005);

        rig->preferences.setPlayerHeightRatio(0.6);
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        mouse(QEvent::MouseMove, start + QPoint(0, -40), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, start + QPoint(0, -40), Qt::NoButton);
        QMouseEvent twice(QEvent::MouseButtonDblClick, start, handle->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &twice);
        QVERIFY(std::abs(column->sizes().value(0) - snapHeight) <= 1.5);
        QVERIFY(std::abs(rig->preferences.playerHeightRatio() - snapHeight / available) <= 0.005);
    }

    // Each folder dropped on the transfer panel that lies in iCloud Drive
    // asks first, one alert at a time in the drop's order; the answer keeps
    // or drops that folder alone, and a folder beside it is added unasked.
    void droppedICloudFoldersAskOneByOne_data()
    {
        QTest::addColumn<QString>("firstAnswer");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("continue") << "iCloudContinue" << QStringList{"Cloud", "Three", "Cloud 2"};
        QTest::newRow("cancel") << "iCloudCancel" << QStringList{"Three", "Cloud 2"};
    }
    void droppedICloudFoldersAskOneByOne()
    {
        QFETCH(QString, firstAnswer);
        QFETCH(QStringList, added);
        Page3ContentView view(*rig->model, screenServicesOf(*rig->model), nullptr);
        view.resize(1280, 800);
        view.show();
        auto *panel = view.findChild<TransferModePanel *>();
        QVERIFY(panel);
        const QString drive = rig->env.root() + "/Users/me/Library/Mobile Documents/com~apple~CloudDocs";
        QDir().mkpath(rig->backup + "/Three");
        QDir().mkpath(drive + "/Cloud");
        QDir().mkpath(drive + "/Cloud 2");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(drive + "/Cloud"), QUrl::fromLocalFile(rig->backup + "/Three"),
                      QUrl::fromLocalFile(drive + "/Cloud 2")});
        QDragEnterEvent enter(panel->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        QDropEvent drop(panel->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drop);

        const auto openAlert = [&view]() -> QMessageBox * {
            const QList<QMessageBox *> boxes = view.findChildren<QMessageBox *>(QStringLiteral("iCloudLibraryWarning"));
            QMessageBox *open = nullptr;
            for (QMessageBox *box : boxes)
                if (box->isVisible()) {
                    if (open)
                        return nullptr; // two at once
                    open = box;
                }
            return open;
        };
        QTRY_VERIFY(openAlert());
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 2); // nothing added before the answer
        QTest::mouseClick(openAlert()->findChild<QPushButton *>(firstAnswer), Qt::LeftButton);
        // The local folder is added unasked; the second iCloud folder asks anew.
        QTRY_VERIFY(openAlert());
        QTRY_COMPARE(rig->model->destinationFolders().destinations().size(), firstAnswer == "iCloudContinue" ? 4 : 3);
        QTest::mouseClick(openAlert()->findChild<QPushButton *>(QStringLiteral("iCloudContinue")), Qt::LeftButton);
        QTRY_COMPARE(rig->model->destinationFolders().destinations().size(), 2 + added.size());
        QStringList names;
        for (const TransferDestination &destination : rig->model->destinationFolders().destinations().mid(2))
            names.append(destination.name);
        QCOMPARE(names, added);
        QVERIFY(!openAlert());
    }
};

QTEST_MAIN(TestPage3Screen)
#include "tst_page3screen.moc"

// The assigned-file row and the list of one destination: what a row
// compares, which status it shows, what it draws in each state (painted
// offscreen and read back by pixel), and what a click, the cross and a
// status update do on the real page model.

#include "../page3/Page3Testing.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/views/AssignedFileRow.h"
#include "pages/management/views/AssignedFilesListContent.h"
#include "pages/management/views/ClearListButton.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

using Kind = TransferFileStatus::Kind;

AssignedFileRow rowOf(const QUuid &id, MediaKind kind = MediaKind::video)
{
    AssignedFileRow row;
    row.itemId = id;
    row.file = mediaFile("/Volumes/Media/clip.mov", kind, 4096);
    row.file.id = id;
    row.file.size = QStringLiteral("4 KB");
    return row;
}

const QColor kBackground = shellcolors::grey(0.16);
constexpr int kWidth = 420;

QImage painted(const AssignedFileRow &row)
{
    const int height = assignedFileRowHeight(1.0);
    QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    paintAssignedFileRow(painter, QRectF(0, 0, kWidth, height), row, FileSizeDisplayState::unknown(), 0, 1.0);
    painter.end();
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `rect` close to `color`.
int countNear(const QImage &image, const QRectF &rect, const QColor &color)
{
    int count = 0;
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), color);
    return count;
}

// Pixels of `rect` that are not the bare background.
int inked(const QImage &image, const QRectF &rect, const QColor &background)
{
    int count = 0;
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += !near(image.pixelColor(x, y), background, 6);
    return count;
}

QColor over(const QColor &tint, double alpha, const QColor &base)
{
    return QColor::fromRgbF(float(tint.redF() * alpha + base.redF() * (1 - alpha)),
                            float(tint.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(tint.blueF() * alpha + base.blueF() * (1 - alpha)));
}

} // namespace

class TestAssignedFileRow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    QList<FCPMediaFile> files;
    QUuid destination;

    // A library of three files, all assigned to one destination on Backup.
    void setUpDestination()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
        const QString library = rig->env.root() + "/Trip.fcpbundle";
        const QString media = library + "/Day.fcpevent/Original Media/";
        files = {mediaFile(media + "arrival.mov"), mediaFile(media + "wind.wav", MediaKind::audio),
                 mediaFile(media + "sunset.jpg", MediaKind::image)};
        rig->store.saveLibraryData(library, libraryRecord(library, files, {}));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(library);
        QVERIFY(reached(applied, 1));
        rig->preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
        QDir().mkpath(rig->backup + "/Out");
        await(rig->model->assignment().addTransferDestination(rig->backup + "/Out"));
        destination = rig->model->destinationFolders().destinations().first().id;
        await(rig->model->assignment().assignFiles({files[0].id, files[1].id, files[2].id}, destination));
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 3);
    }

private slots:
    void cleanup() { rig.reset(); }

    // Equality decides a redraw: id, selection, removability and the
    // status, a failure's message included; nothing else of the file.
    void rowEquality_data()
    {
        QTest::addColumn<AssignedFileRow>("a");
        QTest::addColumn<AssignedFileRow>("b");
        QTest::addColumn<bool>("equal");
        const QUuid id = QUuid::createUuid();
        const AssignedFileRow base = rowOf(id);
        const auto with = [&](auto change) {
            AssignedFileRow row = base;
            change(row);
            return row;
        };
        QTest::newRow("same") << base << base << true;
        QTest::newRow("other name, same id") << base << with([](AssignedFileRow &r) { r.file.name = "x.mov"; }) << true;
        QTest::newRow("other id") << base << with([](AssignedFileRow &r) { r.file.id = QUuid::createUuid(); })
                                  << false;
        QTest::newRow("selected") << base << with([](AssignedFileRow &r) { r.isSelected = true; }) << false;
        QTest::newRow("not removable") << base << with([](AssignedFileRow &r) { r.canRemove = false; }) << false;
        const QList<std::pair<const char *, TransferFileStatus>> statuses{
            {"pending", TransferFileStatus::pending()},         {"transferring", TransferFileStatus::transferring()},
            {"completed", TransferFileStatus::completed()},     {"skipped", TransferFileStatus::skipped()},
            {"failed", TransferFileStatus::failed("disk full")}};
        for (qsizetype i = 0; i + 1 < statuses.size(); ++i) {
            const TransferFileStatus left = statuses.at(i).second;
            const TransferFileStatus right = statuses.at(i + 1).second;
            QTest::addRow("%s then %s", statuses.at(i).first, statuses.at(i + 1).first)
                << with([&](AssignedFileRow &r) { r.status = left; })
                << with([&](AssignedFileRow &r) { r.status = right; }) << false;
        }
        QTest::newRow("failed, other message")
            << with([](AssignedFileRow &r) { r.status = TransferFileStatus::failed("disk full"); })
            << with([](AssignedFileRow &r) { r.status = TransferFileStatus::failed("disk full."); }) << false;
        QTest::newRow("failed, same message")
            << with([](AssignedFileRow &r) { r.status = TransferFileStatus::failed("disk full"); })
            << with([](AssignedFileRow &r) { r.status = TransferFileStatus::failed("disk full"); }) << true;
        QTest::newRow("completed, stray text")
            << with([](AssignedFileRow &r) { r.status = {Kind::completed, "left over"}; })
            << with([](AssignedFileRow &r) { r.status = TransferFileStatus::completed(); }) << true;
    }
    void rowEquality()
    {
        QFETCH(AssignedFileRow, a);
        QFETCH(AssignedFileRow, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    // The live status of a running transfer wins whenever it names the
    // item; otherwise the item's own shows.
    void shownStatusSource_data()
    {
        QTest::addColumn<bool>("updatesEmpty");
        QTest::addColumn<bool>("updatesHoldItem");
        QTest::addColumn<int>("shown");
        QTest::newRow("no updates") << true << false << int(Kind::completed);
        QTest::newRow("updates of other files") << false << false << int(Kind::completed);
        QTest::newRow("update of this file") << false << true << int(Kind::failed);
    }
    void shownStatusSource()
    {
        QFETCH(bool, updatesEmpty);
        QFETCH(bool, updatesHoldItem);
        QFETCH(int, shown);
        const QUuid item = QUuid::createUuid();
        QHash<QUuid, TransferFileStatus> updates;
        if (!updatesEmpty)
            updates.insert(QUuid::createUuid(), TransferFileStatus::transferring());
        if (updatesHoldItem)
            updates.insert(item, TransferFileStatus::failed("gone"));
        QCOMPARE(int(shownStatus(item, TransferFileStatus::completed(), updates).kind), shown);
    }

    void rowsOfADestination()
    {
        TransferDestination empty;
        QVERIFY(assignedFileRows(empty, {}, {}, false).isEmpty());

        TransferDestination card;
        const FCPMediaFile a = mediaFile("/Volumes/Media/a.mov");
        const FCPMediaFile b = mediaFile("/Volumes/Media/b.wav", MediaKind::audio);
        card.assignedFiles = {TransferFileItem::assigned(a), TransferFileItem::assigned(b)};
        card.assignedFiles[1].status = TransferFileStatus::skipped();
        const QHash<QUuid, TransferFileStatus> live{{a.id, TransferFileStatus::transferring()}};
        const QList<AssignedFileRow> idle = assignedFileRows(card, live, {b.id}, false);
        QCOMPARE(idle.size(), 2);
        QCOMPARE(idle.at(0).itemId, a.id);
        QCOMPARE(idle.at(0).status.kind, Kind::transferring);
        QCOMPARE(idle.at(1).status.kind, Kind::skipped);
        QVERIFY(!idle.at(0).isSelected);
        QVERIFY(idle.at(1).isSelected);
        QVERIFY(idle.at(0).canRemove && idle.at(1).canRemove);
        for (const AssignedFileRow &row : assignedFileRows(card, live, {b.id}, true))
            QVERIFY(!row.canRemove);
    }

    // Each state as drawn: the status column's colour (nothing at all while
    // pending), the cross only when removable, the kind's symbol colour, and
    // the selection tint inside the outer padding only.
    void paintedStates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<TransferFileStatus>("status");
        QTest::addColumn<bool>("canRemove");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("statusColour"); // invalid: the column is empty
        QTest::newRow("pending") << int(MediaKind::video) << TransferFileStatus::pending() << true << false << QColor();
        QTest::newRow("transferring") << int(MediaKind::video) << TransferFileStatus::transferring() << true << false
                                      << shellcolors::secondaryText();
        QTest::newRow("completed") << int(MediaKind::audio) << TransferFileStatus::completed() << true << false
                                   << kindcolors::green();
        QTest::newRow("skipped") << int(MediaKind::image) << TransferFileStatus::skipped() << false << false
                                 << shellcolors::secondaryText();
        QTest::newRow("failed") << int(MediaKind::video) << TransferFileStatus::failed("disk full") << false << true
                                << kindcolors::red();
        QTest::newRow("failed, no message") << int(MediaKind::image) << TransferFileStatus::failed({}) << true << true
                                            << kindcolors::red();
    }
    void paintedStates()
    {
        QFETCH(int, kind);
        QFETCH(TransferFileStatus, status);
        QFETCH(bool, canRemove);
        QFETCH(bool, selected);
        QFETCH(QColor, statusColour);
        AssignedFileRow row = rowOf(QUuid::createUuid(), MediaKind(kind));
        row.status = status;
        row.canRemove = canRemove;
        row.isSelected = selected;
        const QImage image = painted(row);
        const AssignedFileRowGeometry geometry =
            assignedFileRowGeometry(QRectF(image.rect()), row, QStringLiteral("4 KB"), 1.0);
        const QColor base = selected ? over(shellcolors::accent(), 0.3, kBackground) : kBackground;

        QVERIFY(countNear(image, geometry.kindIcon, kindcolors::of(MediaKind(kind))) > 4);
        if (statusColour.isValid()) {
            QVERIFY(!geometry.status.isEmpty());
            QVERIFY2(countNear(image, geometry.status, statusColour) > 4, QTest::currentDataTag());
        } else {
            QVERIFY(geometry.status.isEmpty());
        }
        // Right of the size text nothing else is drawn for a pending row
        // that cannot be removed: checked through the cross's own area.
        QCOMPARE(geometry.remove.isEmpty(), !canRemove);
        if (canRemove)
            QVERIFY(inked(image, geometry.remove, base) > 4);
        // The tint: inside the inner padding's left edge, never in the 12
        // points outside it.
        const QPointF inside(geometry.background.left() + 3, geometry.background.center().y());
        QVERIFY(near(image.pixelColor(inside.toPoint()), base, 8));
        QVERIFY(near(image.pixelColor(QPoint(5, image.height() / 2)), kBackground, 4));
        QVERIFY(near(image.pixelColor(QPoint(kWidth - 5, image.height() / 2)), kBackground, 4));
        // The name is drawn, truncated in the middle when long.
        QVERIFY(inked(image, geometry.name, base) > 20);
    }

    void aLongNameIsTruncatedInTheMiddle()
    {
        AssignedFileRow row = rowOf(QUuid::createUuid());
        row.file.name = QStringLiteral("A very long clip name that cannot fit in the row at all, really not.mov");
        const AssignedFileRowGeometry geometry =
            assignedFileRowGeometry(QRectF(0, 0, 260, assignedFileRowHeight(1.0)), row, row.file.size, 1.0);
        QVERIFY(geometry.name.width() > 0);
        QVERIFY(geometry.name.right() < geometry.size.left());
        QVERIFY(geometry.size.right() < geometry.remove.left());
    }

    // On the page model: a status update repaints only its row, a changed
    // failure message is a change, an identical one is not, and the reset of
    // the activity brings the items' own statuses back.
    void liveStatusesRepaintTheirRowsOnly()
    {
        setUpDestination();
        AssignedFilesListContent list(*rig->model, destination);
        AssignedFilesModel &rows = list.rows();
        QCOMPARE(rows.rowCount(), 3);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        TransferActivityState &activity = rig->model->transferActivity().activityState();

        activity.setFileStatusUpdates({{files[1].id, TransferFileStatus::failed("disk full")}});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        QCOMPARE(rows.rowAt(1).status.error, QStringLiteral("disk full"));
        activity.setFileStatusUpdates({{files[1].id, TransferFileStatus::failed("disk full")},
                                       {files[0].id, TransferFileStatus::transferring()}});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
        activity.setFileStatusUpdates({{files[1].id, TransferFileStatus::failed("read-only")},
                                       {files[0].id, TransferFileStatus::transferring()}});
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        activity.setFileStatusUpdates({});
        QCOMPARE(rows.rowAt(0).status.kind, Kind::pending);
        QCOMPARE(rows.rowAt(1).status.kind, Kind::pending);
        QCOMPARE(changed.size(), 4); // rows 0 and 1 as one run
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 1);
        QVERIFY(reset.isEmpty());

        // The selection: only the rows that entered or left it.
        rig->model->selection().setSelectedAssignedFiles({files[2].id});
        QCOMPARE(changed.size(), 5);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
        QVERIFY(rows.rowAt(2).isSelected);
        QVERIFY(reset.isEmpty());
    }

    // Clicks on the real list: the outer padding selects, the cross removes,
    // and while the destination transfers the cross is gone and the same
    // spot selects.
    void clicksSelectAndTheCrossRemoves()
    {
        setUpDestination();
        AssignedFilesListContent list(*rig->model, destination);
        list.resize(kWidth, 3 * assignedFileRowHeight(1.0));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const auto geometryOf = [&](int row) {
            return assignedFileRowGeometry(QRectF(list.visualRect(list.rows().index(row))), list.rows().rowAt(row),
                                           list.rows().rowAt(row).file.size, 1.0);
        };
        const int middle0 = list.visualRect(list.rows().index(0)).center().y();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, middle0));
        QCOMPARE(rig->model->selection().selectedAssignedFiles(), QSet<QUuid>{files[0].id});

        const QPoint cross = geometryOf(1).remove.center().toPoint();
        // The row below the one removed keeps its index: the row goes, the
        // list is not reset.
        const QPersistentModelIndex below(list.rows().index(2));
        QSignalSpy reset(&list.rows(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cross);
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 2);
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.at(1).id, files[2].id);
        QCOMPARE(list.rows().rowCount(), 2);
        QCOMPARE(below.row(), 1);
        QCOMPARE(below.data(Qt::UserRole).toUuid(), files[2].id);
        QVERIFY(reset.isEmpty());

        list.setTransferring(true);
        QVERIFY(geometryOf(1).remove.isEmpty());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cross);
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 2);
        QCOMPARE(rig->model->selection().selectedAssignedFiles(), QSet<QUuid>{files[2].id});
    }

    // The drag carries the row, or the whole assigned selection it is part
    // of when that holds two or more.
    void dragPayloads()
    {
        setUpDestination();
        QCOMPARE(rig->model->selection().assignedDragPayload(files[0].id), json::uuidText(files[0].id));
        rig->model->selection().setSelectedAssignedFiles({files[0].id});
        QCOMPARE(rig->model->selection().assignedDragPayload(files[0].id), json::uuidText(files[0].id));
        rig->model->selection().setSelectedAssignedFiles({files[0].id, files[2].id});
        QStringList both = rig->model->selection().assignedDragPayload(files[2].id).split(u',');
        both.sort();
        QStringList expected{json::uuidText(files[0].id), json::uuidText(files[2].id)};
        expected.sort();
        QCOMPARE(both, expected);
        QCOMPARE(rig->model->selection().assignedDragPayload(files[1].id), json::uuidText(files[1].id));
    }

    void clearListButtonCallsItsHost()
    {
        int cleared = 0;
        ClearListButton button([&] { ++cleared; });
        QVERIFY(!button.button()->text().isEmpty());
        button.button()->click();
        QCOMPARE(cleared, 1);
    }

    // A picture of every state for a person to look at.
    void picture()
    {
        const int height = assignedFileRowHeight(1.0);
        const QList<TransferFileStatus> statuses{TransferFileStatus::pending(), TransferFileStatus::transferring(),
                                                 TransferFileStatus::completed(), TransferFileStatus::skipped(),
                                                 TransferFileStatus::failed("disk full")};
        QImage image(kWidth, height * int(statuses.size()), QImage::Format_ARGB32_Premultiplied);
        image.fill(kBackground);
        QPainter painter(&image);
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            AssignedFileRow row = rowOf(QUuid::createUuid(), MediaKind(i % 3));
            row.file.name = QStringLiteral("clip %1.mov").arg(i + 1);
            row.status = statuses.at(i);
            row.isSelected = i == 2;
            row.canRemove = i < 3;
            paintAssignedFileRow(painter, QRectF(0, height * i, kWidth, height), row,
                                 FileSizeDisplayState::unknown(), 90, 1.0);
        }
        painter.end();
        const QString folder = QCoreApplication::applicationDirPath() + "/../../test-artefacts/page3views";
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + "/assigned-file-rows.png"));
    }
};

QTEST_MAIN(TestAssignedFileRow)
#include "tst_assignedfilerow.moc"

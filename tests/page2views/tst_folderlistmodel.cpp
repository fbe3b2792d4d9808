// The folder list's row model: a new row list arrives as the edits it
// differs by (one changed row, one inserted range, a subfolder's 5,000 files
// expanded and collapsed, the same list again), never as a reset; and the
// size observers follow the visible range; a row's state changes only the
// rows whose state changed.

#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/FolderListModel.h"

#include "support/FakeClock.h"

#include <QSignalSpy>
#include <QTest>

using namespace rc;

namespace {

const QUuid kRoot = QUuid::createUuid();

FolderListItem fileRow(const QString &path, int depth = 1, qint64 size = 10)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.sizeBytes = size;
    FolderListItem row;
    row.id = path;
    row.depth = depth;
    row.kind = FolderListItem::Kind::file;
    row.payload = file;
    row.parentFolderId = kRoot;
    return row;
}

FolderListItem subfolderRow(const QString &path, int depth = 1)
{
    MediaSubfolder sub;
    sub.url = path;
    sub.name = path.section(u'/', -1);
    FolderListItem row;
    row.id = path;
    row.depth = depth;
    row.kind = FolderListItem::Kind::subfolder;
    row.payload = sub;
    row.parentFolderId = kRoot;
    return row;
}

QList<FolderListItem> someRows(int count)
{
    QList<FolderListItem> rows;
    rows.append(subfolderRow(QStringLiteral("/M/Event")));
    for (int i = 0; i < count; ++i)
        rows.append(fileRow(QStringLiteral("/M/Event/clip %1.mov").arg(i, 5, 10, QLatin1Char('0')), 2));
    rows.append(subfolderRow(QStringLiteral("/M/Event 2")));
    return rows;
}

struct Spies {
    explicit Spies(FolderListModel &model)
        : reset(&model, &QAbstractItemModel::modelReset)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , layout(&model, &QAbstractItemModel::layoutChanged)
    {
    }
    QSignalSpy reset, inserted, removed, changed, layout;
    void clear()
    {
        for (QSignalSpy *spy : {&reset, &inserted, &removed, &changed, &layout})
            spy->clear();
    }
};

QStringList ids(const FolderListModel &model)
{
    QStringList out;
    for (const FolderListItem &row : model.items())
        out.append(row.id);
    return out;
}

QStringList ids(const QList<FolderListItem> &rows)
{
    QStringList out;
    for (const FolderListItem &row : rows)
        out.append(row.id);
    return out;
}

// The rows a model's signals name, as "first-last" per dataChanged.
QStringList changedRanges(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &signal : spy) {
        const auto first = signal.at(0).value<QModelIndex>();
        const auto last = signal.at(1).value<QModelIndex>();
        out.append(QStringLiteral("%1-%2").arg(first.row()).arg(last.row()));
    }
    return out;
}

} // namespace

class FolderListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void oneChangedRowIsOneDataChanged();
    void anInsertedRowIsOneRange();
    void expandingAndCollapsingFiveThousandFiles();
    void theSameListAgainSignalsNothing();
    void editsInTheMiddleAndANewOrder();
    void observersFollowTheVisibleRange();
    void refreshedStatesChangeOnlyTheirRows_data();
    void refreshedStatesChangeOnlyTheirRows();
    void aStateFollowsItsRowNotItsPlace();
    void aRowScrolledAwayIsReadWhenItComesBack();

private:
    FileSizeLoadCoordinator m_sizes{[](const QString &) { return FileSizeRead{7, QDateTime::currentDateTimeUtc()}; }};
};

void FolderListModelTest::oneChangedRowIsOneDataChanged()
{
    FolderListModel model(m_sizes, nullptr, {}, {});
    model.apply(someRows(10));
    Spies spies(model);
    QList<FolderListItem> next = someRows(10);
    // Same ids as before; only the fifth file's mark changed.
    for (qsizetype i = 0; i < next.size(); ++i)
        next[i].payload = model.items().at(i).payload;
    next[5].isUsed = true;
    model.apply(next);
    QCOMPARE(spies.changed.size(), 1);
    QCOMPARE(spies.changed.first().at(0).toModelIndex().row(), 5);
    QCOMPARE(spies.changed.first().at(1).toModelIndex().row(), 5);
    QCOMPARE(spies.inserted.size() + spies.removed.size() + spies.reset.size() + spies.layout.size(), 0);
    QVERIFY(model.item(5).isUsed);
}

void FolderListModelTest::anInsertedRowIsOneRange()
{
    FolderListModel model(m_sizes, nullptr, {}, {});
    QList<FolderListItem> rows = someRows(4);
    model.apply(rows);
    Spies spies(model);
    rows.insert(3, fileRow(QStringLiteral("/M/Event/clip 00001b.mov"), 2));
    model.apply(rows);
    QCOMPARE(spies.inserted.size(), 1);
    QCOMPARE(spies.inserted.first().at(1).toInt(), 3);
    QCOMPARE(spies.inserted.first().at(2).toInt(), 3);
    QCOMPARE(spies.changed.size() + spies.removed.size() + spies.reset.size() + spies.layout.size(), 0);
    QCOMPARE(ids(model), ids(rows));
}

void FolderListModelTest::expandingAndCollapsingFiveThousandFiles()
{
    FolderListModel model(m_sizes, nullptr, {}, {});
    const QList<FolderListItem> expanded = someRows(5000);
    const QList<FolderListItem> collapsed{expanded.first(), expanded.last()};
    model.apply(collapsed);
    Spies spies(model);
    model.apply(expanded);
    QCOMPARE(spies.inserted.size(), 1);
    QCOMPARE(spies.inserted.first().at(1).toInt(), 1);
    QCOMPARE(spies.inserted.first().at(2).toInt(), 5000);
    QCOMPARE(spies.changed.size() + spies.removed.size() + spies.reset.size(), 0);
    QCOMPARE(model.rowCount(), 5002);
    QCOMPARE(model.rowOf(QStringLiteral("/M/Event 2")), 5001);
    spies.clear();
    model.apply(collapsed);
    QCOMPARE(spies.removed.size(), 1);
    QCOMPARE(spies.removed.first().at(1).toInt(), 1);
    QCOMPARE(spies.removed.first().at(2).toInt(), 5000);
    QCOMPARE(spies.changed.size() + spies.inserted.size() + spies.reset.size(), 0);
    QCOMPARE(model.rowOf(QStringLiteral("/M/Event 2")), 1);
}

void FolderListModelTest::theSameListAgainSignalsNothing()
{
    FolderListModel model(m_sizes, nullptr, {}, {});
    const QList<FolderListItem> rows = someRows(100);
    model.apply(rows);
    Spies spies(model);
    model.apply(rows);
    // A rebuilt list of equal rows (new values, same faces) is the same list.
    model.apply(someRows(100));
    QCOMPARE(spies.changed.size() + spies.inserted.size() + spies.removed.size() + spies.reset.size()
                 + spies.layout.size(),
             0);
}

void FolderListModelTest::editsInTheMiddleAndANewOrder()
{
    FolderListModel model(m_sizes, nullptr, {}, {});
    QList<FolderListItem> rows = someRows(6); // Event, 0..5, Event 2
    model.apply(rows);
    Spies spies(model);
    // Files 1 and 4 leave, two new ones come between 2 and 3.
    QList<FolderListItem> next{rows[0], rows[1], rows[3], fileRow(u"/M/Event/new a.mov"_qs, 2),
                               fileRow(u"/M/Event/new b.mov"_qs, 2), rows[4], rows[6], rows[7]};
    model.apply(next);
    QCOMPARE(ids(model), ids(next));
    QCOMPARE(spies.reset.size() + spies.layout.size() + spies.changed.size(), 0);
    QCOMPARE(spies.removed.size(), 2);
    QCOMPARE(spies.inserted.size(), 1);

    // A new sort order of the same rows: one layout change, persistent
    // indexes carried along.
    spies.clear();
    const QPersistentModelIndex held(model.index(model.rowOf(u"/M/Event 2"_qs)));
    QList<FolderListItem> reversed(next.crbegin(), next.crend());
    model.apply(reversed);
    QCOMPARE(ids(model), ids(reversed));
    QCOMPARE(spies.layout.size(), 1);
    QCOMPARE(spies.reset.size(), 0);
    QCOMPARE(held.row(), 0);
}

void FolderListModelTest::observersFollowTheVisibleRange()
{
    FolderListModel model(m_sizes, nullptr, [](const QUuid &) { return false; }, {});
    QList<FolderListItem> rows = someRows(4);
    rows[2] = fileRow(u"/M/Event/clip 00001.mov"_qs, 2, 0); // no scanned size
    rows[4] = fileRow(u"/M/Event/clip 00003.mov"_qs, 2, 0);
    model.apply(rows);
    model.setVisibleRange(0, 2);
    const FileMetadataObserver *shown = model.observer(rows[2].id);
    QVERIFY(shown);
    QVERIFY(!model.observer(rows[1].id)); // a scanned size needs no observer
    QVERIFY(!model.observer(rows[4].id)); // not on screen yet
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QTRY_VERIFY(shown->sizeBytes().has_value());
    QCOMPARE(*shown->sizeBytes(), 7);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);

    // Scrolled on: the first stops, the other starts; the first keeps what
    // it loaded and its identity.
    model.setVisibleRange(3, 5);
    QVERIFY(model.observer(rows[4].id));
    QCOMPARE(model.observer(rows[2].id), shown);
    QVERIFY(!shown->isLoading());
    // The row leaves the list: its observer goes with it.
    rows.removeAt(2);
    model.apply(rows);
    QVERIFY(!model.observer(u"/M/Event/clip 00001.mov"_qs));
}

void FolderListModelTest::refreshedStatesChangeOnlyTheirRows_data()
{
    QTest::addColumn<QList<int>>("shown");    // rows whose state the view asked for
    QTest::addColumn<QList<int>>("selected"); // rows whose state then changed
    QTest::addColumn<QStringList>("ranges");  // the dataChanged signals
    const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("nothing changed") << all << QList<int>{} << QStringList{};
    QTest::newRow("one row") << all << QList<int>{3} << QStringList{"3-3"};
    QTest::newRow("two neighbours, one range") << all << QList<int>{3, 4} << QStringList{"3-4"};
    QTest::newRow("two apart, two ranges") << all << QList<int>{2, 6} << QStringList{"2-2", "6-6"};
    QTest::newRow("the first and the last") << all << QList<int>{0, 11} << QStringList{"0-0", "11-11"};
    // A row never drawn is read when it is: nothing to tell the view.
    QTest::newRow("a row never asked for") << QList<int>{0, 1, 2} << QList<int>{8} << QStringList{};
}

void FolderListModelTest::refreshedStatesChangeOnlyTheirRows()
{
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, ranges);
    QSet<QString> selectedIds;
    int reads = 0;
    FolderListModel model(m_sizes, nullptr, {}, [&](const FolderListItem &item) {
        ++reads;
        FolderRowState state;
        state.isSelected = selectedIds.contains(item.id);
        return state;
    });
    model.apply(someRows(10));
    for (const int row : shown)
        QVERIFY(!model.index(row).data(FolderListModel::StateRole).value<FolderRowState>().isSelected);
    QCOMPARE(reads, shown.size());
    // Asked again, a held state is not read again.
    for (const int row : shown)
        (void)model.index(row).data(FolderListModel::StateRole);
    QCOMPARE(reads, shown.size());

    for (const int row : selected)
        selectedIds.insert(model.item(row).id);
    Spies spies(model);
    model.refreshStates();
    QCOMPARE(changedRanges(spies.changed), ranges);
    for (const QList<QVariant> &signal : std::as_const(spies.changed))
        QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{FolderListModel::StateRole});
    QCOMPARE(spies.reset.size() + spies.layout.size() + spies.inserted.size() + spies.removed.size(), 0);
    for (const int row : selected)
        QVERIFY(model.index(row).data(FolderListModel::StateRole).value<FolderRowState>().isSelected);
}

void FolderListModelTest::aStateFollowsItsRowNotItsPlace()
{
    QSet<QString> selectedIds;
    FolderListModel model(m_sizes, nullptr, {}, [&](const FolderListItem &item) {
        FolderRowState state;
        state.isSelected = selectedIds.contains(item.id);
        return state;
    });
    QList<FolderListItem> rows = someRows(4);
    model.apply(rows);
    for (int row = 0; row < model.rowCount(); ++row)
        (void)model.state(row);
    // A row inserted above moves the others down; the held states go with
    // their rows, and the one whose state changed meanwhile is told at its
    // new place.
    const QString moved = rows.at(2).id;
    selectedIds.insert(moved);
    rows.insert(1, fileRow(QStringLiteral("/M/Event/a new clip.mov"), 2));
    Spies spies(model);
    model.apply(rows);
    QCOMPARE(model.rowOf(moved), 3);
    QVERIFY(spies.changed.size() >= 1);
    QCOMPARE(changedRanges(spies.changed).last(), QStringLiteral("3-3"));
    QVERIFY(model.state(3).isSelected);
    QVERIFY(!model.state(2).isSelected);
    // A row that left and came back is read anew, not from what it held.
    const QString gone = rows.takeLast().id;
    model.apply(rows);
    selectedIds.insert(gone);
    rows.append(subfolderRow(gone));
    model.apply(rows);
    QVERIFY(model.state(model.rowOf(gone)).isSelected);
}

void FolderListModelTest::aRowScrolledAwayIsReadWhenItComesBack()
{
    QSet<QString> selectedIds;
    int reads = 0;
    FolderListModel model(m_sizes, nullptr, {}, [&](const FolderListItem &item) {
        ++reads;
        FolderRowState state;
        state.isSelected = selectedIds.contains(item.id);
        return state;
    });
    model.apply(someRows(100));
    model.setVisibleRange(0, 9);
    for (int row = 0; row <= 9; ++row)
        (void)model.state(row);
    // Scrolled down: the rows above left the screen and hold nothing.
    model.setVisibleRange(50, 59);
    for (int row = 50; row <= 59; ++row)
        (void)model.state(row);
    reads = 0;
    selectedIds.insert(model.item(3).id);
    selectedIds.insert(model.item(55).id);
    Spies spies(model);
    model.refreshStates();
    QCOMPARE(changedRanges(spies.changed), QStringList{u"55-55"_qs});
    QCOMPARE(reads, 10); // the rows on screen only
    // Back up: the row is read as it stands now.
    model.setVisibleRange(0, 9);
    QVERIFY(model.state(3).isSelected);
}

QTEST_MAIN(FolderListModelTest)
#include "tst_folderlistmodel.moc"

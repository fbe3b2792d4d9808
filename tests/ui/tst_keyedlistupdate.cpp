// The keyed list update: the steps it takes from one list to another, the
// signals a model gives for them, and what a view keeps across them.

#include "support/ViewPlaceCheck.h"
#include "ui/KeyedListUpdate.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QListView>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace rc;

namespace {

struct Row {
    QString key;
    int value = 0;
};

const QString &keyOf(const Row &row)
{
    return row.key;
}

bool sameRow(const Row &a, const Row &b)
{
    return a.key == b.key && a.value == b.value;
}

// A list model on KeyedRows; every signal it gives is written down.
class RowsModel final : public QAbstractListModel
{
public:
    explicit RowsModel(QList<Row> rows, qsizetype maxMoveRuns = KeyedListPlan::defaultMoveRuns)
        : m_rows(std::move(rows))
        , m_maxMoveRuns(maxMoveRuns)
    {
        const auto range = [](const char *sign, int first, int last) {
            return QStringLiteral("%1%2-%3").arg(QLatin1String(sign)).arg(first).arg(last);
        };
        connect(this, &QAbstractItemModel::rowsInserted, this,
                [=, this](const QModelIndex &, int first, int last) { signalsSeen.append(range("+", first, last)); });
        connect(this, &QAbstractItemModel::rowsRemoved, this,
                [=, this](const QModelIndex &, int first, int last) { signalsSeen.append(range("-", first, last)); });
        connect(this, &QAbstractItemModel::rowsMoved, this,
                [=, this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    signalsSeen.append(range("m", first, last) + u'>' + QString::number(to));
                });
        connect(this, &QAbstractItemModel::dataChanged, this, [=, this](const QModelIndex &from, const QModelIndex &to) {
            signalsSeen.append(range("~", from.row(), to.row()));
        });
        connect(this, &QAbstractItemModel::layoutChanged, this, [this] { signalsSeen.append(QStringLiteral("layout")); });
        connect(this, &QAbstractItemModel::modelReset, this, [this] { signalsSeen.append(QStringLiteral("reset")); });
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_rows.at(index.row()).key;
        if (role == Qt::UserRole)
            return m_rows.at(index.row()).value;
        return {};
    }
    void setRows(QList<Row> next)
    {
        updateKeyedRows(*this, {}, m_rows, std::move(next), keyOf, sameRow, m_maxMoveRuns);
    }
    const KeyedRows<Row> &rows() const { return m_rows; }

    QStringList signalsSeen;

private:
    KeyedRows<Row> m_rows;
    qsizetype m_maxMoveRuns;
};

// Two groups of rows under two parent rows; only the rows of one group
// are updated at a time.
class GroupsModel final : public QAbstractItemModel
{
public:
    explicit GroupsModel(QList<Row> first, QList<Row> second)
    {
        m_groups[0] = KeyedRows<Row>(std::move(first));
        m_groups[1] = KeyedRows<Row>(std::move(second));
    }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (row < 0 || column != 0 || row >= rowCount(parent))
            return {};
        return createIndex(row, 0, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return 2;
        return parent.internalId() == 0 ? int(m_groups[parent.row()].size()) : 0;
    }
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        if (index.internalId() == 0)
            return index.row() == 0 ? QStringLiteral("first") : QStringLiteral("second");
        return m_groups[index.internalId() - 1].at(index.row()).key;
    }
    void setGroup(int group, QList<Row> next, qsizetype maxMoveRuns)
    {
        updateKeyedRows(*this, index(group, 0), m_groups[group], std::move(next), keyOf, sameRow, maxMoveRuns);
    }
    const KeyedRows<Row> &group(int group) const { return m_groups[group]; }

private:
    KeyedRows<Row> m_groups[2];
};

// Rows from letters, each letter a key; a letter followed by '*' is a row
// whose content changed.
QList<Row> lettered(const QString &letters)
{
    QList<Row> rows;
    for (const QChar letter : letters) {
        if (letter == u'*')
            rows.last().value = 1;
        else
            rows.append({QString(letter), 0});
    }
    return rows;
}

QStringList keysOf(const KeyedRows<Row> &rows)
{
    QStringList keys;
    for (qsizetype row = 0; row < rows.size(); ++row)
        keys.append(rows.at(row).key);
    return keys;
}

QStringList keysOf(const QList<Row> &rows)
{
    QStringList keys;
    for (const Row &row : rows)
        keys.append(row.key);
    return keys;
}

// What must hold after an update from `old` to `next` of rows held by
// persistent indexes `held` (one per old row, in order): the rows are the
// new ones; of each key, as many indexes as the key has rows in both lists
// still hold a row, each a row of that key and in the old order, the
// others are gone.
void verifyKept(const QAbstractItemModel &model, const QModelIndex &parent, const QList<Row> &old,
                const QList<Row> &next, const QList<QPersistentModelIndex> &held)
{
    QCOMPARE(model.rowCount(parent), next.size());
    for (qsizetype row = 0; row < next.size(); ++row) {
        QCOMPARE(model.index(int(row), 0, parent).data().toString(), next.at(row).key);
        if (const QVariant value = model.index(int(row), 0, parent).data(Qt::UserRole); value.isValid())
            QCOMPARE(value.toInt(), next.at(row).value);
    }
    QHash<QString, int> oldCount, newCount;
    for (const Row &row : old)
        ++oldCount[row.key];
    for (const Row &row : next)
        ++newCount[row.key];
    QHash<QString, int> heldCount;
    QHash<QString, int> lastRowOf;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const QPersistentModelIndex &index = held.at(i);
        if (!index.isValid())
            continue;
        QCOMPARE(index.parent(), QModelIndex(parent));
        QCOMPARE(index.data().toString(), old.at(i).key);
        ++heldCount[old.at(i).key];
        QVERIFY2(index.row() > lastRowOf.value(old.at(i).key, -1), "rows of one key keep their order");
        lastRowOf[old.at(i).key] = index.row();
    }
    for (auto it = oldCount.cbegin(); it != oldCount.cend(); ++it)
        QCOMPARE(heldCount.value(it.key()), std::min(it.value(), newCount.value(it.key())));
}

// A list of `size` keys from `alphabet` letters (each at most once unless
// `duplicates`), with values 0 or 1.
QList<Row> randomRows(QRandomGenerator &random, int size, int alphabet, bool duplicates)
{
    QList<Row> rows;
    QList<int> letters(alphabet);
    std::iota(letters.begin(), letters.end(), 0);
    for (int i = 0; i < size; ++i) {
        int letter;
        if (duplicates) {
            letter = random.bounded(alphabet);
        } else {
            if (letters.isEmpty())
                break;
            letter = letters.takeAt(random.bounded(int(letters.size())));
        }
        rows.append({QStringLiteral("k%1").arg(letter), random.bounded(2)});
    }
    return rows;
}

// A new list from `old`: some rows dropped, some added, a few moved, some
// values changed; or, now and then, another list altogether.
QList<Row> editedRows(QRandomGenerator &random, const QList<Row> &old, int alphabet, bool duplicates)
{
    if (random.bounded(8) == 0)
        return randomRows(random, random.bounded(alphabet), alphabet, duplicates);
    QList<Row> next;
    QSet<QString> used;
    for (const Row &row : old)
        if (random.bounded(5) != 0) {
            next.append(row);
            used.insert(row.key);
        }
    const int moves = random.bounded(4) == 0 ? int(next.size()) : random.bounded(3);
    for (int i = 0; i < moves && next.size() > 1; ++i)
        next.move(random.bounded(int(next.size())), random.bounded(int(next.size())));
    const int additions = random.bounded(4);
    for (int i = 0; i < additions; ++i) {
        const QString key = QStringLiteral("k%1").arg(random.bounded(alphabet));
        if (!duplicates && used.contains(key))
            continue;
        used.insert(key);
        next.insert(random.bounded(int(next.size()) + 1), {key, random.bounded(2)});
    }
    for (Row &row : next)
        if (random.bounded(6) == 0)
            row.value = 1 - row.value;
    return next;
}

} // namespace

class TestKeyedListUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Named lists and the signals that take one to the other.
    void namedCases_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("steps");
        QTest::newRow("the same list") << "ABCD" << "ABCD" << "";
        QTest::newRow("one inserted at the front") << "ABCD" << "XABCD" << "+0-0";
        QTest::newRow("one inserted at the end") << "ABCD" << "ABCDX" << "+4-4";
        QTest::newRow("one inserted exactly in the middle") << "ABCD" << "ABXCD" << "+2-2";
        QTest::newRow("one removed") << "ABCD" << "ACD" << "-1-1";
        QTest::newRow("the first and the last removed") << "ABCD" << "BC" << "-0-0 -2-2";
        QTest::newRow("one replaced by another") << "ABCD" << "AXCD" << "-1-1 +1-1";
        QTest::newRow("a row that changes rather than appears") << "ABCD" << "AB*CD" << "~1-1";
        QTest::newRow("neighbours that change are one run") << "ABCDE" << "AB*C*DE*" << "~1-2 ~4-4";
        QTest::newRow("a row changes beside an insertion") << "ABCD" << "AXB*CD" << "+1-1 ~2-2";
        QTest::newRow("two swapped") << "ABCD" << "ACBD" << "m1-1>3";
        QTest::newRow("the first to the end") << "ABCD" << "BCDA" << "m0-0>4";
        QTest::newRow("the last to the front") << "ABCD" << "DABC" << "m3-3>0";
        QTest::newRow("a block moves as one") << "ABCDEF" << "ADEBCF" << "m1-2>5";
        QTest::newRow("a moved row that changes") << "ABCD" << "ACB*D" << "m1-1>3 ~2-2";
        QTest::newRow("moved across a removal and an insertion") << "ABCDE" << "AXDCE" << "m2-2>4 -1-1 +1-1";
        QTest::newRow("reversal of four") << "ABCD" << "DCBA" << "m2-2>4 m1-1>4 m0-0>4";
        QTest::newRow("reversal of six is a new order") << "ABCDEF" << "FEDCBA" << "layout";
        QTest::newRow("a new order beside removals") << "ABCDEFGH" << "HGxFEDB" << "layout -0-0 -1-1 +2-2";
        QTest::newRow("all replaced") << "ABCD" << "WXYZ" << "reset";
        QTest::newRow("empty to some") << "" << "ABC" << "reset";
        QTest::newRow("some to empty") << "ABC" << "" << "reset";
        QTest::newRow("empty to empty") << "" << "" << "";
        QTest::newRow("a duplicate key moves as its own row") << "AAB" << "ABA" << "m1-1>3";
        QTest::newRow("one of two duplicates goes") << "AAB" << "AB" << "-1-1";
        QTest::newRow("a third duplicate comes") << "AAB" << "AABA" << "+3-3";
        QTest::newRow("keys differing only in case") << "aBC" << "ABC" << "-0-0 +0-0";
        QTest::newRow("a case twin beside its key") << "ABC" << "AbBC" << "+1-1";
    }

    void namedCases()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, steps);
        const QList<Row> old = lettered(before);
        const QList<Row> next = lettered(after);
        RowsModel model(old);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QPersistentModelIndex> held;
        for (int row = 0; row < model.rowCount(); ++row)
            held.append(model.index(row));
        model.signalsSeen.clear();

        model.setRows(next);

        QCOMPARE(model.signalsSeen.join(u' '), steps);
        verifyKept(model, {}, old, next, held);
        if (QTest::currentTestFailed())
            return;
        // The same list once more says nothing.
        model.signalsSeen.clear();
        model.setRows(next);
        QCOMPARE(model.signalsSeen, QStringList());
    }

    // Random lists, each update run on a model holding the old one: the
    // model ends with the new rows, every kept row keeps its persistent
    // index (and its selection), only the kept rows that changed are
    // repainted, and Qt's model tester finds nothing wrong at any step.
    void randomUpdates_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::addColumn<qsizetype>("maxMoveRuns");
        QTest::newRow("unique keys") << false << KeyedListPlan::defaultMoveRuns;
        QTest::newRow("unique keys, every new order a layout change") << false << qsizetype(0);
        QTest::newRow("unique keys, every new order in moves") << false << qsizetype(1000);
        QTest::newRow("duplicate keys") << true << KeyedListPlan::defaultMoveRuns;
        QTest::newRow("duplicate keys, every new order a layout change") << true << qsizetype(0);
    }

    void randomUpdates()
    {
        QFETCH(bool, duplicates);
        QFETCH(qsizetype, maxMoveRuns);
        QRandomGenerator random(20240611u + quint32(maxMoveRuns) + (duplicates ? 7u : 0u));
        for (int round = 0; round < 1500; ++round) {
            const int alphabet = 1 + random.bounded(24);
            const QList<Row> old = randomRows(random, random.bounded(alphabet + 1), alphabet, duplicates);
            const QList<Row> next = editedRows(random, old, alphabet, duplicates);
            RowsModel model(old, maxMoveRuns);
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            QItemSelectionModel selection(&model);
            QList<QPersistentModelIndex> held;
            QSet<QString> selectedKeys;
            for (int row = 0; row < model.rowCount(); ++row) {
                held.append(model.index(row));
                if (!duplicates && random.bounded(3) == 0) {
                    selection.select(model.index(row), QItemSelectionModel::Select);
                    selectedKeys.insert(old.at(row).key);
                }
            }
            // Rows that come arrive as their new selves; between steps a
            // kept row reads as its new self.
            QStringList wrongInserts;
            connect(&model, &QAbstractItemModel::rowsInserted, &model,
                    [&](const QModelIndex &, int first, int last) {
                        for (int row = first; row <= last; ++row)
                            if (model.index(row).data().toString() != next.at(row).key)
                                wrongInserts.append(QString::number(row));
                    });
            QHash<QString, int> newValueOf;
            for (const Row &row : next)
                newValueOf.insert(row.key, row.value);
            QStringList wrongKept;
            const auto checkKept = [&] {
                for (int row = 0; row < model.rowCount(); ++row) {
                    const QModelIndex at = model.index(row);
                    const auto value = newValueOf.constFind(at.data().toString());
                    if (!duplicates && value != newValueOf.cend() && *value != at.data(Qt::UserRole).toInt())
                        wrongKept.append(at.data().toString());
                }
            };
            connect(&model, &QAbstractItemModel::rowsInserted, &model, checkKept);
            connect(&model, &QAbstractItemModel::rowsRemoved, &model, checkKept);
            connect(&model, &QAbstractItemModel::rowsMoved, &model, checkKept);
            connect(&model, &QAbstractItemModel::layoutChanged, &model, checkKept);
            QSet<int> repainted;
            connect(&model, &QAbstractItemModel::dataChanged, &model,
                    [&](const QModelIndex &from, const QModelIndex &to) {
                        for (int row = from.row(); row <= to.row(); ++row)
                            repainted.insert(row);
                    });

            model.setRows(next);

            const auto context = [&] {
                return QStringLiteral("round %1: %2 -> %3 by %4")
                    .arg(round)
                    .arg(keysOf(old).join(u','), keysOf(next).join(u','), model.signalsSeen.join(u' '));
            };
            verifyKept(model, {}, old, next, held);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(context()));
            QVERIFY2(wrongInserts.isEmpty(), qPrintable(context()));
            QVERIFY2(wrongKept.isEmpty(), qPrintable(context()));
            if (!model.signalsSeen.contains(QStringLiteral("reset"))) {
                for (qsizetype i = 0; i < held.size(); ++i) {
                    const QPersistentModelIndex &index = held.at(i);
                    if (!index.isValid())
                        continue;
                    const bool changed = old.at(i).value != next.at(index.row()).value;
                    QVERIFY2(repainted.contains(index.row()) == changed, qPrintable(context()));
                }
            }
            if (!duplicates) {
                QSet<QString> nowSelected;
                for (const QModelIndex &index : selection.selectedIndexes())
                    nowSelected.insert(index.data().toString());
                QSet<QString> expected;
                for (const QString &key : std::as_const(selectedKeys))
                    if (keysOf(next).contains(key))
                        expected.insert(key);
                QVERIFY2(nowSelected == expected, qPrintable(context()));
            }
        }
    }

    // The rows under one parent change; the other parent's rows, and the
    // parents themselves, keep their indexes.
    void rowsUnderAParent_data()
    {
        QTest::addColumn<qsizetype>("maxMoveRuns");
        QTest::newRow("moves") << qsizetype(1000);
        QTest::newRow("layout changes") << qsizetype(0);
    }

    void rowsUnderAParent()
    {
        QFETCH(qsizetype, maxMoveRuns);
        QRandomGenerator random(977u + quint32(maxMoveRuns));
        for (int round = 0; round < 400; ++round) {
            const int alphabet = 1 + random.bounded(16);
            const QList<Row> first = randomRows(random, random.bounded(alphabet + 1), alphabet, false);
            const QList<Row> second = randomRows(random, random.bounded(alphabet + 1), alphabet, false);
            const QList<Row> next = editedRows(random, second, alphabet, false);
            GroupsModel model(first, second);
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            const QPersistentModelIndex secondParent(model.index(1, 0));
            QList<QPersistentModelIndex> heldFirst, heldSecond;
            for (int row = 0; row < first.size(); ++row)
                heldFirst.append(model.index(row, 0, model.index(0, 0)));
            for (int row = 0; row < second.size(); ++row)
                heldSecond.append(model.index(row, 0, secondParent));
            QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);

            model.setGroup(1, next, maxMoveRuns);

            // A parent's rows replaced are removed and inserted: only a
            // whole model resets.
            QCOMPARE(resets.size(), 0);
            QCOMPARE(secondParent.row(), 1);
            verifyKept(model, secondParent, second, next, heldSecond);
            verifyKept(model, model.index(0, 0), first, first, heldFirst);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round %1: %2 -> %3")
                                     .arg(round)
                                     .arg(keysOf(second).join(u','), keysOf(next).join(u','))));
        }
    }

    // Between two steps the model reads as the list then: the new rows in
    // place so far, then the rest of the old ones; an index of the rows
    // answers their places then.
    void rowsBetweenSteps()
    {
        RowsModel model(lettered(QStringLiteral("ABCDEF")));
        KeyedRowIndex<QString> index;
        QCOMPARE(index.rowOf(model.rows(), QStringLiteral("F"), keyOf), 5);
        QStringList seen;
        const auto record = [&] {
            seen.append(keysOf(model.rows()).join(QString()));
            for (qsizetype row = 0; row < model.rows().size(); ++row)
                QCOMPARE(index.rowOf(model.rows(), model.rows().at(row).key, keyOf), row);
        };
        connect(&model, &QAbstractItemModel::rowsRemoved, this, record);
        connect(&model, &QAbstractItemModel::rowsInserted, this, record);
        connect(&model, &QAbstractItemModel::rowsMoved, this, record);
        model.setRows(lettered(QStringLiteral("AXCEYZF")));
        QCOMPARE(model.signalsSeen.join(u' '), QStringLiteral("-1-1 +1-1 -3-3 +4-5"));
        QCOMPARE(seen, (QStringList{"ACDEF", "AXCDEF", "AXCEF", "AXCEYZF"}));
        QCOMPARE(index.rowOf(model.rows(), QStringLiteral("F"), keyOf), 6);
        QCOMPARE(index.rowOf(model.rows(), QStringLiteral("B"), keyOf), -1);
    }

    // A list taller than its view, scrolled to the middle with a row there
    // selected: rows that come and go around it leave the selection, the
    // current row and the scroll position where they were.
    void aViewKeepsItsPlace()
    {
        QList<Row> rows;
        for (int i = 0; i < 200; ++i)
            rows.append({QStringLiteral("row %1").arg(i), 0});
        RowsModel model(rows);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        // One row above goes and one comes, two rows below go, one far
        // below comes, and a row just above changes.
        QList<Row> next = rows;
        next.removeAt(150);
        next.removeAt(120);
        next.insert(110, {QStringLiteral("new below"), 0});
        next[99].value = 1;
        next.removeAt(40);
        next.insert(10, {QStringLiteral("new above"), 0});
        test::verifyViewKeepsItsPlace(view, model.index(100), [&] { model.setRows(next); });
        QCOMPARE(model.signalsSeen.join(u' '), QStringLiteral("+10-10 -41-41 +110-110 -121-121 -150-150 ~99-99"));
    }
};

QTEST_MAIN(TestKeyedListUpdate)
#include "tst_keyedlistupdate.moc"

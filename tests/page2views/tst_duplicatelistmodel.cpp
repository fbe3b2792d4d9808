// The duplicates card's rows follow a new result by the copies' ids: a copy
// that goes takes its row only, a copy whose size text changed repaints its
// row, the same copies again say nothing, and another folder's copies
// replace the rows in one reset.

#include "pages/mediafolders/views/DuplicateListModel.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QTest>

using namespace rc;

namespace {

// "b" or "b=2 MB": a copy named b (its id is the name's) with that size text.
DuplicateFileInfo copyOf(const QString &spec)
{
    const QString name = spec.section(u'=', 0, 0);
    static QHash<QString, QUuid> ids;
    if (!ids.contains(name))
        ids.insert(name, QUuid::createUuid());
    DuplicateFileInfo copy;
    copy.id = ids.value(name);
    copy.folderPath = QStringLiteral("/Volumes/Backup/") + name;
    copy.url = copy.folderPath + QStringLiteral("/a.mov");
    copy.fileName = QStringLiteral("a.mov");
    copy.size = spec.contains(u'=') ? spec.section(u'=', 1) : QStringLiteral("1 MB");
    return copy;
}

QList<DuplicateFileInfo> copiesOf(const QStringList &specs)
{
    QList<DuplicateFileInfo> out;
    for (const QString &spec : specs)
        out.append(copyOf(spec));
    return out;
}

} // namespace

class DuplicateListModelTest : public QObject
{
    Q_OBJECT
private slots:
    void followsTheCopiesByTheirIds_data();
    void followsTheCopiesByTheirIds();
};

void DuplicateListModelTest::followsTheCopiesByTheirIds_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a copy in the middle goes") << QStringList{"a", "b", "c"} << QStringList{"a", "c"}
                                               << QStringList{"removed 1-1"};
    QTest::newRow("the last copy goes") << QStringList{"a", "b", "c"} << QStringList{"a", "b"}
                                        << QStringList{"removed 2-2"};
    QTest::newRow("a copy's size text changes") << QStringList{"a", "b"} << QStringList{"a", "b=2 MB"}
                                                << QStringList{"changed 1-1"};
    QTest::newRow("the same copies again") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("another folder's copies") << QStringList{"a", "b"} << QStringList{"x", "y"}
                                             << QStringList{"reset"};
    QTest::newRow("the first copies") << QStringList{} << QStringList{"a", "b"} << QStringList{"reset"};
    QTest::newRow("no copies any more") << QStringList{"a", "b"} << QStringList{} << QStringList{"reset"};
}

void DuplicateListModelTest::followsTheCopiesByTheirIds()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, expected);
    DuplicateListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDuplicates(copiesOf(before));
    const QPersistentModelIndex kept = model.rowCount() > 0 ? model.index(0) : QModelIndex();

    QStringList seen;
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen.append(u"reset"_qs); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
        seen.append(u"removed %1-%2"_qs.arg(first).arg(last));
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        seen.append(u"inserted %1-%2"_qs.arg(first).arg(last));
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
        seen.append(u"changed %1-%2"_qs.arg(from.row()).arg(to.row()));
    });
    const QList<DuplicateFileInfo> next = copiesOf(after);
    model.setDuplicates(next);
    QCOMPARE(seen, expected);
    QCOMPARE(model.rowCount(), after.size());
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.duplicateAt(row).id, next.at(row).id);
        QCOMPARE(model.duplicateAt(row).size, next.at(row).size);
        QCOMPARE(model.index(row).data().toString(), duplicateFolderText(next.at(row)));
    }
    // The first copy, kept, keeps its index; a reset drops it.
    if (expected != QStringList{u"reset"_qs} && !before.isEmpty())
        QCOMPARE(kept.row(), 0);
}

QTEST_MAIN(DuplicateListModelTest)
#include "tst_duplicatelistmodel.moc"

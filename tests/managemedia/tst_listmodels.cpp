// The manage-media window's list models: entries that come, go or change
// keep the other rows, with a view's selection and scroll position on them.

#include "ManageMediaTesting.h"

#include "core/Localizable.h"

#include "managemedia/FixBrokenTreeModel.h"
#include "managemedia/LinkStatusRowsModel.h"
#include "managemedia/LocationRowsModel.h"
#include "support/ViewPlaceCheck.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QTest>
#include <QTreeView>

using namespace rc;
using namespace rc::managemedia;
using namespace rc::test;

namespace {

LinkStatusEntry locatedEntry(const QString &name)
{
    LinkStatusEntry entry;
    entry.file = mediaFile(name);
    entry.id = entry.file.id;
    entry.currentTargetPath = QStringLiteral("/Volumes/Media/") + name;
    entry.allLocations.append({QStringLiteral("Media"), QStringLiteral("Media"), entry.currentTargetPath, true, {}, {}});
    entry.allLocationModes.append(CandidateMatchingMode::exactName);
    entry.currentLocationIndex = 0;
    entry.selectedLocationIndex = 0;
    entry.cachedSizeString = QStringLiteral("1 KB");
    return entry;
}

QList<LinkStatusEntry> linkEntries(int count)
{
    QList<LinkStatusEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(locatedEntry(QStringLiteral("clip %1.mov").arg(i, 3, 10, QChar(u'0'))));
    return entries;
}

QList<RelinkEntry> brokenEntries(int count)
{
    QList<RelinkEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(brokenEntry(QStringLiteral("clip %1.mov").arg(i, 3, 10, QChar(u'0')), {}));
    return entries;
}

// An update around row 100 of 200: one row above goes and one comes, two
// below go and one comes, and the row right above changes.
template<typename Entry, typename Make, typename Change>
QList<Entry> aroundTheMiddle(QList<Entry> entries, Make make, Change change)
{
    entries.removeAt(150);
    entries.removeAt(120);
    entries.insert(110, make(QStringLiteral("new below.mov")));
    change(entries[99]);
    entries.removeAt(40);
    entries.insert(10, make(QStringLiteral("new above.mov")));
    return entries;
}

// The update around the middle of a tall list, watched in `view`: three
// runs removed and two inserted, the chosen row kept in its place.
void verifyAroundTheMiddle(QAbstractItemView &view, const QModelIndex &chosen, const std::function<void()> &update)
{
    QSignalSpy insertions(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(view.model(), &QAbstractItemModel::rowsRemoved);
    verifyViewKeepsItsPlace(view, chosen, update);
    QCOMPARE(insertions.size(), 2);
    QCOMPARE(removals.size(), 3);
}

// 200 entries in `Model` under a list view, updated around the middle with
// `change` made to the row above the chosen one: that row alone repaints,
// and no layout change is asked for.
template<typename Model>
void verifyEntryRows(const std::function<void(LinkStatusEntry &)> &change)
{
    const QList<LinkStatusEntry> entries = linkEntries(200);
    Model model;
    model.setEntries(entries);
    QListView view;
    view.setModel(&model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    verifyAroundTheMiddle(view, model.index(100),
                          [&] { model.setEntries(aroundTheMiddle(entries, locatedEntry, change)); });
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().data().toString(), entries.at(99).file.name);
    QCOMPARE(layouts.size(), 0);
}

} // namespace

class TestListModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // The link-status rows and the location rows of 200 entries, with the
    // row above the chosen one changing what it shows.
    void entryRowsKeepTheirPlace_data()
    {
        QTest::addColumn<bool>("locations");
        QTest::newRow("link status rows, a new size") << false;
        QTest::newRow("location rows, another chosen location") << true;
    }

    void entryRowsKeepTheirPlace()
    {
        QFETCH(bool, locations);
        if (locations)
            verifyEntryRows<LocationRowsModel>([](LinkStatusEntry &entry) { entry.selectedLocationIndex = -1; });
        else
            verifyEntryRows<LinkStatusRowsModel>(
                [](LinkStatusEntry &entry) { entry.cachedSizeString = QStringLiteral("2 KB"); });
    }

    // A kept row that gains a location is taller: the rows are laid out
    // again, and that row alone repaints.
    void aLocationMoreIsANewHeight()
    {
        QList<LinkStatusEntry> entries = linkEntries(4);
        LocationRowsModel model;
        model.setEntries(entries);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        entries[2].allLocations.append(
            {QStringLiteral("Backup"), QStringLiteral("Backup"), QStringLiteral("/Volumes/Backup/x.mov"), true, {}, {}});
        entries.removeAt(0);
        model.setEntries(entries);
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.text(1).locations.size(), 2);
    }

    void fixBrokenRowsKeepTheirPlace()
    {
        const QList<RelinkEntry> entries = brokenEntries(200);
        FixBrokenTreeModel model;
        model.setEntries(entries);
        QTreeView view;
        view.setHeaderHidden(true);
        view.setModel(&model);
        view.expandAll();
        const QModelIndex section = model.index(0, 0);
        verifyAroundTheMiddle(view, model.index(100, 0, section), [&] {
            model.setEntries(aroundTheMiddle(
                entries, [](const QString &name) { return brokenEntry(name, {}); },
                [](RelinkEntry &entry) { entry.status = RelinkEntryStatus::of(RelinkEntryStatus::Kind::failed); }));
        });
        QCOMPARE(model.sectionSize(0), 199);
    }

    // The offline section comes above the broken one and goes again: the
    // broken rows keep their indexes (and what they point at) throughout,
    // and a section's header repaints when its count changes.
    void sectionsComeAndGoAroundKeptRows()
    {
        QList<RelinkEntry> entries = brokenEntries(5);
        FixBrokenTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries(entries);
        const QPersistentModelIndex held(model.index(3, 0, model.index(0, 0)));
        const QUuid heldId = model.entry(held).id;
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        entries.append(brokenEntry(QStringLiteral("offline.mov"), {}, true));
        entries.removeAt(0);
        model.setEntries(entries);
        QCOMPARE(model.sectionCount(), 2);
        QCOMPARE(model.section(0), FixBrokenTreeModel::Section::offline);
        QCOMPARE(held.parent().row(), 1);
        QCOMPARE(held.row(), 2);
        QCOMPARE(model.entry(held).id, heldId);
        QCOMPARE(changed.size(), 1); // the broken header's count
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));

        entries.removeLast();
        model.setEntries(entries);
        QCOMPARE(model.sectionCount(), 1);
        QCOMPARE(held.parent().row(), 0);
        QCOMPARE(model.entry(held).id, heldId);
        QCOMPARE(resets.size(), 0);

        // Every broken link fixed, then another library's: nothing kept.
        model.setEntries({brokenEntry(QStringLiteral("else.mov"), {}, true)});
        QCOMPARE(resets.size(), 1);
        QVERIFY(!held.isValid());
    }
};

QTEST_MAIN(TestListModels)
#include "tst_listmodels.moc"

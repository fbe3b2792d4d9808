#include "MonitoredTesting.h"

#include "core/JsonCoding.h"
#include "core/Localizable.h"

#include <QDir>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace std::chrono_literals;
using test::MonitoredRig;
using Dates = MonitoredFolderOrder::Dates;

namespace {

// Ids in a known order: folder n has "0000000n-0000-4000-8000-000000000000".
QUuid idNumber(int n)
{
    return QUuid::fromString(QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0')));
}

MonitoredFolder folderNumber(int n, const std::optional<QString> &resolved = std::nullopt,
                             const std::optional<QString> &lastKnown = std::nullopt)
{
    MonitoredFolder folder;
    folder.id = idNumber(n);
    folder.resolvedURL = resolved;
    folder.lastKnownPath = lastKnown;
    return folder;
}

QList<int> numbersOf(const QList<MonitoredFolder> &folders)
{
    QList<int> numbers;
    for (const MonitoredFolder &folder : folders)
        numbers.append(json::uuidText(folder.id).left(8).toInt());
    return numbers;
}

QDateTime day(int d)
{
    return QDateTime(QDate(2024, 1, d), QTime(9, 0), Qt::UTC);
}

} // namespace

class MonitoredOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void sortNameAndPath_data()
    {
        QTest::addColumn<QStringList>("libraries"); // "-" first: no entry
        QTest::addColumn<QString>("resolved");      // "" for none
        QTest::addColumn<QString>("lastKnown");     // "" for none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("the first library, without its extension")
            << QStringList{"/V/Lib/My.Cut.fcpbundle", "/V/Lib/Z.fcpbundle"} << "/V/Lib" << "" << "My.Cut"
            << "/V/Lib/My.Cut.fcpbundle";
        QTest::newRow("no list: the resolved folder, without its extension")
            << QStringList{"-"} << "/V/Shoot.2024" << "/elsewhere" << "Shoot" << "/V/Shoot.2024";
        QTest::newRow("an empty list counts as none") << QStringList{} << "/V/Shoot.2024" << "" << "Shoot"
                                                      << "/V/Shoot.2024";
        QTest::newRow("a name that only starts with a dot") << QStringList{"-"} << "/V/.hidden" << "" << ".hidden"
                                                            << "/V/.hidden";
        QTest::newRow("no resolved folder: the last known one, dot and all")
            << QStringList{"-"} << "" << "/V/Shoot.2024" << "Shoot.2024" << "/V/Shoot.2024";
        QTest::newRow("nothing known") << QStringList{"-"} << "" << "" << "Unknown folder" << "Unknown folder";
    }

    void sortNameAndPath()
    {
        QFETCH(QStringList, libraries);
        QFETCH(QString, resolved);
        QFETCH(QString, lastKnown);
        QFETCH(QString, name);
        QFETCH(QString, path);
        const MonitoredFolder folder =
            folderNumber(1, resolved.isEmpty() ? std::nullopt : std::optional<QString>(resolved),
                         lastKnown.isEmpty() ? std::nullopt : std::optional<QString>(lastKnown));
        QHash<QUuid, QStringList> lists;
        if (libraries.value(0) != "-")
            lists.insert(folder.id, libraries);
        const MonitoredFolderOrder order(lists, {}, {});
        QCOMPARE(order.sortName(folder), name);
        QCOMPARE(order.sortPath(folder), path);
    }

    void nameOrder_data()
    {
        QTest::addColumn<QStringList>("names"); // the first library of folders 1, 2, ...
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<int>>("order");
        const QString cafeComposed = QStringLiteral("Caf\u00e9");
        const QString cafeDecomposed = QStringLiteral("Cafe\u0301");
        QTest::newRow("numbers by value") << QStringList{"Project 10", "Project 9"} << true << QList<int>{2, 1};
        QTest::newRow("numbers by value, descending") << QStringList{"Project 9", "Project 10"} << false
                                                      << QList<int>{2, 1};
        QTest::newRow("letter case aside") << QStringList{"beta", "Alpha"} << true << QList<int>{2, 1};
        QTest::newRow("same name: by id") << QStringList{"Lib", "Lib"} << true << QList<int>{1, 2};
        QTest::newRow("same name: by id, also descending") << QStringList{"Lib", "Lib"} << false << QList<int>{1, 2};
        QTest::newRow("differing only in case: still one order") << QStringList{"lib", "Lib"} << true
                                                                 << QList<int>{2, 1};
        QTest::newRow("differing only in case, descending") << QStringList{"lib", "Lib"} << false << QList<int>{1, 2};
        QTest::newRow("two spellings of one name are the same name")
            << QStringList{cafeDecomposed, cafeComposed} << false << QList<int>{1, 2};
        QTest::newRow("three, one tie") << QStringList{"B", "A", "B"} << false << QList<int>{1, 3, 2};
    }

    void nameOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, ascending);
        QFETCH(QList<int>, order);
        QList<MonitoredFolder> folders;
        QHash<QUuid, QStringList> lists;
        // Listed in reverse so that the input order never happens to be right.
        for (qsizetype i = names.size(); i >= 1; --i) {
            folders.append(folderNumber(int(i)));
            lists.insert(idNumber(int(i)), {QStringLiteral("/F%1/%2.fcpbundle").arg(i).arg(names.at(i - 1))});
        }
        const MonitoredFolderOrder sorter(lists, {}, {});
        const auto sorted = sorter.sorted(folders, LibrarySortField::name,
                                          ascending ? LibrarySortDirection::ascending : LibrarySortDirection::descending);
        QCOMPARE(numbersOf(sorted), order);
    }

    void dateOrder_data()
    {
        QTest::addColumn<bool>("modification");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<int>>("order");
        // 1: stored record, created day 5, modified day 1
        // 2: supplemental dates only, created day 3, modified day 9
        // 3: nothing known
        // 4: stored record without dates, supplemental dates day 1 ignored
        // 5: first library created day 7; its second library (day 2) does not count
        // 6: supplemental, created day 3 like 2, named before it
        QTest::newRow("creation, ascending") << false << true << QList<int>{3, 4, 6, 2, 1, 5};
        QTest::newRow("creation, descending") << false << false << QList<int>{5, 1, 6, 2, 3, 4};
        QTest::newRow("modification, ascending") << true << true << QList<int>{3, 4, 1, 5, 6, 2};
        QTest::newRow("modification, descending") << true << false << QList<int>{6, 2, 5, 1, 3, 4};
    }

    void dateOrder()
    {
        QFETCH(bool, modification);
        QFETCH(bool, ascending);
        QFETCH(QList<int>, order);
        QHash<QUuid, QStringList> lists{
            {idNumber(1), {"/F1/Lib.fcpbundle"}}, {idNumber(2), {"/F2/Lib.fcpbundle"}},
            {idNumber(3), {"/F3/Lib.fcpbundle"}}, {idNumber(4), {"/F4/Lib.fcpbundle"}},
            {idNumber(5), {"/F5/Lib.fcpbundle", "/F5/Old.fcpbundle"}}, {idNumber(6), {"/F6/Kit.fcpbundle"}},
        };
        QHash<QString, StoredLibraryData> stored{
            {"/F1/Lib.fcpbundle", test::libraryRecord(QString(), day(5), day(1))},
            {"/F4/Lib.fcpbundle", test::libraryRecord(QString(), std::nullopt, std::nullopt)},
            {"/F5/Lib.fcpbundle", test::libraryRecord(QString(), day(7), day(7))},
            {"/F5/Old.fcpbundle", test::libraryRecord(QString(), day(2), day(2))},
        };
        QHash<QString, Dates> supplemental{
            {"/F2/Lib.fcpbundle", Dates{day(3), day(9)}},
            {"/F4/Lib.fcpbundle", Dates{day(1), day(1)}},
            {"/F6/Kit.fcpbundle", Dates{day(3), day(9)}},
        };
        QList<MonitoredFolder> folders;
        for (int n = 6; n >= 1; --n)
            folders.append(folderNumber(n));
        const MonitoredFolderOrder sorter(lists, stored, supplemental);
        const auto field = modification ? LibrarySortField::modificationDate : LibrarySortField::creationDate;
        const auto sorted =
            sorter.sorted(folders, field, ascending ? LibrarySortDirection::ascending : LibrarySortDirection::descending);
        QCOMPARE(numbersOf(sorted), order);
    }

    void sortedFoldersReadsThePreferencesAndLeavesTheListAlone()
    {
        MonitoredRig rig;
        MonitoredFoldersManager &manager = rig.make();
        QVERIFY(manager.sortedFolders().isEmpty());
        const MonitoredFolder b = rig.add(rig.folder("home/B"));
        const MonitoredFolder a = rig.add(rig.folder("home/a"));
        QCOMPARE(manager.sortedFolders().first().id, a.id);
        auto direction = std::make_shared<LibrarySortDirection>(LibrarySortDirection::descending);
        manager.setSortPreferences({[] { return LibrarySortField::name; }, [direction] { return *direction; }});
        QCOMPARE(manager.sortedFolders().first().id, b.id);
        *direction = LibrarySortDirection::ascending;
        QCOMPARE(manager.sortedFolders().first().id, a.id);
        QCOMPARE(manager.folders().first().id, b.id);
    }

    // The name order is kept between calls: every change of the folders or
    // of a list, and of the direction, must show in the next one.
    void theNameOrderFollowsEveryChange()
    {
        MonitoredRig rig;
        MonitoredFoldersManager &manager = rig.make();
        const auto ids = [&manager] {
            QList<QUuid> order;
            for (const MonitoredFolder &folder : manager.sortedFolders())
                order.append(folder.id);
            return order;
        };
        const MonitoredFolder one = rig.add(rig.folder("home/One"));
        const MonitoredFolder two = rig.add(rig.folder("home/Two"));
        const QString root = rig.env.root() + "/home";
        manager.setLibraries(one.id, {root + "/One/Take 10.fcpbundle"});
        manager.setLibraries(two.id, {root + "/Two/Take 2.fcpbundle"});
        QCOMPARE(ids(), (QList<QUuid>{two.id, one.id}));
        QCOMPARE(ids(), (QList<QUuid>{two.id, one.id}));
        manager.setLibraries(one.id, {root + "/One/Take 1.fcpbundle"});
        QCOMPARE(ids(), (QList<QUuid>{one.id, two.id}));
        const MonitoredFolder three = rig.add(rig.folder("home/A"));
        QCOMPARE(ids(), (QList<QUuid>{three.id, one.id, two.id}));
        auto direction = std::make_shared<LibrarySortDirection>(LibrarySortDirection::descending);
        manager.setSortPreferences({[] { return LibrarySortField::name; }, [direction] { return *direction; }});
        QCOMPARE(ids(), (QList<QUuid>{two.id, one.id, three.id}));
        manager.removeFolders({one.id, three.id});
        QCOMPARE(ids(), QList<QUuid>{two.id});
    }

    void membership_data()
    {
        QTest::addColumn<QString>("url"); // {lib}: a listed library; {folder}; {offline}: an offline folder's path
        QTest::addColumn<bool>("monitored");
        QTest::newRow("a listed library") << "{lib}" << true;
        QTest::newRow("a listed library with a trailing slash") << "{lib}/" << true;
        QTest::newRow("a listed library through a dot piece") << "{folder}/./Cut.fcpbundle" << true;
        QTest::newRow("a library sharing the listed one's prefix") << "{folder}/Cut 2.fcpbundle" << false;
        QTest::newRow("a listed library in another case") << "{folder}/cut.fcpbundle" << false;
        QTest::newRow("a file inside a library") << "{lib}/Day 1" << false;
        QTest::newRow("the folder's resolved path") << "{folder}" << true;
        QTest::newRow("a file inside the folder") << "{folder}/notes.txt" << false;
        QTest::newRow("an offline folder's last known path") << "{offline}" << true;
        QTest::newRow("the same with a trailing slash") << "{offline}/" << true;
        QTest::newRow("nothing") << "" << false;
    }

    void membership()
    {
        QFETCH(QString, url);
        QFETCH(bool, monitored);
        MonitoredRig rig;
        const QString folder = rig.folder("home/Movies");
        const QString offline = rig.volumeFolder("Media", "Projects");
        MonitoredFoldersManager &manager = rig.make();
        const QUuid id = rig.add(folder).id;
        manager.setLibraries(id, {folder + "/Cut.fcpbundle"});
        rig.add(offline);
        manager.handleVolumeUnmounted(rig.env.volumesFolder() + "/Media");
        QDir(rig.env.volumesFolder() + "/Media").removeRecursively();
        QCoro::waitFor(manager.refreshAccessibility(false));
        QVERIFY(!manager.folders().at(1).resolvedURL);

        url.replace("{lib}", folder + "/Cut.fcpbundle").replace("{folder}", folder).replace("{offline}", offline);
        QCOMPARE(manager.isMonitored(url), monitored);
    }

    void datesAreReadOnceForWhatStandsForEachFolder()
    {
        MonitoredRig rig;
        auto reads = std::make_shared<QStringList>();
        auto mutex = std::make_shared<QMutex>();
        const auto readDates = rig.checks.readDates;
        rig.checks.readDates = [readDates, reads, mutex](const QString &path) {
            QMutexLocker lock(mutex.get());
            reads->append(path);
            return readDates(path);
        };
        QCoro::waitFor(rig.store.loadAsync());
        MonitoredFoldersManager &manager = rig.make();
        QSignalSpy version(&manager, &MonitoredFoldersManager::dateCacheVersionChanged);
        manager.refreshSupplementalDates(); // no folders: nothing starts
        test::drainEvents();
        QCOMPARE(manager.dateCacheVersion(), 0);

        const QString listed = rig.folder("home/Listed");
        const QString library = MonitoredRig::library(listed, "Cut.fcpbundle");
        const QString empty = rig.folder("home/Empty");
        const QString stored = rig.folder("home/Stored");
        const QString gone = rig.folder("home/Gone");
        const QString offline = rig.volumeFolder("Media", "Projects");
        const QUuid listedId = rig.add(listed).id;
        manager.setLibraries(listedId, {library});
        manager.setLibraries(rig.add(empty).id, {});
        rig.add(stored);
        rig.store.saveLibraryData(stored, test::libraryRecord(QString(), day(1), day(1)));
        rig.add(gone);
        QDir(gone).removeRecursively();
        rig.add(offline);
        manager.handleVolumeUnmounted(rig.env.volumesFolder() + "/Media");

        manager.refreshSupplementalDates();
        QTRY_COMPARE(manager.dateCacheVersion(), 1);
        QStringList expected{library, empty, gone};
        expected.sort();
        reads->sort();
        QCOMPARE(*reads, expected);
        QVERIFY(manager.supplementalDateCache().value(library).modificationDate);
        QVERIFY(!manager.supplementalDateCache().value(gone).modificationDate); // cached as absent
        QVERIFY(!manager.supplementalDateCache().contains(stored));
        QVERIFY(!manager.supplementalDateCache().contains(offline));

        // Known paths, the unreadable one too, are not read again.
        manager.refreshSupplementalDates();
        test::drainEvents();
        QCOMPARE(reads->size(), 3);
        QCOMPARE(manager.dateCacheVersion(), 1);

        // Removing the folder drops its library's entry.
        manager.removeFolder(listedId);
        QVERIFY(!manager.supplementalDateCache().contains(library));
        QCOMPARE(version.size(), 1);
    }

    void twoRefreshesBeforeTheFirstMergesReadTwice()
    {
        MonitoredRig rig;
        auto stuck = std::make_shared<test::StuckCheck>();
        auto calls = std::make_shared<std::atomic<int>>(0);
        const auto readDates = rig.checks.readDates;
        rig.checks.readDates = [readDates, stuck, calls](const QString &path) {
            if (++*calls == 1)
                stuck->passOrWait();
            return readDates(path);
        };
        stuck->hold();
        MonitoredFoldersManager &manager = rig.make();
        const QString path = rig.folder("home/Movies");
        rig.add(path);
        manager.refreshSupplementalDates();
        QVERIFY(stuck->waitUntilEntered());
        manager.refreshSupplementalDates();
        QTRY_COMPARE(manager.dateCacheVersion(), 1);
        stuck->release();
        QTRY_COMPARE(manager.dateCacheVersion(), 2);
        QCOMPARE(manager.supplementalDateCache().size(), 1);
        QCOMPARE(calls->load(), 2);
    }
};

QTEST_GUILESS_MAIN(MonitoredOrderTest)
#include "tst_monitoredorder.moc"

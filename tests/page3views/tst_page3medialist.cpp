#include "pages/management/views/Page3MediaListModel.h"
#include "platform/DesktopNotifications.h"
#include "pages/management/views/TransferCompletionNotifier.h"
#include "support/TestEnvironment.h"
#include "support/ViewPlaceCheck.h"

#include <QListView>
#include <QSignalSpy>
#include <QtTest>

#include <numeric>

using namespace rc;
using namespace rc::page3;

namespace {

QUuid idOf(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

FCPMediaFile mediaFile(int n, const QString &name)
{
    FCPMediaFile file;
    file.id = idOf(n);
    file.name = name;
    file.url = QStringLiteral("/lib/Media/") + name;
    file.size = QStringLiteral("1 KB");
    return file;
}

// Two volumes, "Event" and "Event 2" under the first, one file each plus one.
struct Fixture {
    QHash<QUuid, QString> empty;
    QHash<QUuid, FCPMediaFile> byId;
    QSet<QUuid> none;
    QSet<QUuid> assigned;
    QSet<QUuid> unmounted;
    QSet<QUuid> unreachable;
    QSet<QUuid> missing;
    QHash<QUuid, QString> volumes;
    std::optional<QString> library = QStringLiteral("/lib/A.fcpbundle");

    FileRowSources sources()
    {
        return {empty, empty, byId, volumes, unmounted, unreachable, missing, none, assigned, library};
    }

    Page3DisplaySnapshot snapshot(const QSet<QString> &collapsedEvents = {})
    {
        Page3DisplaySnapshot s;
        s.showVolumeGrouping = true;
        s.showEventGrouping = true;
        s.collapsedEvents = collapsedEvents;
        const QList<std::pair<QString, QList<int>>> events{{"Event", {1, 2}}, {"Event 2", {3}}};
        s.displayItems.append({Page3MediaDisplayItem::VolumeHeader{"vol_Drive", "Drive", 3, 3, 0, 0}});
        for (const auto &[name, files] : events) {
            s.displayItems.append({Page3MediaDisplayItem::EventHeader{"evt_Drive_" + name, "Drive", name, 1}});
            if (collapsedEvents.contains(name))
                continue;
            for (int n : files) {
                const FCPMediaFile f = mediaFile(n, QStringLiteral("clip%1.mov").arg(n));
                s.flatFiles.append(f);
                s.displayItems.append({Page3MediaDisplayItem::File{
                    Page3MediaDisplayItem::fileID(f.id.toString(QUuid::WithoutBraces)), "Drive", name, f, 28}});
            }
        }
        if (s.flatFiles.isEmpty())
            s.flatFiles.append(mediaFile(9, "hidden.mov"));
        return s;
    }

    // The list as a view uses it: file rows built from the fixture's state,
    // and every row read, as painting a tall viewport does.
    void attach(Page3MediaListModel &model)
    {
        model.setFileBuilder([this](const FCPMediaFile &file, double indent) {
            return buildFileRow(file, indent, sources());
        });
    }
    void show(Page3MediaListModel &model, const Page3DisplaySnapshot &snapshot)
    {
        model.setSnapshot(snapshot);
        for (int row = 0; row < model.rowCount(); ++row)
            model.rowAt(row);
    }
};

} // namespace

class TestPage3MediaList : public QObject
{
    Q_OBJECT
    // Volume names come from the test's own volumes folder, never from
    // the machine's.
    test::TestEnvironment m_environment;

private slots:
    void oneAssignmentIsOneRowChanged_data()
    {
        QTest::addColumn<bool>("republished");
        QTest::newRow("a new snapshot") << true;
        QTest::newRow("the ids' rows built again") << false;
    }
    void oneAssignmentIsOneRowChanged()
    {
        QFETCH(bool, republished);
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        fixture.show(model, fixture.snapshot());
        QCOMPARE(model.rowCount(), 6);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        fixture.assigned = {idOf(2)};
        if (republished)
            model.setSnapshot(fixture.snapshot());
        else
            model.refreshFiles({idOf(2), idOf(3)});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 3);
        QCOMPARE(reset.size() + removed.size() + inserted.size(), 0);
        QVERIFY(std::get<FileRow>(model.rowAt(3).value).isAssigned);
    }
    void identicalSnapshotChangesNothing()
    {
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        fixture.show(model, fixture.snapshot());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setSnapshot(fixture.snapshot());
        QCOMPARE(changed.size() + removed.size() + inserted.size(), 0);
    }
    void collapsedEventIsOneRemovedRange()
    {
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        fixture.show(model, fixture.snapshot());
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // "Event" collapses; its neighbour "Event 2" keeps its row.
        model.setSnapshot(fixture.snapshot({"Event"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(removed.first().at(2).toInt(), 3);
        QCOMPARE(changed.size(), 1); // the header's chevron
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.rowAt(2).id, QStringLiteral("evt_Drive_Event 2"));
        // Expanding again inserts the same range back.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setSnapshot(fixture.snapshot());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 6);
    }

    // Rows are built when read: a change to rows never read signals
    // nothing, and they show the change when they are read; rows read
    // before a collapse keep their place after it.
    void rowsAreBuiltWhenRead()
    {
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        model.setSnapshot(fixture.snapshot());
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.index(3).data(Page3MediaListModel::FileIdRole).toUuid(), idOf(2));
        QCOMPARE(model.index(5).data().toString(), QStringLiteral("clip3.mov")); // the name needs no build
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        fixture.assigned = {idOf(2)};
        model.setSnapshot(fixture.snapshot());
        model.refreshFiles({idOf(2)});
        QCOMPARE(changed.size(), 0);
        QVERIFY(std::get<FileRow>(model.rowAt(3).value).isAssigned);

        // clip3 (the last row, under "Event 2") is read, then "Event" collapses
        // while clip3 is assigned too: one change, on its new row.
        QVERIFY(!std::get<FileRow>(model.rowAt(5).value).isAssigned);
        fixture.assigned = {idOf(2), idOf(3)};
        model.setSnapshot(fixture.snapshot({"Event"}));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        const FileRow &clip3 = std::get<FileRow>(model.rowAt(3).value);
        QCOMPARE(clip3.fileName, QStringLiteral("clip3.mov"));
        QVERIFY(clip3.isAssigned);
        QCOMPARE(model.rowAt(2).id, QStringLiteral("evt_Drive_Event 2"));
    }

    // While rows go and come, the view reads only rows that exist then, and
    // each row it reads is the one in its place at that moment.
    void rowsReadDuringAChangeAreTheRowsThen()
    {
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        fixture.show(model, fixture.snapshot({"Event"}));
        QStringList seen;
        const auto record = [&] {
            QStringList ids;
            for (int row = 0; row < model.rowCount(); ++row)
                ids.append(model.rowAt(row).id.left(12));
            seen.append(ids.join(u','));
        };
        connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, record);
        connect(&model, &QAbstractItemModel::rowsInserted, this, record);
        model.setSnapshot(fixture.snapshot());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), QStringLiteral("vol_Drive,evt_Drive_Ev,evt_Drive_Ev,file_0000000"));
        QCOMPARE(seen.at(1).count(u','), 5);
        QCOMPARE(std::get<FileRow>(model.rowAt(2).value).fileName, QStringLiteral("clip1.mov"));
        QCOMPARE(std::get<FileRow>(model.rowAt(5).value).fileName, QStringLiteral("clip3.mov"));
    }
    // A list taller than its view, scrolled to a file in the middle and that
    // file current: files that come and go above and below it (a rescan)
    // leave the current row and the scroll position where they were, and no
    // kept row repaints.
    void aTallListKeepsItsPlace()
    {
        const auto snapshotOf = [](const QList<int> &numbers) {
            Page3DisplaySnapshot s;
            s.showVolumeGrouping = true;
            s.displayItems.append({Page3MediaDisplayItem::VolumeHeader{"vol_Drive", "Drive", 200, 200, 0, 0}});
            for (const int n : numbers) {
                const FCPMediaFile f = mediaFile(n, QStringLiteral("clip %1.mov").arg(n, 3, 10, QChar(u'0')));
                s.flatFiles.append(f);
                s.displayItems.append({Page3MediaDisplayItem::File{
                    Page3MediaDisplayItem::fileID(f.id.toString(QUuid::WithoutBraces)), "Drive", {}, f, 28}});
            }
            return s;
        };
        QList<int> numbers(200);
        std::iota(numbers.begin(), numbers.end(), 1);
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        model.setSnapshot(snapshotOf(numbers));
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        QList<int> next = numbers;
        next.removeAt(150);
        next.insert(120, 1000);
        next.removeAt(60);
        next.removeAt(40);
        next.insert(10, 1001);
        next.insert(11, 1002);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        test::verifyViewKeepsItsPlace(view, model.index(101), [&] { model.setSnapshot(snapshotOf(next)); });
        QCOMPARE(model.index(101).data().toString(), QStringLiteral("clip 101.mov"));
        QCOMPARE(changed.size(), 0);
    }

    // The empty state shows no headers, whether the list starts empty or
    // empties while shown.
    void emptyFlatFilesShowNoHeaders_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("first snapshot") << false;
        QTest::newRow("after a full list") << true;
    }
    void emptyFlatFilesShowNoHeaders()
    {
        QFETCH(bool, shownBefore);
        Fixture fixture;
        Page3MediaListModel model;
        fixture.attach(model);
        if (shownBefore)
            fixture.show(model, fixture.snapshot());
        Page3DisplaySnapshot snapshot = fixture.snapshot();
        QVERIFY(!snapshot.displayItems.isEmpty());
        snapshot.flatFiles.clear();
        model.setSnapshot(snapshot);
        QCOMPARE(model.rowCount(), 0);
    }

    void fileRowBuilding_data()
    {
        QTest::addColumn<int>("kind"); // 0 none, 1 missing reference, 2 unmounted, 3 broken, 4 missing
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("drive");
        QTest::newRow("reachable") << 0 << false << false << int(UnreachableBadgeKind::fileMissing) << QString();
        QTest::newRow("missing reference has no drive name")
            << 1 << true << true << int(UnreachableBadgeKind::fileMissing) << QString();
        QTest::newRow("unmounted, name from the map")
            << 2 << true << true << int(UnreachableBadgeKind::driveDisconnected) << QStringLiteral("Mapped");
        QTest::newRow("unmounted, name from the target")
            << 2 << false << true << int(UnreachableBadgeKind::driveDisconnected) << QStringLiteral("Shoot");
        QTest::newRow("broken link") << 3 << false << true << int(UnreachableBadgeKind::fileMissing)
                                     << QStringLiteral("Shoot");
        QTest::newRow("missing file") << 4 << false << true << int(UnreachableBadgeKind::fileMissing)
                                      << QStringLiteral("Shoot");
    }
    void fileRowBuilding()
    {
        QFETCH(int, kind);
        QFETCH(bool, mapped);
        QFETCH(bool, unreachable);
        QFETCH(int, badge);
        QFETCH(QString, drive);
        Fixture fixture;
        FCPMediaFile file = mediaFile(1, "a.mov");
        file.isSymlink = true;
        const QString target = m_environment.volumesFolder() + QStringLiteral("/Shoot/a.mov");
        file.symlinkTarget = target;
        if (kind == 1) {
            FCPMediaFile stored = file;
            stored.isMissingReference = true;
            fixture.byId.insert(file.id, stored);
        }
        if (kind == 2)
            fixture.unmounted.insert(file.id);
        if (kind == 3)
            fixture.unreachable.insert(file.id);
        if (kind == 4)
            fixture.missing.insert(file.id);
        if (mapped)
            fixture.volumes.insert(file.id, QStringLiteral("Mapped"));
        const FileRow row = buildFileRow(file, 12, fixture.sources());
        QCOMPARE(row.isUnreachable, unreachable);
        QCOMPARE(int(row.unreachableKind), badge);
        QCOMPARE(row.unreachableDriveName.value_or(QString()), drive);
        QCOMPARE(row.finderRevealPath, target);
        QVERIFY(!row.originalLibraryName); // a link never shows a library name
    }
    void fileRowComparesItsShownFields()
    {
        FileRow a;
        a.fileName = QStringLiteral("x");
        FileRow b = a;
        QCOMPARE(a, b);
        b.fallbackSize = QStringLiteral("2 KB");
        QVERIFY(!(a == b));
    }

    void notificationWithoutBus()
    {
        // A bus that is not connected: never authorized, nothing sent.
        platform::DesktopNotifications notifications(QDBusConnection(QStringLiteral("rc-no-such-bus")));
        std::optional<bool> answer;
        notifications.ensureAuthorization([&](bool granted) { answer = granted; });
        QCOMPARE(answer, std::optional<bool>(false));
        notifications.post(true, QStringLiteral("t"), QStringLiteral("b"));
        TransferResultData result;
        result.successCount = 2;
        result.destinationName = QStringLiteral("Backup");
        TransferCompletionNotifier::notify(result, notifications);
        QCOMPARE(TransferCompletionNotifier::summaryText(result).endsWith(QStringLiteral(" · Backup")), true);
    }
};

QTEST_MAIN(TestPage3MediaList)
#include "tst_page3medialist.moc"

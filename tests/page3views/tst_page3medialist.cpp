#include "pages/management/views/Page3MediaListModel.h"
#include "platform/DesktopNotifications.h"
#include "pages/management/views/TransferCompletionNotifier.h"

#include <QSignalSpy>
#include <QtTest>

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
};

} // namespace

class TestPage3MediaList : public QObject
{
    Q_OBJECT
private slots:
    void oneAssignmentIsOneRowChanged()
    {
        Fixture fixture;
        MediaListModel model;
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QCOMPARE(model.rowCount(), 6);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        fixture.assigned = {idOf(2)};
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 3);
        QCOMPARE(reset.size() + removed.size() + inserted.size(), 0);
        QVERIFY(std::get<FileRow>(model.rowAt(3).value).isAssigned);
    }
    void identicalSnapshotChangesNothing()
    {
        Fixture fixture;
        MediaListModel model;
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QCOMPARE(changed.size() + removed.size() + inserted.size(), 0);
    }
    void collapsedEventIsOneRemovedRange()
    {
        Fixture fixture;
        MediaListModel model;
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // "Event" collapses; its neighbour "Event 2" keeps its row.
        model.setRows(buildMediaRows(fixture.snapshot({"Event"}), fixture.sources()));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(removed.first().at(2).toInt(), 3);
        QCOMPARE(changed.size(), 1); // the header's chevron
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.rowAt(2).id, QStringLiteral("evt_Drive_Event 2"));
        // Expanding again inserts the same range back.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setRows(buildMediaRows(fixture.snapshot(), fixture.sources()));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 6);
    }
    void emptyFlatFilesShowNoHeaders()
    {
        Fixture fixture;
        Page3DisplaySnapshot snapshot = fixture.snapshot();
        snapshot.flatFiles.clear();
        QVERIFY(buildMediaRows(snapshot, fixture.sources()).isEmpty());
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
        file.symlinkTarget = QStringLiteral("/Volumes/Shoot/a.mov");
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
        QCOMPARE(row.finderRevealPath, QStringLiteral("/Volumes/Shoot/a.mov"));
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

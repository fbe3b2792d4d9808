#include "core/VolumeEventService.h"
#include "platform/MountMonitor.h"

#include "support/FakeClock.h"
#include "support/FakeMountTable.h"

#include <QTest>

using namespace rc;

namespace {

// Every published event in the order subscribers saw it.
struct Subscriber {
    QStringList events;
    explicit Subscriber(VolumeEventService &service)
    {
        QObject::connect(&service, &VolumeEventService::volumeMounted, [this](const QString &p) {
            events << "mounted " + p;
        });
        QObject::connect(&service, &VolumeEventService::volumeWillUnmount, [this](const QString &p) {
            events << "will " + p;
        });
        QObject::connect(&service, &VolumeEventService::volumeUnmounted, [this](const QString &p) {
            events << "unmounted " + p;
        });
    }
};

struct Fixture {
    test::FakeMountTable table;
    platform::MountMonitor monitor{table, QStringLiteral("/Volumes")};
    VolumeEventService service{monitor};

    void mount(int id, const QString &mountPoint)
    {
        table.addMount(id, mountPoint);
        monitor.tableChanged();
    }
    void unmount(const QString &mountPoint)
    {
        table.removeMount(mountPoint);
        monitor.tableChanged();
    }
};

} // namespace

class TestVolumeEvents : public QObject
{
    Q_OBJECT

private slots:
    void mountedArrivesOnTheNextTurn()
    {
        Fixture f;
        Subscriber s(f.service);
        f.mount(40, "/Volumes/Media");
        QCOMPARE(s.events, QStringList{}); // the notice has returned, nothing sent yet
        test::drainEvents();
        QCOMPARE(s.events, QStringList{"mounted /Volumes/Media"});
    }

    void willUnmountArrivesInsideTheNoticeAndBeforeUnmounted()
    {
        Fixture f;
        f.mount(40, "/Volumes/Media");
        test::drainEvents();
        Subscriber s(f.service);
        f.unmount("/Volumes/Media");
        QCOMPARE(s.events, QStringList{"will /Volumes/Media"});
        test::drainEvents();
        QCOMPARE(s.events, (QStringList{"will /Volumes/Media", "unmounted /Volumes/Media"}));
    }

    void aLateSubscriberHearsNothingOfEarlierEvents()
    {
        Fixture f;
        f.mount(40, "/Volumes/Media");
        test::drainEvents();
        Subscriber late(f.service);
        test::drainEvents();
        QCOMPARE(late.events, QStringList{});
        f.mount(41, "/Volumes/NAS");
        test::drainEvents();
        QCOMPARE(late.events, QStringList{"mounted /Volumes/NAS"});
    }

    void mountingTwiceIsPublishedTwice()
    {
        Fixture f;
        Subscriber s(f.service);
        f.mount(40, "/Volumes/Media");
        f.unmount("/Volumes/Media");
        f.mount(41, "/Volumes/Media");
        test::drainEvents();
        // The will-unmount ran inside its notice, ahead of the queued sends.
        QCOMPARE(s.events, (QStringList{"will /Volumes/Media", "mounted /Volumes/Media",
                                        "unmounted /Volumes/Media", "mounted /Volumes/Media"}));
    }

    void everyVolumeIsRepublished()
    {
        Fixture f;
        Subscriber s(f.service);
        f.table.addMount(40, "/Volumes/Media");
        f.table.addMount(41, "/mnt/backup");
        f.table.addMount(42, "/run/user/1000/doc");
        f.monitor.tableChanged();
        test::drainEvents();
        QCOMPARE(s.events, (QStringList{"mounted /Volumes/Media", "mounted /mnt/backup", "mounted /run/user/1000/doc"}));
    }

    // With the program's filter: the volumes folder's mounts and the mounts
    // a kept path lies on pass; another program's mounts do not.
    void onlyVolumesPassTheFilter()
    {
        Fixture f;
        Subscriber s(f.service);
        const QStringList kept{"/mnt/backup/Media", "/srv/Libraries"};
        f.service.setVolumeFilter(
            [&](const QString &mountPoint) { return VolumeEventService::isVolumeMountPoint(mountPoint, "/Volumes", kept); });
        f.table.addMount(40, "/Volumes/Media");
        f.table.addMount(41, "/mnt/backup");
        f.table.addMount(42, "/tmp/.mount_AppXYZ");
        f.table.addMount(43, "/mnt/backup 2"); // shares the prefix, holds nothing kept
        f.table.addMount(44, "/srv/Libraries");
        f.monitor.tableChanged();
        test::drainEvents();
        QCOMPARE(s.events, (QStringList{"mounted /Volumes/Media", "mounted /mnt/backup", "mounted /srv/Libraries"}));
        f.table.removeMount("/tmp/.mount_AppXYZ");
        f.table.removeMount("/mnt/backup");
        f.monitor.tableChanged();
        test::drainEvents();
        QCOMPARE(s.events.mid(3), (QStringList{"will /mnt/backup", "unmounted /mnt/backup"}));
    }

    void volumeMountPoints_data()
    {
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<bool>("volume");
        QTest::newRow("in the volumes folder") << "/Volumes/Media" << true;
        QTest::newRow("deeper in the volumes folder") << "/Volumes/Media/inner" << true;
        QTest::newRow("the volumes folder itself") << "/Volumes" << false;
        QTest::newRow("a sibling of the volumes folder") << "/Volumes 2/Media" << false;
        QTest::newRow("under the temporary folder") << "/tmp/.mount_AppXYZ" << false;
        QTest::newRow("a kept folder lies on it") << "/mnt/backup" << true;
        QTest::newRow("the kept folder is the mount") << "/mnt/backup/Media" << true;
        QTest::newRow("inside the kept folder") << "/mnt/backup/Media/sub" << false;
        QTest::newRow("the root") << "/" << false;
    }
    void volumeMountPoints()
    {
        QFETCH(QString, mountPoint);
        QFETCH(bool, volume);
        QCOMPARE(VolumeEventService::isVolumeMountPoint(mountPoint, "/Volumes", {"/mnt/backup/Media"}), volume);
    }

    void aNoticeWithoutAMountPointPublishesNothing()
    {
        Fixture f;
        Subscriber s(f.service);
        emit f.monitor.mounted(QString());
        emit f.monitor.willUnmount(QString());
        emit f.monitor.unmounted(QString());
        test::drainEvents();
        QCOMPARE(s.events, QStringList{});
    }

    void aDestroyedServiceIsLetGo()
    {
        test::FakeMountTable table;
        platform::MountMonitor monitor(table, QStringLiteral("/Volumes"));
        QStringList events;
        {
            VolumeEventService service(monitor);
            QObject::connect(&service, &VolumeEventService::volumeMounted, [&events](const QString &p) {
                events << p;
            });
            table.addMount(40, "/Volumes/Media");
            monitor.tableChanged(); // queued, then the service goes away
        }
        test::drainEvents();
        table.addMount(41, "/Volumes/NAS");
        monitor.tableChanged();
        test::drainEvents();
        QCOMPARE(events, QStringList{});
    }

    void theSharedServiceWatchesTheRealTable()
    {
        VolumeEventService &shared = VolumeEventService::shared();
        QCOMPARE(&VolumeEventService::shared(), &shared);
        QCOMPARE(shared.thread(), QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(TestVolumeEvents)
#include "tst_volumeevents.moc"

#include "platform/MountMonitor.h"
#include "platform/ProcMountWatcher.h"

#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::platform;

namespace {

// Every event in the order it came, as "kind path".
struct EventLog {
    QStringList events;
    explicit EventLog(MountMonitor &monitor)
    {
        QObject::connect(&monitor, &MountMonitor::mounted, [this](const QString &p) { events << "mounted " + p; });
        QObject::connect(&monitor, &MountMonitor::willUnmount, [this](const QString &p) { events << "will " + p; });
        QObject::connect(&monitor, &MountMonitor::unmounted, [this](const QString &p) { events << "unmounted " + p; });
    }
};

} // namespace

class TestMountMonitor : public QObject
{
    Q_OBJECT

private slots:
    void theFirstReadingIsNotNews()
    {
        test::FakeMountTable table;
        table.addMount(40, "/Volumes/Media");
        MountMonitor monitor(table, "/Volumes");
        EventLog log(monitor);
        monitor.tableChanged();
        QCOMPARE(log.events, QStringList{});
        QCOMPARE(monitor.currentTable().size(), 2);
    }

    void willUnmountComesRightBeforeUnmounted()
    {
        test::FakeMountTable table;
        table.addMount(40, "/Volumes/Media");
        table.addMount(41, "/Volumes/NAS", "nfs4", "server:/export");
        MountMonitor monitor(table, "/Volumes");
        EventLog log(monitor);

        table.removeMount("/Volumes/Media");
        table.removeMount("/Volumes/NAS");
        table.addMount(42, "/Volumes/Backup");
        monitor.tableChanged();
        QCOMPARE(log.events, (QStringList{"will /Volumes/Media", "unmounted /Volumes/Media", "will /Volumes/NAS",
                                          "unmounted /Volumes/NAS", "mounted /Volumes/Backup"}));
    }

    void mountsInTheLinkedFolderAreGivenInTheVolumesFolder()
    {
        // /Volumes links to where drives mount: the kernel reports the link's
        // target, the system knows the drive as <volumes folder>/NAME.
        test::TestEnvironment env;
        const QString media = env.root() + "/media/joe";
        QVERIFY(QDir().mkpath(media));
        const QString link = env.root() + "/VolumesLink";
        QVERIFY(QFile::link(media, link));
        const QString canonical = QFileInfo(media).canonicalFilePath();

        test::FakeMountTable table;
        MountMonitor monitor(table, link);
        EventLog log(monitor);
        table.addMount(40, canonical + "/My Drive", "exfat");
        monitor.tableChanged();
        table.removeMount(canonical + "/My Drive");
        monitor.tableChanged();
        QCOMPARE(log.events, (QStringList{"mounted " + link + "/My Drive", "will " + link + "/My Drive",
                                          "unmounted " + link + "/My Drive"}));
    }

    void anUnreadableTableUnmountsNothing()
    {
        test::FakeMountTable table;
        table.addMount(40, "/Volumes/Media");
        MountMonitor monitor(table, "/Volumes");
        EventLog log(monitor);
        table.setText({});
        monitor.tableChanged();
        table.setText("garbage\n");
        monitor.tableChanged();
        QCOMPARE(log.events, QStringList{});
        // The next good reading is compared with the last good one.
        table.setText(test::FakeMountTable::mountLine(1, "/", "ext4", "/dev/sda1"));
        monitor.tableChanged();
        QCOMPARE(log.events, (QStringList{"will /Volumes/Media", "unmounted /Volumes/Media"}));
    }

    void theRealWatcherStartsAndStops()
    {
        int changes = 0;
        QElapsedTimer timer;
        timer.start();
        {
            ProcMountWatcher watcher(QStringLiteral("/proc/self/mountinfo"), [&changes] { ++changes; });
            QVERIFY(watcher.isRunning());
        }
        // Stopping wakes the blocked poll at once; it never waits for a mount.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!ProcMountWatcher(QStringLiteral("/nonexistent/mountinfo"), [] {}).isRunning());
        QVERIFY(!ProcMountTableSource().readTable().isEmpty());
    }

    void theSystemMonitorKnowsTheRootMount()
    {
        bool hasRoot = false;
        for (const MountEntry &e : systemMountMonitor().currentTable())
            hasRoot = hasRoot || e.mountPoint == u'/';
        QVERIFY(hasRoot);
    }
};

QTEST_GUILESS_MAIN(TestMountMonitor)
#include "tst_mountmonitor.moc"

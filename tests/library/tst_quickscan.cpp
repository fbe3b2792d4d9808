#include "library/FCPQuickScanService.h"

#include "platform/MountedVolumes.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <latch>
#include <semaphore>

using namespace rc;

namespace {

// A metadata query that the test drives: it starts (or not) as told, and
// reports what the test gives it.
class ScriptedQuery final : public platform::SpotlightQuery
{
public:
    bool startSucceeds = true;
    bool started = false;
    bool stopped = false;
    bool updatesDisabled = false;
    QList<platform::SpotlightItem> items;

    bool start() override
    {
        started = true;
        return startSucceeds;
    }
    void stop() override { stopped = true; }
    void disableUpdates() override { updatesDisabled = true; }
    QList<platform::SpotlightItem> results() const override { return items; }

    void report(int updates)
    {
        for (int i = 0; i < updates; ++i)
            emit updated();
        emit gatheringFinished();
    }
};

struct QueryScript {
    bool startSucceeds = true;
    QList<platform::SpotlightItem> items;
    QList<platform::SpotlightSearch> searches;
    QPointer<ScriptedQuery> last;

    platform::SpotlightQueryFactory factory()
    {
        return [this](const platform::SpotlightSearch &search) {
            searches.append(search);
            auto query = std::make_unique<ScriptedQuery>();
            query->startSucceeds = startSucceeds;
            query->items = items;
            last = query.get();
            return query;
        };
    }
};

void mkdirs(const QString &path)
{
    QVERIFY(QDir().mkpath(path));
}

// Runs the event loop until `condition` holds (bounded).
template<typename F>
bool spinUntil(F condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(1);
    return condition();
}

} // namespace

class TestQuickScan : public QObject
{
    Q_OBJECT

private:
    test::TestEnvironment m_env;
    QString m_media;
    QString m_work;

    QString vol(const QString &relative) const { return m_env.volumesFolder() + u'/' + relative; }

private slots:
    void initTestCase()
    {
        // Volumes/Media
        //   Films/A, Films/B 2, Films/B 10            found
        //   Outer.fcpbundle/Inner.fcpbundle           Outer only: never into a library
        //   Final Cut Backups/Old                     backup
        //   Final Cut Backups.localized/Older         backup, as the Finder names the folder
        //   Users/joe/Library/Mobile Documents/.../Cloud   iCloud Drive
        //   code/node_modules/pkg/Dep                 developer folder
        //   Tools/Editor.app/Contents/Sample          inside an application
        //   Dev/Thing.xcodeproj/Lib                   developer package
        //   .hidden/Secret                            hidden
        //   shortcut -> Films                          a link, not followed
        // Volumes/Work
        //   Projects/C
        m_media = m_env.makeVolume("Media");
        m_work = m_env.makeVolume("Work");
        for (const char *path :
             {"Films/A.fcpbundle/Event", "Films/B 2.fcpbundle", "Films/B 10.fcpbundle", "Outer.fcpbundle/Inner.fcpbundle",
              "Final Cut Backups/Old.fcpbundle", "Final Cut Backups.localized/Older.fcpbundle",
              "Users/joe/Library/Mobile Documents/com~apple~CloudDocs/Cloud.fcpbundle",
              "code/node_modules/pkg/Dep.fcpbundle", "Tools/Editor.app/Contents/Sample.fcpbundle",
              "Dev/Thing.xcodeproj/Lib.fcpbundle", ".hidden/Secret.fcpbundle", "Footage/Day 1"})
            mkdirs(m_media + u'/' + QString::fromUtf8(path));
        QVERIFY(QFile::link(m_media + "/Films", m_media + "/shortcut"));
        mkdirs(m_work + "/Projects/C.fcpbundle");
    }

    void walkOfOneVolume()
    {
        const ScanRawResult raw = FCPQuickScanService::walkVolume(m_media, CancellationToken());
        QCOMPARE(raw.folderPaths, (QSet<QString>{m_media, m_media + "/Films"}));
        QCOMPARE(raw.libraryURLsByFolder.value(m_media), QStringList{m_media + "/Outer.fcpbundle"});
        QStringList films = raw.libraryURLsByFolder.value(m_media + "/Films");
        films.sort();
        QCOMPARE(films, (QStringList{m_media + "/Films/A.fcpbundle", m_media + "/Films/B 10.fcpbundle",
                                     m_media + "/Films/B 2.fcpbundle"}));
        QCOMPARE(raw.libraryURLsByFolder.size(), 2);

        CancellationToken cancelled;
        cancelled.cancel();
        QVERIFY(FCPQuickScanService::walkVolume(m_media, cancelled).folderPaths.isEmpty());
        QVERIFY(FCPQuickScanService::walkVolume(m_media + "/nothing", CancellationToken()).folderPaths.isEmpty());
    }

    void scanOfSelectedVolumes()
    {
        QueryScript script;
        script.startSucceeds = false; // as on this platform
        FCPQuickScanService service({script.factory(), [] { return QStringList{}; }});
        QSignalSpy scanning(&service, &FCPQuickScanService::isScanningChanged);

        const QuickScanResult result = QCoro::waitFor(service.scanForLibraries(QStringList{m_media, m_work}));

        QCOMPARE(result.parentFolders, (QStringList{m_media, m_media + "/Films", m_work + "/Projects"}));
        QCOMPARE(result.discoveredLibraries.value(m_media + "/Films"),
                 (QStringList{m_media + "/Films/A.fcpbundle", m_media + "/Films/B 2.fcpbundle",
                              m_media + "/Films/B 10.fcpbundle"}));
        QCOMPARE(result.discoveredLibraries.value(m_work + "/Projects"), QStringList{m_work + "/Projects/C.fcpbundle"});
        QCOMPARE(result.discoveredLibraries.size(), 3);
        QCOMPARE(script.searches.size(), 1);
        QCOMPARE(script.searches.first().scopes, (QStringList{m_media, m_work}));
        QCOMPARE(script.searches.first().nameSuffix, QStringLiteral(".fcpbundle"));
        QVERIFY(!service.isScanning());
        QCOMPARE(service.progress(), 1.0);
        QCOMPARE(service.statusText(), QStringLiteral("검색 완료"));
        QCOMPARE(scanning.count(), 2);
    }

    void scanOfAllVolumesTakesTheMountedOnes()
    {
        QueryScript script;
        script.startSucceeds = false;
        int listed = 0;
        FCPQuickScanService service({script.factory(), [&] {
                                         ++listed;
                                         return QStringList{m_work};
                                     }});
        const QuickScanResult result = QCoro::waitFor(service.scanForLibraries());
        QCOMPARE(listed, 1);
        QCOMPARE(result.parentFolders, QStringList{m_work + "/Projects"});
        QCOMPARE(script.searches.first().scopes,
                 (QStringList{platform::kSpotlightScopeLocalComputer, platform::kSpotlightScopeNetwork}));
    }

    void indexResultsAreMergedWithTheWalk()
    {
        QueryScript script;
        script.items = {
            {m_media + "/Films/A.fcpbundle"},                          // the walk finds it too
            {m_media + "/Films/./A.fcpbundle"},                        // the same, spelled otherwise
            {m_media + "/code/node_modules/pkg/Dep.fcpbundle"},        // indexed where the walk does not go
            {m_media + "/Final Cut Backups/Old.fcpbundle"},            // backup
            {m_media + "/Final Cut Backups.localized/Older.fcpbundle"}, // backup
            {m_media + "/Users/joe/Library/Mobile Documents/com~apple~CloudDocs/Cloud.fcpbundle"},
            {m_media + "/Films/notes.txt"},                            // not a library
            {std::nullopt},                                            // no path
        };
        FCPQuickScanService service({script.factory(), [] { return QStringList{}; }});
        QList<double> progressAtVolumePhase;
        double highestDuringIndex = 0;
        connect(&service, &FCPQuickScanService::progressChanged, this, [&] {
            if (service.statusText() == QStringLiteral("Spotlight 검색 중..."))
                highestDuringIndex = std::max(highestDuringIndex, service.progress());
        });
        connect(&service, &FCPQuickScanService::statusTextChanged, this, [&] {
            if (service.statusText() == QStringLiteral("연결된 볼륨 스캔 중..."))
                progressAtVolumePhase.append(service.progress());
        });

        QCoro::Task<QuickScanResult> scan = service.scanForLibraries(QStringList{m_media});
        QVERIFY(script.last && script.last->started);
        script.last->report(40); // 40 updates would be 0.8 uncapped
        const QuickScanResult result = QCoro::waitFor(std::move(scan));

        QCOMPARE(highestDuringIndex, 0.25);
        QCOMPARE(progressAtVolumePhase, QList<double>{0.25});
        QCOMPARE(result.discoveredLibraries.value(m_media + "/Films").count(m_media + "/Films/A.fcpbundle"), 1);
        QCOMPARE(result.discoveredLibraries.value(m_media + "/code/node_modules/pkg"),
                 QStringList{m_media + "/code/node_modules/pkg/Dep.fcpbundle"});
        QCOMPARE(result.parentFolders,
                 (QStringList{m_media, m_media + "/code/node_modules/pkg", m_media + "/Films"}));
        for (const QStringList &libraries : result.discoveredLibraries)
            for (const QString &library : libraries)
                QVERIFY2(!library.contains("Backups") && !library.contains("Mobile Documents"), qPrintable(library));
    }

    void progressPerVolume()
    {
        QueryScript script;
        script.startSucceeds = false;
        FCPQuickScanService service({script.factory(), [] { return QStringList{}; }});
        QList<QPair<double, QString>> steps;
        connect(&service, &FCPQuickScanService::statusTextChanged, this,
                [&] { steps.append({service.progress(), service.statusText()}); });
        QCoro::waitFor(service.scanForLibraries(QStringList{m_media, m_work}));
        // Spotlight, volumes, one step per volume as it finishes, done.
        QCOMPARE(steps.size(), 5);
        QCOMPARE(steps[2].first, 0.625);
        QCOMPARE(steps[3].first, 1.0);
        const QSet<QString> volumeSteps{steps[2].second, steps[3].second};
        QCOMPARE(volumeSteps, (QSet<QString>{"Media 스캔 중...", "Work 스캔 중..."}));
        QCOMPARE(steps[4], (QPair<double, QString>{1.0, "검색 완료"}));
    }

    void cancelDuringIndexSearch()
    {
        QueryScript script; // starts, and never finishes gathering by itself
        FCPQuickScanService service({script.factory(), [] { return QStringList{}; }});
        QCoro::Task<QuickScanResult> scan = service.scanForLibraries(QStringList{m_media});
        QVERIFY(service.isScanning());
        QPointer<ScriptedQuery> query = script.last;
        emit query->updated();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(service.progress(), 0.02);

        service.cancelScan();
        QVERIFY(query);
        QVERIFY(query->stopped);
        // The observers are gone: a late report moves nothing.
        query->report(3);
        const QuickScanResult result = QCoro::waitFor(std::move(scan));
        QVERIFY(result.parentFolders.isEmpty());
        QVERIFY(result.discoveredLibraries.isEmpty());
        QVERIFY(!service.isScanning());
        QCoreApplication::processEvents();
        QCOMPARE(service.progress(), 0.02); // kept
        QCOMPARE(service.statusText(), QStringLiteral("Spotlight 검색 중..."));
    }

    void cancelDuringVolumePhase()
    {
        // The volume list is held back until the test has cancelled, so the
        // cancel lands in the volume phase with nothing walked yet.
        QueryScript script;
        script.startSucceeds = false;
        std::binary_semaphore release{0};
        std::atomic<bool> listing{false};
        FCPQuickScanService service({script.factory(), [&] {
                                         listing = true;
                                         release.acquire();
                                         return QStringList{};
                                     }});
        QCoro::Task<QuickScanResult> scan = service.scanForLibraries(); // all volumes: asks the lister
        QVERIFY(spinUntil([&] { return listing.load(); }));
        QCOMPARE(service.statusText(), QStringLiteral("연결된 볼륨 스캔 중..."));
        service.cancelScan();
        release.release();
        const QuickScanResult result = QCoro::waitFor(std::move(scan));
        QVERIFY(result.parentFolders.isEmpty());
        QVERIFY(!service.isScanning());
        // The cancelled phase publishes nothing more once its list arrives:
        // the lister has returned and its result was taken.
        QThreadPool::globalInstance()->waitForDone();
        test::drainEvents();
        QCOMPARE(service.progress(), 0.25);
        QCOMPARE(service.statusText(), QStringLiteral("연결된 볼륨 스캔 중..."));
    }

    void newScanEndsTheRunningOne()
    {
        QueryScript script; // the first query never finishes
        FCPQuickScanService service({script.factory(), [] { return QStringList{}; }});
        QCoro::Task<QuickScanResult> first = service.scanForLibraries(QStringList{m_media});
        QPointer<ScriptedQuery> firstQuery = script.last;
        script.startSucceeds = false;
        QCoro::Task<QuickScanResult> second = service.scanForLibraries(QStringList{m_work});
        QVERIFY(!firstQuery || firstQuery->stopped);
        const QuickScanResult firstResult = QCoro::waitFor(std::move(first));
        const QuickScanResult secondResult = QCoro::waitFor(std::move(second));
        QVERIFY(firstResult.parentFolders.isEmpty());
        QCOMPARE(secondResult.parentFolders, QStringList{m_work + "/Projects"});
    }

    void mountedVolumeRootsFromTheTable()
    {
        test::FakeVolumeInfo volumes(m_env.volumesFolder());
        volumes.setVolume(m_media, "Media");
        volumes.setVolume(m_work, "Work");
        volumes.setMounted(m_work, false); // a leftover folder, not mounted
        volumes.setVolume("/", "Macintosh HD");
        const QString disk = m_env.root() + "/mnt/Backup Disk";
        volumes.setVolume(disk, "unused");
        volumes.setVolumeName(disk, std::nullopt);
        volumes.install();
        const QString boot = m_env.root() + "/mnt/.snapshots";
        mkdirs(disk);
        mkdirs(boot);

        test::FakeMountTable table;
        table.setText({});
        table.addMount(1, "/", "ext4", "/dev/sda1");
        table.addMount(2, "/proc", "proc", "proc");
        table.addMount(3, "/run/user/1000", "tmpfs", "tmpfs");
        table.addMount(4, "/dev/shm", "tmpfs", "tmpfs");
        table.addMount(5, "/sys/fs/cgroup", "cgroup2", "cgroup2");
        table.addMount(6, "/boot/efi", "vfat", "/dev/sda2");
        table.addMount(7, "/snap/core/1", "squashfs", "/dev/loop0");
        table.addMount(8, disk, "ext4", "/dev/sdc1");
        table.addMount(9, boot, "btrfs", "/dev/sdd1");
        table.addMount(10, "/", "ext4", "/dev/sda1"); // stacked: listed once
        const QList<platform::MountEntry> entries = platform::parseMountInfo(table.text());

        QCOMPARE(platform::mountedVolumeRoots(entries), (QStringList{"/", m_media, disk}));

        const QList<FCPQuickScanService::VolumeInfo> infos = FCPQuickScanService::mountedVolumes(entries);
        QCOMPARE(infos.size(), 3);
        QCOMPARE(infos[1].url, m_media);
        QCOMPARE(infos[1].name, QStringLiteral("Media"));
        QVERIFY(infos[1].isLocal);
        QCOMPARE(infos[2].name, QStringLiteral("Backup Disk")); // no volume name: the folder's
        QCOMPARE(infos[0].name, QStringLiteral("Macintosh HD"));
        volumes.uninstall();
    }

    void pseudoFileSystemPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pseudo");
        QTest::newRow("proc") << "/proc" << true;
        QTest::newRow("below sys") << "/sys/kernel" << true;
        QTest::newRow("dev") << "/dev/shm" << true;
        QTest::newRow("run") << "/run/media/joe" << true;
        QTest::newRow("similar name") << "/running" << false;
        QTest::newRow("deeper proc") << "/home/proc" << false;
        QTest::newRow("root") << "/" << false;
    }
    void pseudoFileSystemPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, pseudo);
        QCOMPARE(platform::isPseudoFileSystemPath(path), pseudo);
    }
};

QTEST_GUILESS_MAIN(TestQuickScan)
#include "tst_quickscan.moc"

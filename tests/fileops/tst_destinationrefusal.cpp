// Folders that never receive media, whatever spelling reaches them: the
// root, the system's folders, the program's own folders, a library bundle
// and the folder being moved; and their neighbours, which do.

#include "fileops/DestinationRefusal.h"
#include "fileops/ExternalToExternalTransferService.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

using namespace rc;
using Reason = DestinationRefusalReason;

namespace {

constexpr int kAccepted = -1;

} // namespace

class TestDestinationRefusal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        QDir().mkpath(m_env->storageFolder() + "/page3_snapshots");
        QDir().mkpath(m_env->root() + "/cache/com.Quillmoor.reelcask/waveforms");
        QDir().mkpath(m_env->root() + "/data/com.Quillmoor.reelcask 2");
        QDir().mkpath(m_env->configHome() + "/other");
        QDir().mkpath(m_env->root() + "/Drive/Clips/Sub");
        QDir().mkpath(m_env->root() + "/Drive/Clips 2");
        QDir().mkpath(m_env->root() + "/Drive/Lib.fcpbundle/Event");
        QDir().mkpath(m_env->root() + "/links");
        const auto link = [this](const QString &target, const QString &name) {
            QVERIFY(QFile::link(target, m_env->root() + "/links/" + name));
        };
        link("/proc", "proc");
        link("/dev/shm", "shm");
        link("/", "root");
        link(m_env->storageFolder(), "storage");
        link(m_env->storageFolder() + "/page3_snapshots", "snapshots");
        link(m_env->root() + "/cache", "cache");
        link(m_env->root() + "/Drive/Lib.fcpbundle", "library");
        link(m_env->root() + "/Drive/Clips/Sub", "sub");
        link(m_env->root() + "/Drive/Clips 2", "clips2");
    }
    void cleanup() { m_env.reset(); }

    // "{root}" is the test's own folder; the source being moved is always
    // "{root}/Drive/Clips".
    void refusedWhateverTheSpelling_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("reason");
        const auto row = [](const char *name, const char *path, int reason) {
            QTest::newRow(name) << QString::fromUtf8(path) << reason;
        };
        row("the root", "/", int(Reason::fileSystemRoot));
        row("the root through a link", "{root}/links/root", int(Reason::fileSystemRoot));
        row("the root as /proc/..", "/proc/..", int(Reason::fileSystemRoot));
        row("/proc", "/proc", int(Reason::systemFolder));
        row("/proc/self, a link inside it", "/proc/self", int(Reason::systemFolder));
        row("/proc through a link", "{root}/links/proc", int(Reason::systemFolder));
        row("/sys, a folder inside it", "/sys/kernel", int(Reason::systemFolder));
        row("/dev/shm, inside /dev", "/dev/shm", int(Reason::systemFolder));
        row("/dev/shm through a link", "{root}/links/shm", int(Reason::systemFolder));
        row("/run", "/run", int(Reason::systemFolder));
        row("/run with ..", "/tmp/../run", int(Reason::systemFolder));
        row("a folder not made yet in /run", "/run/reelcask-never-made/x", int(Reason::systemFolder));
        row("the storage folder", "{root}/data/com.Quillmoor.reelcask", int(Reason::programFolder));
        row("inside the storage folder", "{root}/data/com.Quillmoor.reelcask/page3_snapshots", int(Reason::programFolder));
        row("not made yet, inside the storage folder", "{root}/data/com.Quillmoor.reelcask/new/child", int(Reason::programFolder));
        row("the storage folder through a link", "{root}/links/storage", int(Reason::programFolder));
        row("inside the storage folder through a link", "{root}/links/snapshots", int(Reason::programFolder));
        row("the storage folder with ..", "{root}/Drive/../data/com.Quillmoor.reelcask", int(Reason::programFolder));
        row("the storage folder through a link and ..", "{root}/links/snapshots/..", int(Reason::programFolder));
        row("the cache folder", "{root}/cache/com.Quillmoor.reelcask", int(Reason::programFolder));
        row("inside the cache folder through a linked parent", "{root}/links/cache/com.Quillmoor.reelcask/waveforms", int(Reason::programFolder));
        row("the preferences folder", "{root}/config", int(Reason::programFolder));
        row("inside the preferences folder", "{root}/config/other", int(Reason::programFolder));
        row("inside a library bundle", "{root}/Drive/Lib.fcpbundle/Event", int(Reason::insideLibraryBundle));
        row("inside a library bundle through a link", "{root}/links/library/Event", int(Reason::insideLibraryBundle));
        row("the source itself", "{root}/Drive/Clips", int(Reason::insideSource));
        row("inside the source", "{root}/Drive/Clips/Sub", int(Reason::insideSource));
        row("inside the source through a link", "{root}/links/sub", int(Reason::insideSource));
        row("the source with ..", "{root}/Drive/Clips 2/../Clips", int(Reason::insideSource));
        // Neighbours.
        row("a drive's folder", "{root}/Drive", kAccepted);
        row("a sibling of the source sharing its prefix", "{root}/Drive/Clips 2", kAccepted);
        row("that sibling through a link", "{root}/links/clips2", kAccepted);
        row("out of the source with ..", "{root}/Drive/Clips/../Clips 2", kAccepted);
        row("a sibling of the storage folder sharing its prefix", "{root}/data/com.Quillmoor.reelcask 2", kAccepted);
        row("the folder holding the storage folder", "{root}/data", kAccepted);
        row("the home folder", "{root}/home", kAccepted);
        row("the temporary folder", "/tmp", kAccepted);
    }
    void refusedWhateverTheSpelling()
    {
        QFETCH(QString, destination);
        QFETCH(int, reason);
        destination.replace("{root}", m_env->root());
        const std::optional<DestinationRefusal> refusal =
            refusedDestination(destination, {m_env->root() + "/Drive/Clips"});
        if (reason == kAccepted) {
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->folder : QString()));
            return;
        }
        QVERIFY(refusal);
        QCOMPARE(int(refusal->reason), reason);
        QVERIFY(!refusal->message().isEmpty());
    }

    // A program folder whose own spelling goes through a linked folder (a
    // data or cache folder set through a link): a destination inside the
    // folder's real path is refused, whether the folder is made yet or not;
    // its neighbours are not.
    void aProgramFolderSpelledThroughALinkRefusesItsRealPath_data()
    {
        QTest::addColumn<QString>("destination"); // "{real}" the real parent of the program folders
        QTest::addColumn<bool>("refused");
        QTest::newRow("inside the made one") << "{real}/com.Quillmoor.reelcask/page3_snapshots" << true;
        QTest::newRow("not made yet, inside the made one") << "{real}/com.Quillmoor.reelcask/new/child" << true;
        QTest::newRow("the one not made yet") << "{real}/com.Quillmoor.reelcask-cache" << true;
        QTest::newRow("inside the one not made yet") << "{real}/com.Quillmoor.reelcask-cache/waveforms" << true;
        QTest::newRow("a neighbour sharing the made one's prefix") << "{real}/com.Quillmoor.reelcask 2" << false;
        QTest::newRow("a neighbour sharing the other's prefix") << "{real}/com.Quillmoor.reelcask-cache 2" << false;
        QTest::newRow("the folder holding them") << "{real}" << false;
    }
    void aProgramFolderSpelledThroughALinkRefusesItsRealPath()
    {
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        const QString real = m_env->root() + "/RealData";
        QDir().mkpath(real + "/com.Quillmoor.reelcask/page3_snapshots");
        QDir().mkpath(real + "/com.Quillmoor.reelcask 2");
        QVERIFY(QFile::link(real, m_env->root() + "/links/data"));
        DestinationRules rules;
        rules.programFolders = {m_env->root() + "/links/data/com.Quillmoor.reelcask",
                                m_env->root() + "/links/data/com.Quillmoor.reelcask-cache"};
        destination.replace("{real}", real);
        const std::optional<DestinationRefusal> refusal = refusedDestination(destination, {}, rules);
        QCOMPARE(refusal.has_value(), refused);
        if (refused)
            QCOMPARE(int(refusal->reason), int(Reason::programFolder));
    }

    // Where the desktop mounts removable drives lies inside a system folder;
    // a folder on a volume mounted there is a drive and is accepted, the
    // mount folder itself is not. (/dev/shm is a volume of its own below
    // /dev, as a drive is below /run/media.)
    void aVolumeMountedWhereDrivesMountIsAccepted()
    {
        struct stat dev {}, shm {};
        if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
            QSKIP("needs /dev/shm on a volume of its own");
        DestinationRules rules;
        rules.systemFolders = {QStringLiteral("/dev")};
        rules.removableMediaFolder = QStringLiteral("/dev");
        QVERIFY(!refusedDestination(QStringLiteral("/dev/shm"), {}, rules));
        QVERIFY(refusedDestination(QStringLiteral("/dev"), {}, rules));
        rules.removableMediaFolder.clear();
        QVERIFY(refusedDestination(QStringLiteral("/dev/shm"), {}, rules));
    }

    // A settings or data folder set to a folder that holds the home folder
    // refuses only itself: the home folder's drives and folders stay usable.
    void aProgramFolderHoldingTheHomeFolderRefusesOnlyItself()
    {
        DestinationRules rules;
        rules.programFolders = {m_env->root()};
        QVERIFY(!refusedDestination(m_env->root() + "/home", {}, rules));
        QVERIFY(!refusedDestination(m_env->root() + "/Drive", {}, rules));
        QVERIFY(refusedDestination(m_env->root(), {}, rules));
        QVERIFY(refusedDestination(m_env->root() + "/Drive/..", {}, rules));
    }

    // The move itself refuses before it writes: every item fails with the
    // refusal's message, the run carries the refusal for the alert, and the
    // file stays where it was.
    void anExternalMoveIntoTheProgramsStorageWritesNothing()
    {
        const QString source = test::TestEnvironment::writeFile(m_env->root() + "/Drive/Clips/a.mov", 1000);
        ExternalTransferItem item;
        item.id = QUuid::createUuid();
        item.source.id = item.id;
        item.source.url = source;
        item.source.name = QStringLiteral("a.mov");
        item.source.sizeBytes = 1000;
        test::FakeClock clock;
        const ExternalToExternalTransferService::Run run = QCoro::waitFor(ExternalToExternalTransferService::transfer(
            {item}, m_env->root() + "/links/snapshots", TransferMode::move, {}, {}, FileJobControl{}, &clock));
        QVERIFY(run.refusal);
        QCOMPARE(int(run.refusal->reason), int(Reason::programFolder));
        QCOMPARE(run.results.size(), 1);
        QVERIFY(!run.results[0].success);
        QCOMPARE(run.results[0].error, run.refusal->message());
        QVERIFY(QFile::exists(source));
        QVERIFY(QDir(m_env->storageFolder() + "/page3_snapshots").isEmpty());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestDestinationRefusal)
#include "tst_destinationrefusal.moc"

#include "platform/LinuxVolumeInfo.h"

#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::platform;

class TestVolumeInfo : public QObject
{
    Q_OBJECT

private:
    // A volumes folder that links to the folder drives mount in, and a mount
    // table (a fixture file) that says what is mounted there.
    struct LinkedVolumes {
        test::TestEnvironment env;
        QString link;      // the volumes folder, as the system writes paths
        QString canonical; // where it really is
        QString mountInfo;

        LinkedVolumes()
        {
            const QString media = env.root() + "/media/joe";
            QDir().mkpath(media);
            link = env.root() + "/VolumesLink";
            QFile::link(media, link);
            canonical = QFileInfo(media).canonicalFilePath();
            for (const char *name : {"Drive", "NAS", "Remote", "Leftover", "Written", "Card", "Win", "Share", "Mac"})
                QDir().mkpath(media + '/' + name);
            test::TestEnvironment::writeFile(media + "/Written/notes.txt", 10);
            QDir().mkpath(env.root() + "/elsewhere/share");

            const QString tmpRoot = QFileInfo(env.root()).canonicalFilePath();
            mountInfo = env.root() + "/mountinfo";
            QFile file(mountInfo);
            file.open(QIODevice::WriteOnly);
            file.write(test::FakeMountTable::mountLine(1, "/", "ext4", "/dev/sda1"));
            file.write(test::FakeMountTable::mountLine(40, canonical + "/Drive", "exfat", "/dev/sdb1"));
            file.write(test::FakeMountTable::mountLine(41, canonical + "/NAS", "nfs4", "server:/export"));
            file.write(test::FakeMountTable::mountLine(42, canonical + "/Remote", "fuse.sshfs", "joe@host:/"));
            file.write(test::FakeMountTable::mountLine(43, tmpRoot + "/elsewhere/share", "cifs", "//nas/share"));
            file.write(test::FakeMountTable::mountLine(44, canonical + "/Card", "vfat", "/dev/sdc1"));
            file.write(test::FakeMountTable::mountLine(45, canonical + "/Win", "ntfs3", "/dev/sdd1"));
            file.write(test::FakeMountTable::mountLine(46, canonical + "/Share", "cifs", "//joe@storage1/media"));
            file.write(test::FakeMountTable::mountLine(47, canonical + "/Mac", "hfsplus", "/dev/sde2"));
            qputenv("REELCASK_VOLUMES_DIR", link.toUtf8());
        }
    };

private slots:
    void folderVolumesOfTheTestEnvironment()
    {
        test::TestEnvironment env;
        const QString media = env.makeVolume("Media");
        const QString blank = env.makeVolume("My Drive");
        test::TestEnvironment::writeFile(media + "/Projects/a.mov", 10);
        const LinuxVolumeInfo info;

        QCOMPARE(info.volumesFolder(), env.volumesFolder());
        QCOMPARE(info.volumeName(media), QStringLiteral("Media"));
        QCOMPARE(info.volumeName(media + "/Projects/a.mov"), QStringLiteral("Media"));
        QCOMPARE(info.volumeName(blank), QStringLiteral("My Drive"));
        QCOMPARE(info.volumeName(env.volumesFolder() + "/Gone"), std::nullopt);
        QCOMPARE(info.volumeName(media + "/Projects/missing.mov"), std::nullopt);
        QVERIFY(info.isVolumeMounted(media));
        QVERIFY(!info.isVolumeMounted(env.volumesFolder() + "/Gone"));
        // The folder's flag is that of the disk holding the temporary folder.
        QCOMPARE(info.volumeIsLocal(media), std::optional<bool>(true));
        QCOMPARE(info.volumeIsLocal(env.volumesFolder() + "/Gone"), std::nullopt);
        QCOMPARE(info.volumeName("/"), info.internalDiskName());
        QVERIFY(!info.internalDiskName().isEmpty());
    }

    void theVolumesFolderFollowsTheEnvironment()
    {
        const LinuxVolumeInfo info; // made before the environment
        test::TestEnvironment first;
        QCOMPARE(info.volumesFolder(), first.volumesFolder());
        {
            test::TestEnvironment second;
            QCOMPARE(info.volumesFolder(), second.volumesFolder());
        }
        qunsetenv("REELCASK_VOLUMES_DIR");
        QCOMPARE(info.volumesFolder(), QStringLiteral("/Volumes"));
    }

    void volumesInALinkedFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<std::optional<bool>>("isLocal");
        QTest::newRow("mounted drive") << "Drive" << true << std::optional<bool>(true);
        QTest::newRow("nfs share") << "NAS" << true << std::optional<bool>(false);
        QTest::newRow("sshfs") << "Remote" << true << std::optional<bool>(false);
        QTest::newRow("empty leftover mount point") << "Leftover" << false << std::optional<bool>();
        QTest::newRow("folder with files, not mounted") << "Written" << true << std::optional<bool>(true);
        QTest::newRow("missing") << "Missing" << false << std::optional<bool>();
    }
    void volumesInALinkedFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, mounted);
        QFETCH(std::optional<bool>, isLocal);
        LinkedVolumes volumes;
        const LinuxVolumeInfo info(volumes.mountInfo);
        const QString root = volumes.link + '/' + name;
        QCOMPARE(info.isVolumeMounted(root), mounted);
        QCOMPARE(info.volumeName(root), mounted ? std::optional<QString>(name) : std::nullopt);
        QCOMPARE(info.volumeIsLocal(root), isLocal);
    }

    void mountsOutsideTheVolumesFolder()
    {
        LinkedVolumes volumes;
        const LinuxVolumeInfo info(volumes.mountInfo);
        const QString share = volumes.env.root() + "/elsewhere/share";
        // No label: the mount folder's name; cifs is a network file system.
        QCOMPARE(info.volumeName(share), QStringLiteral("share"));
        QCOMPARE(info.volumeIsLocal(share), std::optional<bool>(false));
        QCOMPARE(info.volumeIsLocal(volumes.env.root() + "/elsewhere"), std::optional<bool>(true));
        QCOMPARE(info.volumeName(volumes.env.root() + "/elsewhere"), info.internalDiskName());
    }

    void formatsAndHostsFromTheMountTable_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("host");
        QTest::newRow("exfat") << "Drive" << "ExFAT" << "";
        QTest::newRow("vfat") << "Card" << "MS-DOS (FAT32)" << "";
        QTest::newRow("ntfs3") << "Win" << "NTFS" << "";
        QTest::newRow("hfsplus") << "Mac" << "Mac OS Extended (Journaled)" << "";
        QTest::newRow("nfs4: server:/export") << "NAS" << "NFS" << "server";
        QTest::newRow("sshfs: user@host:/") << "Remote" << "SSHFS" << "host";
        QTest::newRow("cifs: //user@host/share") << "Share" << "SMB (Compatible)" << "storage1";
        // A plain folder in the volumes folder has its disk's format.
        QTest::newRow("folder volume on the root disk") << "Written" << "ext4" << "";
    }
    void formatsAndHostsFromTheMountTable()
    {
        QFETCH(QString, volume);
        QFETCH(QString, format);
        QFETCH(QString, host);
        LinkedVolumes volumes;
        const LinuxVolumeInfo info(volumes.mountInfo);
        const QString path = volumes.link + '/' + volume;
        QCOMPARE(info.formatDescription(path), std::optional<QString>(format));
        QCOMPARE(info.networkHost(path), host.isEmpty() ? std::nullopt : std::optional<QString>(host));
        QCOMPARE(info.formatDescription(volumes.link + "/Absent"), std::nullopt);
    }

    void fileSystemIdentitiesFromTheMountTable_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("identity");
        QTest::newRow("nfs4: its source") << "NAS" << "source:server:/export";
        QTest::newRow("cifs: its source") << "Share" << "source://joe@storage1/media";
        // The fixture's devices do not exist here: no UUID to find.
        QTest::newRow("exfat on a device without a UUID") << "Drive" << "";
        QTest::newRow("folder volume on the root disk") << "Written" << "";
    }
    void fileSystemIdentitiesFromTheMountTable()
    {
        QFETCH(QString, volume);
        QFETCH(QString, identity);
        LinkedVolumes volumes;
        const LinuxVolumeInfo info(volumes.mountInfo);
        QCOMPARE(info.fileSystemIdentity(volumes.link + '/' + volume),
                 identity.isEmpty() ? std::nullopt : std::optional<QString>(identity));
        QCOMPARE(info.fileSystemIdentity(volumes.link + "/Absent"), std::nullopt);
    }

    void uuidsOfDevices()
    {
        test::TestEnvironment env;
        const QString dev = env.root() + "/dev";
        const QString byUuid = dev + "/disk/by-uuid";
        QDir().mkpath(byUuid);
        QDir().mkpath(dev + "/disk/by-label");
        for (const char *name : {"sdb1", "sdb10", "sdc1"})
            test::TestEnvironment::writeFile(dev + '/' + name, 0);
        QVERIFY(QFile::link("../../sdb1", byUuid + "/1234-ABCD"));
        QVERIFY(QFile::link("../../sdb10", byUuid + "/5678-0000"));
        QVERIFY(QFile::link("../../sdb1", dev + "/disk/by-label/CARD"));
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice(dev + "/sdb1", byUuid), std::optional<QString>("1234-ABCD"));
        // A device named by a prefix of another's name is another device.
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice(dev + "/sdb10", byUuid), std::optional<QString>("5678-0000"));
        // A mount source that names the device by a link finds it too.
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice(dev + "/disk/by-label/CARD", byUuid),
                 std::optional<QString>("1234-ABCD"));
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice(dev + "/sdc1", byUuid), std::nullopt);
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice(dev + "/sdz9", byUuid), std::nullopt);
        QCOMPARE(LinuxVolumeInfo::uuidOfDevice("tmpfs", byUuid), std::nullopt);
    }

    void mountSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("host");
        QTest::newRow("nfs") << "nas1:/export/media" << "nas1";
        QTest::newRow("nfs, IPv6") << "[fe80::1]:/export" << "fe80::1";
        QTest::newRow("cifs") << "//nas1/share" << "nas1";
        QTest::newRow("cifs with a user") << "//joe@nas1/share" << "nas1";
        QTest::newRow("sshfs") << "joe@nas1:/home" << "nas1";
        QTest::newRow("webdav") << "https://dav.example:8443/remote" << "dav.example";
        QTest::newRow("a device") << "/dev/sdb1" << "";
        QTest::newRow("a pseudo source") << "tmpfs" << "";
    }
    void mountSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, host);
        QCOMPARE(hostOfMountSource(source), host.isEmpty() ? std::nullopt : std::optional<QString>(host));
    }

    void networkFileSystems_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("network");
        for (const char *t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afpfs", "fuse.sshfs", "davfs"})
            QTest::newRow(t) << t << true;
        for (const char *t : {"ext4", "btrfs", "exfat", "vfat", "ntfs3", "apfs", "tmpfs", "fuse", "nfsd"})
            QTest::newRow(t) << t << false;
    }
    void networkFileSystems()
    {
        QFETCH(QString, type);
        QFETCH(bool, network);
        QCOMPARE(LinuxVolumeInfo::isNetworkFileSystem(type), network);
    }

    void fakeAnswersPerRoot()
    {
        test::FakeVolumeInfo fake;
        fake.setVolume("/Volumes/Media", "Media");
        fake.setVolume("/Volumes/NAS", "NAS", false);
        fake.setVolume("/", "Macintosh HD");
        fake.setVolumeName("/Volumes/Broken", std::nullopt);

        QCOMPARE(fake.volumeName("/Volumes/Media/a/b.mov"), QStringLiteral("Media"));
        QCOMPARE(fake.volumeName("/Volumes/NAS"), QStringLiteral("NAS"));
        QCOMPARE(fake.volumeIsLocal("/Volumes/NAS/x"), std::optional<bool>(false));
        QCOMPARE(fake.volumeName("/Volumes/Mediax/a"), QStringLiteral("Macintosh HD")); // "/" holds it
        QCOMPARE(fake.volumeName("/Volumes/Broken/a"), std::nullopt);
        QVERIFY(fake.isVolumeMounted("/Volumes/Media"));
        QVERIFY(!fake.isVolumeMounted("/Volumes/Broken"));
        QVERIFY(!fake.isVolumeMounted("/Volumes/Unknown"));
        fake.setMounted("/Volumes/Media", false);
        QVERIFY(!fake.isVolumeMounted("/Volumes/Media"));
        fake.removeVolume("/Volumes/NAS");
        QCOMPARE(fake.volumeIsLocal("/Volumes/NAS/x"), std::optional<bool>(true)); // "/" answers now
        QCOMPARE(fake.volumeNameQueries(), 4);
        QCOMPARE(fake.volumeIsLocalQueries(), 2);

        fake.setVolumesFolder("/tmp/vols");
        fake.setInternalDiskName("Internal");
        QCOMPARE(fake.volumesFolder(), QStringLiteral("/tmp/vols"));
        QCOMPARE(fake.internalDiskName(), QStringLiteral("Internal"));
    }

    void fakeInstallsForTheProcess()
    {
        VolumeInfoProvider *real = &volumeInfo();
        {
            test::FakeVolumeInfo fake("/tmp/vols");
            fake.install();
            QCOMPARE(&volumeInfo(), &fake);
            QCOMPARE(volumeInfo().volumesFolder(), QStringLiteral("/tmp/vols"));
        }
        QCOMPARE(&volumeInfo(), real);
    }
};

QTEST_GUILESS_MAIN(TestVolumeInfo)
#include "tst_volumeinfo.moc"

#include "mediafolders/VolumeMetadata.h"
#include "platform/LinuxVolumeInfo.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace rc;

// Volumes classified from a sample mount table: the volumes folder links to
// the folder drives mount in, as on a Linux desktop.
class TestVolumeMetadata : public QObject
{
    Q_OBJECT

    struct SampleMounts {
        test::TestEnvironment env;
        QString volumes;
        platform::LinuxVolumeInfo *info = nullptr;

        SampleMounts()
        {
            const QString media = env.root() + "/media/joe";
            QDir().mkpath(media);
            volumes = env.root() + "/VolumesLink";
            QFile::link(media, volumes);
            const QString canonical = QFileInfo(media).canonicalFilePath();
            QDir().mkpath(env.root() + "/home/joe/Movies");
            struct Mount {
                const char *name;
                const char *type;
                const char *source;
            };
            const Mount mounts[] = {
                {"Card", "vfat", "/dev/sdc1"},           {"Drive", "exfat", "/dev/sdb1"},
                {"Win", "ntfs3", "/dev/sdd1"},           {"Mac", "hfsplus", "/dev/sde2"},
                {"NAS", "nfs4", "server:/export"},       {"Share", "cifs", "//storage1/media"},
                {"Share2", "cifs", "//joe@storage1/other"}, {"Odd", "cifs", "odd-source"},
            };
            const QString mountInfo = env.root() + "/mountinfo";
            QFile file(mountInfo);
            file.open(QIODevice::WriteOnly);
            file.write(test::FakeMountTable::mountLine(1, "/", "ext4", "/dev/sda1"));
            int id = 40;
            for (const Mount &mount : mounts) {
                QDir().mkpath(media + '/' + mount.name + "/Projects");
                file.write(test::FakeMountTable::mountLine(id++, canonical + '/' + mount.name, mount.type, mount.source));
            }
            file.close();
            qputenv("REELCASK_VOLUMES_DIR", volumes.toUtf8());
            info = new platform::LinuxVolumeInfo(mountInfo);
            platform::setVolumeInfoForTesting(info);
        }
        ~SampleMounts()
        {
            platform::setVolumeInfoForTesting(nullptr);
            delete info;
        }
    };

private slots:
    void classification_data()
    {
        QTest::addColumn<QString>("where"); // below the volumes folder, or "~" for the home folder
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("weight");
        QTest::newRow("internal disk") << "~/Movies" << true << "__internal__" << 1.0;
        QTest::newRow("FAT32 card") << "Card/Projects" << true << "Card" << 3.0;
        QTest::newRow("exFAT drive") << "Drive/Projects" << true << "Drive" << 3.0;
        QTest::newRow("NTFS drive") << "Win/Projects" << true << "Win" << 1.0;
        QTest::newRow("Mac drive") << "Mac/Projects" << true << "Mac" << 1.0;
        QTest::newRow("the volume root itself") << "Card" << true << "Card" << 3.0;
        QTest::newRow("NFS share") << "NAS/Projects" << false << "__nas_host_server" << 1.0;
        QTest::newRow("SMB share") << "Share/Projects" << false << "__nas_host_storage1" << 1.0;
        QTest::newRow("another share of that host") << "Share2/Projects" << false << "__nas_host_storage1" << 1.0;
        QTest::newRow("a share whose source names no host") << "Odd/Projects" << false << "Odd" << 1.0;
    }
    void classification()
    {
        QFETCH(QString, where);
        QFETCH(bool, isLocal);
        QFETCH(QString, key);
        QFETCH(double, weight);
        SampleMounts mounts;
        const QString path = where.startsWith('~') ? mounts.env.root() + "/home/joe" + where.mid(1)
                                                   : mounts.volumes + '/' + where;
        const VolumeMetadata volume = computeVolumeMetadata(path);
        QCOMPARE(volume.isLocal, isLocal);
        QCOMPARE(volume.volumeKey, key);
        QCOMPARE(fileSystemWeight(path), weight);
    }

    void pathsOutsideAVolume_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the volumes folder alone") << "";
        QTest::newRow("a lower-case sibling of the volumes folder") << "-lower";
    }
    void pathsOutsideAVolume()
    {
        QFETCH(QString, path);
        SampleMounts mounts;
        const VolumeMetadata volume = computeVolumeMetadata(mounts.volumes + path);
        QVERIFY(volume.isLocal);
        QCOMPARE(volume.volumeKey, QStringLiteral("__internal__"));
        // A format that cannot be read weighs 1.0.
        QCOMPARE(fileSystemWeight(mounts.volumes + "/Gone/Projects"), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestVolumeMetadata)
#include "tst_volumemetadata.moc"

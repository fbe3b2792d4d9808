#include "platform/MountTable.h"

#include <QTest>

using namespace rc::platform;

Q_DECLARE_METATYPE(QList<MountEntry>)

namespace {

MountEntry mount(int id, const QString &mountPoint, const QString &type = QStringLiteral("ext4"))
{
    return MountEntry{id, mountPoint, type, QStringLiteral("/dev/x")};
}

QStringList mountPoints(const QList<MountEntry> &entries)
{
    QStringList out;
    for (const MountEntry &e : entries)
        out.append(e.mountPoint);
    return out;
}

} // namespace

class TestMountTable : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheKernelsLines()
    {
        const QByteArray fixture =
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
            "25 22 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n"
            "41 22 8:17 / /media/joe/My\\040Drive rw,nosuid,nodev,relatime shared:30 - exfat /dev/sdb1 rw,uid=1000\n"
            "42 22 0:45 / /media/joe/NAS rw,relatime shared:31 master:5 - nfs4 server:/export rw,vers=4.2\n"
            "43 22 0:46 / /mnt/back\\134slash\\011tab rw - fuse.sshfs joe@host:/ rw\n"
            "this is not a mount line\n"
            "44 22 0:47 / /no-separator rw shared:1 ext4 /dev/x rw\n"
            "x 22 0:48 / /bad-id rw - ext4 /dev/x rw\n"
            "45 22 0:49 / /cut-short rw -\n"
            "\n";
        const QList<MountEntry> table = parseMountInfo(fixture);
        QCOMPARE(mountPoints(table), (QStringList{"/", "/proc", "/media/joe/My Drive", "/media/joe/NAS",
                                                  "/mnt/back\\slash\ttab"}));
        QCOMPARE(table[2], (MountEntry{41, "/media/joe/My Drive", "exfat", "/dev/sdb1"}));
        QCOMPARE(table[3].fileSystemType, QStringLiteral("nfs4"));
        QCOMPARE(table[3].source, QStringLiteral("server:/export"));
        QCOMPARE(table[4].fileSystemType, QStringLiteral("fuse.sshfs"));
    }

    // Fields are what lies between single blanks: two blanks in a row leave
    // an empty field, which moves every field after it.
    void readsTheFieldsBetweenBlanks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected"); // "mount point|type|source"
        QTest::newRow("last line without a newline")
            << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n23 22 0:5 / /tmp rw - tmpfs tmpfs rw")
            << QStringList{"/|ext4|/dev/sda1", "/tmp|tmpfs|tmpfs"};
        QTest::newRow("a newline only") << QByteArray("\n") << QStringList{};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
        QTest::newRow("two blanks before the mount point")
            << QByteArray("22 1 8:1 /  /x rw - ext4 /dev/sda1 rw\n") << QStringList{};
        QTest::newRow("two blanks before the separator")
            << QByteArray("22 1 8:1 / /x rw  - ext4 /dev/sda1 rw\n") << QStringList{"/x|ext4|/dev/sda1"};
        QTest::newRow("two blanks after the separator")
            << QByteArray("22 1 8:1 / /x rw -  ext4 /dev/sda1 rw\n") << QStringList{"/x||ext4"};
        QTest::newRow("a dash as the root is no separator")
            << QByteArray("22 1 8:1 - /x rw shared:1 - ext4 /dev/sda1 rw\n") << QStringList{"/x|ext4|/dev/sda1"};
        QTest::newRow("a blank at the end of the line")
            << QByteArray("22 1 8:1 / /x rw - ext4 /dev/sda1 \n") << QStringList{"/x|ext4|/dev/sda1"};
        QTest::newRow("line cut after the type") << QByteArray("22 1 8:1 / /x rw - ext4\n") << QStringList{};
    }
    void readsTheFieldsBetweenBlanks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QStringList read;
        for (const MountEntry &e : parseMountInfo(text))
            read.append(e.mountPoint + u'|' + e.fileSystemType + u'|' + e.source);
        QCOMPARE(read, expected);
    }

    void unescapesFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << QByteArray("/media/My\\040Drive") << QStringLiteral("/media/My Drive");
        QTest::newRow("backslash") << QByteArray("a\\134b") << QStringLiteral("a\\b");
        QTest::newRow("newline") << QByteArray("a\\012b") << QStringLiteral("a\nb");
        QTest::newRow("escape at the very end") << QByteArray("end\\040") << QStringLiteral("end ");
        QTest::newRow("cut-off escape kept") << QByteArray("a\\04") << QStringLiteral("a\\04");
        QTest::newRow("not a byte kept") << QByteArray("a\\777") << QStringLiteral("a\\777");
        QTest::newRow("utf-8 bytes") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
        QTest::newRow("escaped utf-8 bytes") << QByteArray("caf\\303\\251") << QStringLiteral("café");
    }
    void unescapesFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, expected);
        QCOMPARE(unescapeMountField(field), expected);
    }

    void presentsMountPointsInTheVolumesFolder_data()
    {
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("expected");
        const QString media = QStringLiteral("/media/joe");
        QTest::newRow("drive") << media << "/media/joe/Media" << "/Volumes/Media";
        QTest::newRow("drive with blank") << media << "/media/joe/My Drive" << "/Volumes/My Drive";
        QTest::newRow("mount below a drive") << media << "/media/joe/Media/inner" << "/Volumes/Media/inner";
        QTest::newRow("the mount folder itself") << media << "/media/joe" << "/Volumes";
        QTest::newRow("sibling with the same prefix") << media << "/media/joey/X" << "/media/joey/X";
        QTest::newRow("elsewhere") << media << "/mnt/backup" << "/mnt/backup";
        QTest::newRow("root") << media << "/" << "/";
        QTest::newRow("plain volumes folder") << "/Volumes" << "/Volumes/Media" << "/Volumes/Media";
        QTest::newRow("volumes folder missing") << QString() << "/media/joe/Media" << "/media/joe/Media";
        QTest::newRow("linked to root claims nothing") << "/" << "/mnt/x" << "/mnt/x";
    }
    void presentsMountPointsInTheVolumesFolder()
    {
        QFETCH(QString, canonical);
        QFETCH(QString, mountPoint);
        QFETCH(QString, expected);
        QCOMPARE(MountPointPresenter(QStringLiteral("/Volumes"), canonical).present(mountPoint), expected);
    }

    void diffsTables_data()
    {
        QTest::addColumn<QList<MountEntry>>("before");
        QTest::addColumn<QList<MountEntry>>("after");
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<QStringList>("unmounted");
        const MountEntry root = mount(1, "/");
        const MountEntry media = mount(40, "/media/joe/Media");
        const MountEntry nas = mount(41, "/media/joe/NAS", "nfs4");
        QTest::newRow("nothing changed") << QList{root, media} << QList{root, media} << QStringList{} << QStringList{};
        QTest::newRow("one mounted") << QList{root} << QList{root, media} << QStringList{"/media/joe/Media"}
                                     << QStringList{};
        QTest::newRow("one unmounted") << QList{root, media, nas} << QList{root, nas} << QStringList{}
                                       << QStringList{"/media/joe/Media"};
        QTest::newRow("order of the tables") << QList{root, media, nas} << QList{root} << QStringList{}
                                             << QStringList{"/media/joe/Media", "/media/joe/NAS"};
        QTest::newRow("remounted between readings")
            << QList{root, media} << QList{root, mount(57, "/media/joe/Media")} << QStringList{"/media/joe/Media"}
            << QStringList{"/media/joe/Media"};
        QTest::newRow("moved mount") << QList{root, media} << QList{root, mount(40, "/mnt/Media")}
                                     << QStringList{"/mnt/Media"} << QStringList{"/media/joe/Media"};
        QTest::newRow("stacked on the same point")
            << QList{root, media} << QList{root, media, mount(58, "/media/joe/Media")}
            << QStringList{"/media/joe/Media"} << QStringList{};
        QTest::newRow("everything from nothing") << QList<MountEntry>{} << QList{root, media}
                                                 << QStringList{"/", "/media/joe/Media"} << QStringList{};
    }
    void diffsTables()
    {
        QFETCH(QList<MountEntry>, before);
        QFETCH(QList<MountEntry>, after);
        QFETCH(QStringList, mounted);
        QFETCH(QStringList, unmounted);
        const MountTableDiff diff = diffMountTables(before, after);
        QCOMPARE(mountPoints(diff.mounted), mounted);
        QCOMPARE(mountPoints(diff.unmounted), unmounted);
    }

    void findsTheMountHoldingAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mountId");
        QTest::newRow("on the root disk") << "/home/joe/a.mov" << 1;
        QTest::newRow("the mount point itself") << "/media/joe/NAS" << 41;
        QTest::newRow("inside a mount") << "/media/joe/NAS/Projects/a.mov" << 41;
        QTest::newRow("same prefix, other folder") << "/media/joe/NASx/a.mov" << 1;
        QTest::newRow("the later of stacked mounts") << "/media/joe/Media/a.mov" << 58;
    }
    void findsTheMountHoldingAPath()
    {
        QFETCH(QString, path);
        QFETCH(int, mountId);
        const QList<MountEntry> table{mount(1, "/"), mount(41, "/media/joe/NAS"), mount(40, "/media/joe/Media"),
                                      mount(58, "/media/joe/Media")};
        const auto found = mountHolding(table, path);
        QVERIFY(found);
        QCOMPARE(found->mountId, mountId);
    }
};

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"

// An internal disk without a label is shown as the desktop's file manager
// names the computer, on the pages' paths and in the drive search, while
// its records and volume keys keep the name they were written with. Its own
// process: the names are fixed at their first use.

#include "core/Localizable.h"
#include "core/VolumePaths.h"
#include "library/FCPQuickScanService.h"
#include "model/VolumeNames.h"
#include "platform/MountTable.h"
#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "ui/StatusCapsule.h"

#include <QtTest>

using namespace rc;

class TestInternalDiskName : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    test::FakeVolumeInfo m_volumes;

private slots:
    void initTestCase()
    {
        setLocalizationLanguage(QLocale::English);
        m_volumes.setVolumesFolder(m_env.volumesFolder());
        m_volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        m_volumes.setInternalDiskLabel(std::nullopt); // the disk has no label
        m_volumes.install();
    }

    void theDiskIsShownAsTheComputer_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the disk's name") << internalDiskDisplayName() << QStringLiteral("Computer");
        QTest::newRow("a path on it") << volumePrefixedDisplayPath(QStringLiteral("/home/me/clip.mov"))
                                      << QStringLiteral("Computer/home/me/clip.mov");
        QTest::newRow("its root") << volumePrefixedDisplayPath(QStringLiteral("/")) << QStringLiteral("Computer");
        QTest::newRow("the record's name shown") << displayedVolumeName(QStringLiteral("Macintosh HD"))
                                                 << QStringLiteral("Computer");
        QTest::newRow("another volume's name") << displayedVolumeName(QStringLiteral("Media")) << QStringLiteral("Media");
        QTest::newRow("a volume named like the computer")
            << displayedVolumeName(QStringLiteral("Computer")) << QStringLiteral("Computer");
        QTest::newRow("the badge of a file out of reach on it")
            << unreachableCapsule(QStringLiteral("Macintosh HD"), UnreachableBadgeKind::driveDisconnected).text
            << QStringLiteral("Computer");
        QTest::newRow("what a screen reader reads for that badge")
            << unreachableAccessibleText(QStringLiteral("Macintosh HD"), UnreachableBadgeKind::driveDisconnected)
            << QStringLiteral("Computer ") + localized(QStringLiteral("drive_disconnected"));
        QTest::newRow("the badge of another volume")
            << unreachableCapsule(QStringLiteral("Media"), UnreachableBadgeKind::driveDisconnected).text
            << QStringLiteral("Media");
        QTest::newRow("a path on another volume")
            << volumePrefixedDisplayPath(m_env.volumesFolder() + QStringLiteral("/Media/a.mov"))
            << QStringLiteral("Media/a.mov");
    }
    void theDiskIsShownAsTheComputer()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // What records and keys hold does not change with what is shown.
    void recordsAndKeysKeepTheirName()
    {
        QCOMPARE(internalVolumeName(), QStringLiteral("Macintosh HD"));
        QCOMPARE(volumeNameFromPath(QStringLiteral("/home/me/a.mov")), QStringLiteral("Macintosh HD"));
        QCOMPARE(cachedVolumeName(QStringLiteral("/home/me/a.mov")), std::optional<QString>(QStringLiteral("Macintosh HD")));
    }

    void theDriveSearchListsTheComputer()
    {
        test::FakeMountTable table;
        table.setText({});
        table.addMount(1, "/", "ext4", "/dev/sda1");
        const QList<FCPQuickScanService::VolumeInfo> infos =
            FCPQuickScanService::mountedVolumes(platform::parseMountInfo(table.text()));
        QVERIFY(!infos.isEmpty());
        QCOMPARE(infos.first().url, QStringLiteral("/"));
        QCOMPARE(infos.first().name, QStringLiteral("Computer"));
    }
};

QTEST_GUILESS_MAIN(TestInternalDiskName)
#include "tst_internaldiskname.moc"

// The names of the volumes in the volumes folder, and whether a path's
// volume is among the mounted ones.

#include "platform/MountedVolumes.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace rc;

class TestVolumeNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_volumes = m_env.volumesFolder(); }

    void namesTheVolumesInTheFolder_data()
    {
        // "V:" stands for the volumes folder and "/", "V2:" for the folder and "2/".
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a volume, lower-cased") << QStringList{"V:Media"} << QStringList{"media"};
        QTest::newRow("the internal disk and another mount") << QStringList{"/", "/mnt/usb"} << QStringList{};
        QTest::newRow("a mount inside a volume's folder") << QStringList{"V:Media/Inner"} << QStringList{};
        QTest::newRow("two names differing in case") << QStringList{"V:Media", "V:MEDIA"} << QStringList{"media"};
        QTest::newRow("a folder whose name starts with the volumes folder's")
            << QStringList{"V2:Media"} << QStringList{};
    }
    void namesTheVolumesInTheFolder()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, names);
        for (QString &root : roots) {
            if (root.startsWith("V:"))
                root = m_volumes + "/" + root.mid(2);
            else if (root.startsWith("V2:"))
                root = m_volumes + "2/" + root.mid(3);
        }
        const QSet<QString> expected(names.begin(), names.end());
        QCOMPARE(platform::volumeNamesOf(roots), expected);
    }

    void tellsWhetherAPathsVolumeIsMounted_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("outside the volumes folder") << "/Users/x/a.mov" << true;
        QTest::newRow("the volumes folder itself") << "V:" << true;
        QTest::newRow("mounted, other case") << "V:MEDIA/x" << true;
        QTest::newRow("the volume's own folder") << "V:Media" << true;
        QTest::newRow("sibling sharing the prefix") << "V:Media 2/x" << false;
        QTest::newRow("not mounted") << "V:Other/x" << false;
    }
    void tellsWhetherAPathsVolumeIsMounted()
    {
        QFETCH(QString, path);
        QFETCH(bool, mounted);
        if (path.startsWith("V:"))
            path = m_volumes + "/" + path.mid(2);
        QCOMPARE(platform::isPathVolumeMounted(path, {QStringLiteral("media")}), mounted);
    }

private:
    test::TestEnvironment m_env;
    QString m_volumes;
};

QTEST_GUILESS_MAIN(TestVolumeNames)
#include "tst_volumenames.moc"

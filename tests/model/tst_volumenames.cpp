#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QtTest>

#include <QThreadPool>
#include <QtConcurrent>

using namespace rc;

namespace {

// "$V" in a table row stands for the volumes folder.
QString expand(const QString &text, const QString &folder)
{
    return QString(text).replace(QLatin1String("$V"), folder);
}

std::optional<QString> optionalText(const QString &text, const QString &folder)
{
    if (text == QLatin1String("<none>"))
        return std::nullopt;
    return expand(text, folder);
}

} // namespace

class TestVolumeNames : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    test::FakeVolumeInfo m_info;

    QString V() const { return m_env.volumesFolder(); }

private slots:
    void initTestCase()
    {
        m_info.setVolumesFolder(m_env.volumesFolder());
        m_info.setVolume(QStringLiteral("/"), QStringLiteral("Internal SSD"));
        // A path that does not exist: the platform cannot name its volume.
        m_info.setVolumeName(QStringLiteral("/Users/nobody"), std::nullopt);
        m_info.install();
    }

    void internalNameIsAskedOnce()
    {
        QCOMPARE(internalVolumeName(), QStringLiteral("Internal SSD"));
        const int asked = m_info.volumeNameQueries();
        m_info.setVolume(QStringLiteral("/"), QStringLiteral("Renamed"));
        QCOMPARE(internalVolumeName(), QStringLiteral("Internal SSD"));
        QCOMPARE(rc::volumeNameFromPath(QStringLiteral("/opt/x")), QStringLiteral("Internal SSD"));
        m_info.setVolume(QStringLiteral("/"), QStringLiteral("Internal SSD"));
        QCOMPARE(m_info.volumeNameQueries(), asked);
    }

    void volumeNameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file on a volume") << "$V/Media/a.mov" << "Media";
        QTest::newRow("volume root") << "$V/Media" << "Media";
        QTest::newRow("volumes folder with slash") << "$V/" << "Internal SSD";
        QTest::newRow("empty name part") << "$V//a" << "Internal SSD";
        QTest::newRow("volumes folder without slash") << "$V" << "Internal SSD";
        QTest::newRow("internal disk") << "/Users/me" << "Internal SSD";
    }
    void volumeNameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(rc::volumeNameFromPath(expand(path, V())), expected);
    }

    void volumeMountPathFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deep file") << "$V/Media/a/b" << "$V/Media";
        QTest::newRow("volume root") << "$V/Media" << "$V/Media";
        QTest::newRow("volumes folder with slash") << "$V/" << "/";
        QTest::newRow("internal disk") << "/Users/me" << "/";
    }
    void volumeMountPathFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(rc::volumeMountPathFromPath(expand(path, V())), expand(expected, V()));
    }

    void volumePrefixedDisplayPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file on a volume") << "$V/Media/Shoot1/a.mov" << "Media/Shoot1/a.mov";
        QTest::newRow("volume root") << "$V/Media" << "Media";
        QTest::newRow("volumes folder with slash") << "$V/" << "";
        QTest::newRow("internal root") << "/" << "Internal SSD";
        QTest::newRow("internal folder") << "/Users/me/Movies" << "Internal SSD/Users/me/Movies";
        // A relative text (a link's destination) never glues to the name.
        QTest::newRow("relative folder") << "../../.." << "Internal SSD/../../..";
    }
    void volumePrefixedDisplayPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(rc::volumePrefixedDisplayPath(expand(path, V())), expected);
        // The second call answers from the cache with the same text.
        QCOMPARE(rc::volumePrefixedDisplayPath(expand(path, V())), expected);
    }

    void displayPathsFromManyThreads()
    {
        QList<QString> paths;
        for (int i = 0; i < 200; ++i)
            paths.append(QStringLiteral("/Users/me/clip%1.mov").arg(i % 20));
        const QList<QString> shown = QtConcurrent::blockingMapped(paths, [](const QString &p) {
            return rc::volumePrefixedDisplayPath(p);
        });
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(shown.at(i), QStringLiteral("Internal SSD") + paths.at(i));
    }

    void resolveVolumeName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unmounted volume, from the path") << "$V/Media/x" << "Media";
        QTest::newRow("doubled slash still names the volume") << "$V//Media/x" << "Media";
        QTest::newRow("volumes folder itself") << "$V" << "<none>";
        QTest::newRow("volumes folder with slash") << "$V/" << "<none>";
        QTest::newRow("internal root from the platform") << "/" << "Internal SSD";
        QTest::newRow("existing internal path") << "/Users/me" << "Internal SSD";
        QTest::newRow("missing internal path") << "/Users/nobody/x" << "<none>";
        QTest::newRow("no path") << "<none>" << "<none>";
    }
    void resolveVolumeName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(rc::resolveVolumeName(optionalText(path, V())), optionalText(expected, V()));
    }

    void isVolumeRootPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("internal root") << "/" << true;
        QTest::newRow("volume") << "$V/Media" << true;
        QTest::newRow("volume with slash") << "$V/Media/" << true;
        QTest::newRow("volume with slashes") << "$V/Media///" << true;
        QTest::newRow("volumes folder") << "$V/" << false;
        QTest::newRow("folder on a volume") << "$V/Media/x" << false;
        QTest::newRow("internal folder") << "/Users" << false;
        QTest::newRow("no path") << "<none>" << false;
    }
    void isVolumeRootPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(rc::isVolumeRootPath(optionalText(path, V())), expected);
    }

    void volumeSymbolName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isNetwork");
        QTest::addColumn<QString>("expected");
        QTest::newRow("internal root") << "/" << false << "internaldrive";
        QTest::newRow("network volume") << "$V/NAS" << true << "network";
        QTest::newRow("external volume") << "$V/Media/" << false << "externaldrive";
        QTest::newRow("folder on a volume") << "$V/Media/x" << false << "<none>";
        QTest::newRow("no path") << "<none>" << true << "<none>";
    }
    void volumeSymbolName()
    {
        QFETCH(QString, path);
        QFETCH(bool, isNetwork);
        QFETCH(QString, expected);
        QCOMPARE(rc::volumeSymbolName(optionalText(path, V()), isNetwork), optionalText(expected, V()));
    }
};

QTEST_GUILESS_MAIN(TestVolumeNames)
#include "tst_volumenames.moc"

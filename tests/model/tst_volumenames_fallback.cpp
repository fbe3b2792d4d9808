#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QtTest>

using namespace rc;

// Its own process: the internal disk's name is fixed on first use.
class TestVolumeNamesFallback : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    test::FakeVolumeInfo m_info;

private slots:
    void initTestCase()
    {
        // A platform that cannot name any volume, "/" included.
        m_info.setVolumesFolder(m_env.volumesFolder());
        m_info.setVolumeName(QStringLiteral("/"), std::nullopt);
        m_info.install();
    }

    void internalDiskWithoutNameIsMacintoshHD()
    {
        QCOMPARE(internalVolumeName(), QStringLiteral("Macintosh HD"));
        QCOMPARE(volumePrefixedDisplayPath(QStringLiteral("/Users/me")), QStringLiteral("Macintosh HD/Users/me"));
        QCOMPARE(volumeNameFromPath(QStringLiteral("/opt/x")), QStringLiteral("Macintosh HD"));
        QCOMPARE(resolveVolumeName(QStringLiteral("/")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestVolumeNamesFallback)
#include "tst_volumenames_fallback.moc"

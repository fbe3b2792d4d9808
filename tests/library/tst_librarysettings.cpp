#include "library/FCPLibrarySettings.h"
#include "platform/BookmarkData.h"
#include "support/LogCapture.h"
#include "support/MacBookmarkWriter.h"
#include "support/SettingsPlistWriter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using rc::test::PlistFormat;
using rc::test::SettingsPlistContents;
using rc::test::macBookmarkBlob;

namespace {

const QString kCacheFolder = QStringLiteral("/Volumes/Media/FCP Cache");
const QString kMediaFolder = QStringLiteral("/Volumes/Media/FCP Media");

QVariantMap bothRoots()
{
    return SettingsPlistContents{macBookmarkBlob(kCacheFolder), QStringLiteral("Wedding.fcpcache"),
                                 macBookmarkBlob(kMediaFolder), {}}
        .toMap();
}

QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

} // namespace

class TestLibrarySettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<rc::test::TestEnvironment> m_env;
    QString m_library;

    QString onVolume(const QString &macPath) const
    {
        return m_env->volumesFolder() + macPath.mid(QStringLiteral("/Volumes").size());
    }
    void writeSettings(const QByteArray &bytes)
    {
        QFile file(m_library + QStringLiteral("/Settings.plist"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_library = m_env->root() + QStringLiteral("/Libraries/Wedding.fcpbundle");
        QVERIFY(QDir().mkpath(m_library));
        const QString volume = m_env->makeVolume(QStringLiteral("Media"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/FCP Cache")));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/FCP Media")));
    }
    void cleanup() { m_env.reset(); }

    void readsTheRoots_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("cacheRoot"); // Mac path; empty for none
        QTest::addColumn<QString>("mediaRoot");
        const QString cacheRoot = kCacheFolder + QStringLiteral("/Wedding.fcpcache");

        QTest::newRow("both roots") << bothRoots() << cacheRoot << kMediaFolder;
        QTest::newRow("other keys are ignored")
            << with(bothRoots(), QStringLiteral("libraryID"), QStringLiteral("x")) << cacheRoot << kMediaFolder;
        QTest::newRow("no folder name: in library, media still read")
            << with(bothRoots(), QStringLiteral("cacheFolderName"), {}) << QString() << kMediaFolder;
        QTest::newRow("folder name not a string")
            << with(bothRoots(), QStringLiteral("cacheFolderName"), qint64(3)) << QString() << kMediaFolder;
        QTest::newRow("cache bookmark not data")
            << with(bothRoots(), QStringLiteral("cacheLocation"), kCacheFolder) << QString() << kMediaFolder;
        QTest::newRow("cache bookmark empty")
            << with(bothRoots(), QStringLiteral("cacheLocation"), QByteArray()) << QString() << kMediaFolder;
        QTest::newRow("cache bookmark unreadable")
            << with(bothRoots(), QStringLiteral("cacheLocation"), QByteArray("book1234")) << QString() << kMediaFolder;
        QTest::newRow("cache folder gone") << with(bothRoots(), QStringLiteral("cacheLocation"),
                                                   macBookmarkBlob(QStringLiteral("/Volumes/Media/Gone")))
                                           << QString() << kMediaFolder;
        QTest::newRow("folder name climbing out")
            << with(bothRoots(), QStringLiteral("cacheFolderName"), QStringLiteral("..")) << QString() << kMediaFolder;
        QTest::newRow("folder name with a slash")
            << with(bothRoots(), QStringLiteral("cacheFolderName"), QStringLiteral("../../etc")) << QString()
            << kMediaFolder;
        QTest::newRow("no media key") << with(bothRoots(), QStringLiteral("mediaLocation"), {}) << cacheRoot
                                      << QString();
        QTest::newRow("media bookmark not data")
            << with(bothRoots(), QStringLiteral("mediaLocation"), QVariantList{}) << cacheRoot << QString();
        QTest::newRow("media on an unmounted volume")
            << with(bothRoots(), QStringLiteral("mediaLocation"), macBookmarkBlob(QStringLiteral("/Volumes/Away/M")))
            << cacheRoot << QString();
        QTest::newRow("empty dictionary") << QVariantMap{} << QString() << QString();
    }
    void readsTheRoots()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, cacheRoot);
        QFETCH(QString, mediaRoot);
        const std::optional<QString> expectedCache =
            cacheRoot.isEmpty() ? std::nullopt : std::optional<QString>(onVolume(cacheRoot));
        const std::optional<QString> expectedMedia =
            mediaRoot.isEmpty() ? std::nullopt : std::optional<QString>(onVolume(mediaRoot));
        for (const PlistFormat format : {PlistFormat::binary, PlistFormat::xml}) {
            writeSettings(rc::test::propertyListBytes(settings, format));
            const auto both = FCPLibraryAnalyzer::readLibrarySettings(m_library);
            QCOMPARE(both.cacheRoot, expectedCache);
            QCOMPARE(both.mediaRoot, expectedMedia);
            QCOMPARE(FCPLibraryAnalyzer::readCacheLocation(m_library),
                     expectedCache ? FCPCacheLocation::external(*expectedCache) : FCPCacheLocation::inLibrary());
            QCOMPARE(FCPLibraryAnalyzer::readMediaLocation(m_library), expectedMedia);
        }
    }

    void unreadableFilesGiveNoRoots_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "-" for no file at all
        QTest::newRow("no Settings.plist") << QByteArray("-");
        QTest::newRow("not a property list") << QByteArray("cacheLocation = here");
        QTest::newRow("truncated") << rc::test::propertyListBytes(bothRoots()).chopped(40);
        QTest::newRow("top level is an array") << rc::test::propertyListBytes(QVariantList{bothRoots()});
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableFilesGiveNoRoots()
    {
        QFETCH(QByteArray, bytes);
        if (bytes != "-")
            writeSettings(bytes);
        const auto settings = FCPLibraryAnalyzer::readLibrarySettings(m_library);
        QVERIFY(!settings.cacheRoot);
        QVERIFY(!settings.mediaRoot);
        QCOMPARE(FCPLibraryAnalyzer::readCacheLocation(m_library), FCPCacheLocation::inLibrary());
        QVERIFY(!FCPLibraryAnalyzer::readMediaLocation(m_library));
    }

    void settingsAsAFolderGiveNoRoots()
    {
        QVERIFY(QDir().mkpath(m_library + QStringLiteral("/Settings.plist")));
        QCOMPARE(FCPLibraryAnalyzer::readCacheLocation(m_library), FCPCacheLocation::inLibrary());
    }

    void unmountedCacheVolumeIsNotTried()
    {
        rc::test::LogCapture log;
        SettingsPlistContents contents;
        contents.cacheLocation = macBookmarkBlob(QStringLiteral("/Volumes/Away/FCP Cache"));
        contents.cacheFolderName = QStringLiteral("Wedding.fcpcache");
        QVERIFY(rc::test::writeSettingsPlist(m_library, contents));
        QCOMPARE(FCPLibraryAnalyzer::readCacheLocation(m_library), FCPCacheLocation::inLibrary());
        // A failed attempt would have logged; an absent volume is not attempted.
        QVERIFY(log.linesContaining(QStringLiteral("Bookmark")).isEmpty());
    }

    void staleBookmarkIsUsedAsItResolves()
    {
        // Our own bookmark data goes stale when the folder is made again.
        const QString folder = m_env->root() + QStringLiteral("/Elsewhere/Media");
        QVERIFY(QDir().mkpath(folder));
        const auto bookmark = platform::createBookmarkData(folder);
        QVERIFY(bookmark.has_value());
        // Moved away, not deleted, so the new folder cannot reuse its inode.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-old")));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(platform::resolveBookmarkData(*bookmark)->isStale);

        SettingsPlistContents contents;
        contents.mediaLocation = *bookmark;
        QVERIFY(rc::test::writeSettingsPlist(m_library, contents));
        QCOMPARE(FCPLibraryAnalyzer::readMediaLocation(m_library), folder);
    }
};

QTEST_GUILESS_MAIN(TestLibrarySettings)
#include "tst_librarysettings.moc"

#include "library/FCPLibraryCaches.h"
#include "library/FolderSize.h"
#include "support/BundleBuilder.h"
#include "support/ExternalLibraryRoots.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace rc;
using namespace rc::FCPLibraryAnalyzer;
using rc::test::BundleBuilder;
using rc::test::TestEnvironment;

Q_DECLARE_METATYPE(rc::CacheType)

namespace {

// Every file and link below `root` (hidden ones too, links not followed),
// relative to it, sorted.
QStringList entriesBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isDir() || info.isSymLink())
            found.append(path.mid(root.size() + 1));
    }
    found.sort();
    return found;
}

// A library with every cache kind in two events, plus the traps a deletion
// must not fall into: folders of cache names where the editor never puts
// caches, and links standing in for or inside cache folders.
struct TrapLibrary {
    TestEnvironment env;
    QString outside = env.root() + QStringLiteral("/outside");
    BundleBuilder b{env.root()};

    TrapLibrary()
    {
        TestEnvironment::writeFile(outside + QStringLiteral("/render/keep.mov"), 10);
        TestEnvironment::writeFile(outside + QStringLiteral("/inner/keep.mov"), 10);
        TestEnvironment::writeFile(outside + QStringLiteral("/proxies/keep.mov"), 10);
        const QString e1 = QStringLiteral("E1");
        const QString e2 = QStringLiteral("E2");
        b.event(e1).event(e2)
            .original(e1, QStringLiteral("clip.mov"), 100)
            .renderFile(e1, QStringLiteral("High Quality Media/r.mov"), 100)
            .renderFile(e1, QStringLiteral(".hidden"), 5)
            .link(e1 + QStringLiteral("/Render Files/linked"), outside + QStringLiteral("/inner"))
            .optimizedFile(e1, QStringLiteral("t.mov"), 100)
            .proxyFile(e1, QStringLiteral("p.mov"), 100)
            .eventProxyFile(e1, QStringLiteral("q.mov"), 100)
            .analysisFile(e1, QStringLiteral("a.dat"), 100)
            // A user's folders that only share a cache folder's name.
            .original(e1, QStringLiteral("Render Files/user.mov"), 100)
            .original(e1, QStringLiteral("Proxy Media/user.mov"), 100)
            .original(e1, QStringLiteral("Transcoded Media/user.mov"), 100)
            .original(e1, QStringLiteral("Analysis Files/user.dat"), 100)
            .file(e1 + QStringLiteral("/Cut 1/Render Files/user.mov"), 100)
            .file(QStringLiteral("Loose/Render Files/user.mov"), 100)
            // Links named like cache folders, pointing outside the library.
            .link(e2 + QStringLiteral("/Render Files"), outside + QStringLiteral("/render"))
            .link(e2 + QStringLiteral("/Proxy Media"), outside + QStringLiteral("/proxies"))
            .analysisFile(e2, QStringLiteral("b.dat"), 100);
    }
};

} // namespace

class LibraryCachesTest : public QObject
{
    Q_OBJECT

private slots:
    void cacheTypeRawValues_data();
    void cacheTypeRawValues();
    void groupsListTheirTypesInOrder();
    void renderStatsInTheBundle();
    void renderStatsFromExternalRoots();
    void statisticsCountWhatDeletionFrees_data();
    void statisticsCountWhatDeletionFrees();
    void deletionEmptiesOnlyTheCacheFolders_data();
    void deletionEmptiesOnlyTheCacheFolders();
    void deletionInExternalRoots();
    void deletionWithoutRealMediaRootFoldersSucceeds();
    void deletionReportsTheFirstFailure();
};

void LibraryCachesTest::cacheTypeRawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("expected"); // -1: no value
    QTest::newRow("render") << "Render Files" << int(CacheType::renderFiles);
    QTest::newRow("optimized") << "Transcoded Media" << int(CacheType::transcodedMedia);
    QTest::newRow("proxy") << "Proxy Media" << int(CacheType::proxyMedia);
    QTest::newRow("analysis") << "Analysis Files" << int(CacheType::analysisFiles);
    QTest::newRow("case differs") << "render files" << -1;
    QTest::newRow("display key is no raw value") << "render_files" << -1;
    QTest::newRow("empty") << "" << -1;
}

void LibraryCachesTest::cacheTypeRawValues()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);
    const std::optional<CacheType> type = cacheTypeFromRawValue(raw);
    QCOMPARE(type.has_value(), expected >= 0);
    if (type) {
        QCOMPARE(int(*type), expected);
        QCOMPARE(cacheTypeRawValue(*type), raw);
    }
}

void LibraryCachesTest::groupsListTheirTypesInOrder()
{
    QCOMPARE(cacheTypesOfGroup(CacheGroup::renderCache),
             (QList<CacheType>{CacheType::renderFiles, CacheType::analysisFiles}));
    QCOMPARE(cacheTypesOfGroup(CacheGroup::convertedMedia),
             (QList<CacheType>{CacheType::transcodedMedia, CacheType::proxyMedia}));
    QCOMPARE(cacheGroupFromRawValue(QStringLiteral("convertedMedia")), std::optional(CacheGroup::convertedMedia));
    QVERIFY(!cacheGroupFromRawValue(QStringLiteral("RenderCache")).has_value());
}

void LibraryCachesTest::renderStatsInTheBundle()
{
    TestEnvironment env;
    BundleBuilder b(env.root());
    b.event(QStringLiteral("E"))
        .renderFile(QStringLiteral("E"), QStringLiteral("r.mov"), 100)
        .renderFile(QStringLiteral("E"), QStringLiteral(".hidden.mov"), 1000)
        .optimizedFile(QStringLiteral("E"), QStringLiteral("t.mov"), 200)
        .proxyFile(QStringLiteral("E"), QStringLiteral("p.mov"), 30)
        .eventProxyFile(QStringLiteral("E"), QStringLiteral("q.mov"), 40)
        .analysisFile(QStringLiteral("E"), QStringLiteral("a.dat"), 5);
    QVERIFY2(b.ok(), qPrintable(b.error()));
    QCOMPARE(renderStats(b.path()), (FCPRenderStats{100, 200, 70, 5}));
}

void LibraryCachesTest::renderStatsFromExternalRoots()
{
    TestEnvironment env;
    const test::ExternalLibraryRoots roots(env.root());
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Render Files/r.mov"), 1000);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Optimized Media/t.mov"), 3000);
    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E"))
        .renderFile(QStringLiteral("E"), QStringLiteral("r.mov"), 1)
        .analysisFile(QStringLiteral("E"), QStringLiteral("a.dat"), 2)
        .proxyFile(QStringLiteral("E"), QStringLiteral("p.mov"), 3)
        .settingsPlist(roots.settingsPlist());
    QVERIFY2(b.ok(), qPrintable(b.error()));
    // Only the external roots count; the missing proxy folder there is 0.
    QCOMPARE(renderStats(b.path()), (FCPRenderStats{1000, 3000, 0, 0}));
}

qint64 bytesOfType(const FCPRenderStats &stats, CacheType type)
{
    switch (type) {
    case CacheType::renderFiles: return stats.renderFilesBytes;
    case CacheType::transcodedMedia: return stats.transcodedMediaBytes;
    case CacheType::proxyMedia: return stats.proxyMediaBytes;
    case CacheType::analysisFiles: return stats.analysisFilesBytes;
    }
    return -1;
}

void LibraryCachesTest::statisticsCountWhatDeletionFrees_data()
{
    QTest::addColumn<CacheType>("type");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("linkedFolder"); // below the outside folder: a link in the cache adds its own bytes
    // The user's folders named like caches (in "Original Media", in a
    // project, in a folder that is no event) count nowhere. Hidden entries
    // count in no figure, though deletion takes them with the rest.
    QTest::newRow("render files") << CacheType::renderFiles << qint64(100) << "/inner";
    QTest::newRow("optimized media") << CacheType::transcodedMedia << qint64(100) << "";
    QTest::newRow("proxy media") << CacheType::proxyMedia << qint64(200) << "";
    QTest::newRow("analysis files") << CacheType::analysisFiles << qint64(200) << "";
}

// The card offers what "Delete" frees, to the byte, and nothing after it.
void LibraryCachesTest::statisticsCountWhatDeletionFrees()
{
    QFETCH(CacheType, type);
    QFETCH(qint64, bytes);
    QFETCH(QString, linkedFolder);
    TrapLibrary library;
    QVERIFY2(library.b.ok(), qPrintable(library.b.error()));
    const QString bundle = library.b.path();
    if (!linkedFolder.isEmpty())
        bytes += QFile::encodeName(library.outside + linkedFolder).size();
    QCOMPARE(bytesOfType(renderStats(bundle), type), bytes);

    const qint64 before = folderSize(bundle);
    QVERIFY(deleteCache(type, bundle).has_value());
    QCOMPARE(before - folderSize(bundle), bytes);
    QCOMPARE(bytesOfType(renderStats(bundle), type), 0);
}

void LibraryCachesTest::deletionEmptiesOnlyTheCacheFolders_data()
{
    QTest::addColumn<CacheType>("type");
    QTest::addColumn<QStringList>("removed"); // below the bundle; everything else stays

    QTest::newRow("render files") << CacheType::renderFiles
                                  << QStringList{"E1/Render Files/.hidden", "E1/Render Files/High Quality Media/r.mov",
                                                 "E1/Render Files/linked"};
    QTest::newRow("optimized media") << CacheType::transcodedMedia << QStringList{"E1/Transcoded Media/t.mov"};
    QTest::newRow("proxy media") << CacheType::proxyMedia
                                 << QStringList{"E1/Proxy Media/q.mov", "E1/Transcoded Media/Proxy Media/p.mov"};
    QTest::newRow("analysis files") << CacheType::analysisFiles
                                    << QStringList{"E1/Analysis Files/a.dat", "E2/Analysis Files/b.dat"};
}

void LibraryCachesTest::deletionEmptiesOnlyTheCacheFolders()
{
    QFETCH(CacheType, type);
    QFETCH(QStringList, removed);
    TrapLibrary library;
    QVERIFY2(library.b.ok(), qPrintable(library.b.error()));
    const QStringList bundleBefore = entriesBelow(library.b.path());
    const QStringList outsideBefore = entriesBelow(library.outside);
    for (const QString &path : removed)
        QVERIFY2(bundleBefore.contains(path), qPrintable(path));

    const auto deleted = deleteCache(type, library.b.path());
    QVERIFY2(deleted.has_value(), deleted ? "" : qPrintable(deleted.error().description()));

    QStringList expected = bundleBefore;
    for (const QString &path : removed)
        expected.removeAll(path);
    QCOMPARE(entriesBelow(library.b.path()), expected);
    QCOMPARE(entriesBelow(library.outside), outsideBefore);
    // The cache folders themselves remain, emptied.
    QVERIFY(QFileInfo(library.b.pathOf(QStringLiteral("E1/") + cacheTypeRawValue(type))).isDir());
}

void LibraryCachesTest::deletionInExternalRoots()
{
    TestEnvironment env;
    const test::ExternalLibraryRoots roots(env.root());
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Render Files/r.mov"), 10);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Render Files/.hidden"), 10);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/Render Files/top.mov"), 10);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Deeper/Render Files/keep.mov"), 10);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Optimized Media/t.mov"), 10);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Optimized Media/Sub/u.mov"), 10);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Original Media/o.mov"), 10);
    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E"))
        .renderFile(QStringLiteral("E"), QStringLiteral("inside.mov"), 10)
        .optimizedFile(QStringLiteral("E"), QStringLiteral("inside.mov"), 10)
        .settingsPlist(roots.settingsPlist());
    QVERIFY2(b.ok(), qPrintable(b.error()));

    QVERIFY(deleteCache(CacheType::renderFiles, b.path()).has_value());
    QVERIFY(deleteCache(CacheType::transcodedMedia, b.path()).has_value());

    QCOMPARE(entriesBelow(roots.cacheRoot), QStringList{QStringLiteral("E/Deeper/Render Files/keep.mov")});
    QVERIFY(QFileInfo(roots.cacheRoot + QStringLiteral("/E/Render Files")).isDir());
    QCOMPARE(entriesBelow(roots.media), QStringList{QStringLiteral("Final Cut Original Media/o.mov")});
    QVERIFY(QFileInfo(roots.media + QStringLiteral("/Final Cut Optimized Media")).isDir());
    // The bundle's own copies are not the library's caches any more.
    QVERIFY(QFileInfo::exists(b.pathOf(QStringLiteral("E/Render Files/inside.mov"))));
    QVERIFY(QFileInfo::exists(b.pathOf(QStringLiteral("E/Transcoded Media/inside.mov"))));
}

void LibraryCachesTest::deletionWithoutRealMediaRootFoldersSucceeds()
{
    TestEnvironment env;
    const QString media = env.root() + QStringLiteral("/media");
    const QString outside = env.root() + QStringLiteral("/outside");
    TestEnvironment::writeFile(outside + QStringLiteral("/keep.mov"), 10);
    QVERIFY(QDir().mkpath(media));
    QVERIFY(QFile::link(outside, media + QStringLiteral("/Final Cut Optimized Media")));
    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E"))
        .eventProxyFile(QStringLiteral("E"), QStringLiteral("q.mov"), 10)
        .settingsPlist(test::externalRootsSettingsPlist(QString(), QString(), media));
    QVERIFY2(b.ok(), qPrintable(b.error()));

    QVERIFY(deleteCache(CacheType::proxyMedia, b.path()).has_value());
    // A link in place of the optimized folder is not followed.
    QVERIFY(deleteCache(CacheType::transcodedMedia, b.path()).has_value());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.mov")));
    QVERIFY(QFileInfo::exists(b.pathOf(QStringLiteral("E/Proxy Media/q.mov"))));
}

void LibraryCachesTest::deletionReportsTheFirstFailure()
{
    TestEnvironment env;
    const QString media = env.root() + QStringLiteral("/media");
    // A file where the proxy folder belongs cannot be listed.
    TestEnvironment::writeFile(media + QStringLiteral("/Final Cut Proxy Media"), 10);
    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E")).settingsPlist(test::externalRootsSettingsPlist(QString(), QString(), media));
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto deleted = deleteCache(CacheType::proxyMedia, b.path());
    QVERIFY(!deleted.has_value());
    QCOMPARE(deleted.error().path, media + QStringLiteral("/Final Cut Proxy Media"));
    QVERIFY(deleted.error().code != 0);
    QVERIFY(!deleted.error().message.isEmpty());
}

QTEST_GUILESS_MAIN(LibraryCachesTest)
#include "tst_librarycaches.moc"

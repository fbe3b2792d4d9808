#include "library/FCPEventDatabase.h"
#include "library/FCPLibraryAnalyzer.h"
#include "library/FCPLibraryCaches.h"
#include "library/FCPLibraryFacts.h"
#include "library/FCPLibraryLinks.h"
#include "library/FolderSize.h"
#include "model/FileSizeFormat.h"
#include "support/BundleBuilder.h"
#include "support/ExternalLibraryRoots.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::FCPLibraryAnalyzer;
using rc::test::BundleBuilder;
using rc::test::TestEnvironment;

namespace {

// The placeholder database the builder writes into every event.
const qint64 kDatabaseBytes = QByteArrayLiteral("event database placeholder").size();

QStringList namesOf(const QList<FCPMediaFile> &files)
{
    QStringList names;
    for (const FCPMediaFile &file : files)
        names.append(file.name);
    return names;
}

const FCPMediaFile *findByPath(const QList<FCPMediaFile> &files, const QString &path)
{
    for (const FCPMediaFile &file : files)
        if (file.url == path)
            return &file;
    return nullptr;
}

} // namespace

class LibraryAnalysisTest : public QObject
{
    Q_OBJECT

private slots:
    void refusesPathsThatAreNoBundle_data();
    void refusesPathsThatAreNoBundle();
    void countsAndSizesOfAFixtureLibrary();
    void listsOriginalsWithTheirOwnValues();
    void classifiesLinks_data();
    void classifiesLinks();
    void countsGeneratedMediaLinksWithoutListingThem();
    void resolvesLinkSizesOnRequest();
    void externalRootsReplaceTheLibraryFigures();
    void externalCacheRootThatDoesNotExistMeasuresZero();
    void proxyFolderAboveTheBundleIsNoProxy();
    void bundleWithoutEventsStillListsDeepMedia();
    void aLibraryInsideTheLibraryIsPartOfIt();
};

void LibraryAnalysisTest::refusesPathsThatAreNoBundle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");
    QTest::newRow("upper-case extension") << "Library.FCPBUNDLE" << true;
    QTest::newRow("no extension") << "Library" << true;
    QTest::newRow("other package extension") << "Library.fcpevent" << true;
    QTest::newRow("bundle that does not exist") << "Missing.fcpbundle" << false;
}

void LibraryAnalysisTest::refusesPathsThatAreNoBundle()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    TestEnvironment env;
    const QString path = env.root() + u'/' + name;
    if (makeFolder) {
        BundleBuilder b(env.root(), name);
        b.event(QStringLiteral("E")).original(QStringLiteral("E"), QStringLiteral("a.mov"), 10);
        QVERIFY2(b.ok(), qPrintable(b.error()));
    }
    QVERIFY(!analyze(path, false).has_value());
}

void LibraryAnalysisTest::countsAndSizesOfAFixtureLibrary()
{
    TestEnvironment env;
    BundleBuilder b(env.root(), QStringLiteral("My Library.fcpbundle"));
    const QString day1 = QStringLiteral("Day 1");
    const QString day2 = QStringLiteral("Day 2");
    b.event(day2).event(day1)
        .original(day1, QStringLiteral("A.mov"), 5000)
        .original(day1, QStringLiteral("B.wav"), 3000)
        .original(day1, QStringLiteral(".hidden.mov"), 999)
        .file(day1 + QStringLiteral("/Cut 1/C.jpg"), 200)          // media inside a project: listed
        .file(day1 + QStringLiteral("/D.mov"), 100)                // directly in the event: not media
        .renderFile(day1, QStringLiteral("High Quality Media/r.mov"), 300)
        .optimizedFile(day1, QStringLiteral("o.mov"), 400)
        .proxyFile(day1, QStringLiteral("p.mov"), 50)
        .eventProxyFile(day1, QStringLiteral("q.mov"), 60)
        .analysisFile(day1, QStringLiteral("a.dat"), 70)
        .project(day1, QStringLiteral("Cut 1"))
        .project(day1, QStringLiteral("Cut 2.FCPEVENT"))           // case differs: still a project
        .folder(day1 + QStringLiteral("/Old.fcpevent"))           // exact extension: not a project
        .folder(day1 + QStringLiteral("/.hidden project"))
        .original(day2, QStringLiteral("A.mov"), 10)
        .original(day2, QStringLiteral("Z.MOV"), 5)
        .file(QStringLiteral("Loose/Sub/E.mp3"), 20)               // under no event: listed, no event
        .file(QStringLiteral("Fake.fcpevent/Original Media/F.mov"), 30) // no database: not an event
        .file(QStringLiteral(".Trash/Original Media/x.mov"), 4000)
        .file(QStringLiteral("notes.txt"), 7);
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    const FCPLibraryInfo &info = result->info;

    QCOMPARE(info.name, QStringLiteral("My Library"));
    QCOMPARE(info.url, b.path());
    QCOMPARE(info.totalSizeBytes,
             2 * kDatabaseBytes + 5000 + 3000 + 200 + 100 + 300 + 400 + 50 + 60 + 70 + 10 + 5 + 20 + 30 + 7);
    QCOMPARE(info.totalSize, formatFileSize(info.totalSizeBytes, NoSizeText::zeroKBAtZero));
    QCOMPARE(result->originalMediaSizeBytes, qint64(5000 + 3000 + 10 + 5));
    QCOMPARE(info.originalMediaSize, formatFileSize(8015, NoSizeText::zeroKBAtZero));
    QCOMPARE(info.renderStats, (FCPRenderStats{300, 400, 110, 70}));
    QCOMPARE(info.projectCount, qint64(2));
    QVERIFY(!info.cacheLocation.isExternal());

    QCOMPARE(info.mediaInfo.videoCount, qint64(4)); // A.mov twice, Z.MOV, F.mov
    QCOMPARE(info.mediaInfo.audioCount, qint64(2));
    QCOMPARE(info.mediaInfo.imageCount, qint64(1));
    QCOMPARE(info.mediaInfo.videoFormats, (QHash<QString, qint64>{{QStringLiteral("MOV"), 4}}));
    QCOMPARE(info.mediaInfo.audioFormats,
             (QHash<QString, qint64>{{QStringLiteral("WAV"), 1}, {QStringLiteral("MP3"), 1}}));

    QCOMPARE(info.events.size(), 2);
    const FCPEvent &first = info.events.at(0);
    const FCPEvent &second = info.events.at(1);
    QCOMPARE(first.name, day1);
    QCOMPARE(first.url, b.pathOf(day1));
    QCOMPARE(first.videoCount, qint64(1));
    QCOMPARE(first.audioCount, qint64(1));
    QCOMPARE(first.imageCount, qint64(1));
    QCOMPARE(first.mediaCount, qint64(3));
    QCOMPARE(first.originalMediaSize, formatFileSize(8000, NoSizeText::zeroKBAtZero));
    QCOMPARE(first.renderStats, (FCPRenderStats{300, 400, 110, 70}));
    QVERIFY(first.modificationDate.has_value());
    QCOMPARE(second.name, day2);
    QCOMPARE(second.mediaCount, qint64(2));
    QCOMPARE(second.renderStats, FCPRenderStats{});
    QVERIFY(first.id != second.id);

    QCOMPARE(namesOf(result->originalFiles),
             (QStringList{"A.mov", "A.mov", "B.wav", "C.jpg", "E.mp3", "F.mov", "Z.MOV"}));
    QVERIFY(result->originalFiles.at(0).id != result->originalFiles.at(1).id);
    QVERIFY(result->symbolicLinkFiles.isEmpty());
    QVERIFY(result->reclassifiedStaleIdentities.isEmpty());
    QVERIFY(!result->validSymlinkCount.has_value());
}

void LibraryAnalysisTest::listsOriginalsWithTheirOwnValues()
{
    TestEnvironment env;
    BundleBuilder b(env.root());
    b.event(QStringLiteral("E"))
        .original(QStringLiteral("E"), QStringLiteral("clip.mov"), 2500)
        .original(QStringLiteral("E"), QStringLiteral("empty.mov"), 0);
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    const FCPMediaFile *clip = findByPath(result->originalFiles, b.pathOf(QStringLiteral("E/Original Media/clip.mov")));
    QVERIFY(clip);
    QCOMPARE(clip->name, QStringLiteral("clip.mov"));
    QCOMPARE(clip->sizeBytes, qint64(2500));
    QCOMPARE(clip->size, formatFileSize(2500, NoSizeText::zeroKBAtZero));
    QCOMPARE(clip->mediaType, MediaKind::video);
    QVERIFY(!clip->isSymlink);
    QVERIFY(!clip->symlinkTarget.has_value());
    QVERIFY(clip->modificationDate.has_value());
    QCOMPARE(clip->modificationDate->timeSpec(), Qt::UTC);

    const FCPMediaFile *empty = findByPath(result->originalFiles, b.pathOf(QStringLiteral("E/Original Media/empty.mov")));
    QVERIFY(empty);
    QCOMPARE(empty->sizeBytes, qint64(0));
    QCOMPARE(empty->size, QStringLiteral("0 KB"));
}

void LibraryAnalysisTest::classifiesLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("destination"); // "<outside>" stands for the outside folder
    QTest::addColumn<bool>("listed");

    QTest::newRow("absolute") << "abs.mov" << "<outside>/abs.mov" << true;
    QTest::newRow("relative") << "rel.mov" << "../../../outside/rel.mov" << true;
    QTest::newRow("dangling") << "gone.mov" << "/nowhere/gone.mov" << true;
    QTest::newRow("into optimized media") << "t.mov" << "<bundle>/E/Transcoded Media/t.mov" << false;
    QTest::newRow("into an event's proxies") << "p.mov" << "<bundle>/E/Proxy Media/p.mov" << false;
    QTest::newRow("into an external proxy root") << "x.mov" << "/Volumes/R/Final Cut Proxy Media/x.mov" << false;
    QTest::newRow("marker differs in case") << "c.mov" << "/Volumes/R/proxy media/c.mov" << true;
}

void LibraryAnalysisTest::classifiesLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, destination);
    QFETCH(bool, listed);

    TestEnvironment env;
    const QString outside = env.root() + QStringLiteral("/outside");
    TestEnvironment::writeFile(outside + QStringLiteral("/abs.mov"), 1234);
    TestEnvironment::writeFile(outside + QStringLiteral("/rel.mov"), 99);
    BundleBuilder b(env.root());
    destination.replace(QStringLiteral("<outside>"), outside).replace(QStringLiteral("<bundle>"), b.path());
    b.event(QStringLiteral("E")).originalLink(QStringLiteral("E"), name, destination);
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    QVERIFY(result->originalFiles.isEmpty());
    QCOMPARE(result->info.mediaInfo.videoCount, qint64(1)); // counted either way
    QCOMPARE(result->info.events.at(0).videoCount, qint64(1));
    // A link adds its own bytes (its destination text), never its target's.
    QCOMPARE(result->info.totalSizeBytes, kDatabaseBytes + QFile::encodeName(destination).size());
    QCOMPARE(result->symbolicLinkFiles.size(), listed ? 1 : 0);
    if (!listed)
        return;
    const FCPMediaFile &link = result->symbolicLinkFiles.at(0);
    QCOMPARE(link.url, b.pathOf(QStringLiteral("E/Original Media/") + name));
    QCOMPARE(link.name, name);
    QVERIFY(link.isSymlink);
    QCOMPARE(link.symlinkTarget, std::optional<QString>(destination));
    QCOMPARE(link.sizeBytes, qint64(-1));
    QCOMPARE(link.size, QStringLiteral("?"));
    QVERIFY(!link.modificationDate.has_value());
    QVERIFY(!link.creationDate.has_value());
}

void LibraryAnalysisTest::countsGeneratedMediaLinksWithoutListingThem()
{
    TestEnvironment env;
    const QString outside = env.root() + QStringLiteral("/outside");
    TestEnvironment::writeFile(outside + QStringLiteral("/folder/inside.mov"), 500);
    TestEnvironment::writeFile(outside + QStringLiteral("/song.mp3"), 500);
    BundleBuilder b(env.root());
    b.event(QStringLiteral("E"))
        .originalLink(QStringLiteral("E"), QStringLiteral("song.mp3"), outside + QStringLiteral("/song.mp3"))
        .originalLink(QStringLiteral("E"), QStringLiteral("folder"), outside + QStringLiteral("/folder"))
        .originalLink(QStringLiteral("E"), QStringLiteral("notes.txt"), outside + QStringLiteral("/notes.txt"))
        .originalLink(QStringLiteral("E"), QStringLiteral("o.mov"), b.pathOf(QStringLiteral("E/Transcoded Media/o.mov")));
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    // The link to a folder is not followed, the text link is no media.
    QCOMPARE(namesOf(result->symbolicLinkFiles), QStringList{QStringLiteral("song.mp3")});
    QCOMPARE(result->symbolicLinkFiles.at(0).mediaType, MediaKind::audio);
    QCOMPARE(result->info.mediaInfo.audioCount, qint64(1));
    QCOMPARE(result->info.mediaInfo.videoCount, qint64(1)); // o.mov: counted, not listed
    QCOMPARE(result->info.mediaInfo.videoFormats.value(QStringLiteral("MOV")), qint64(1));
}

void LibraryAnalysisTest::resolvesLinkSizesOnRequest()
{
    TestEnvironment env;
    const QString outside = env.root() + QStringLiteral("/outside");
    TestEnvironment::writeFile(outside + QStringLiteral("/abs.mov"), 1234);
    TestEnvironment::writeFile(outside + QStringLiteral("/rel.mov"), 99);
    QVERIFY(QDir().mkpath(outside + QStringLiteral("/dir.mov")));
    BundleBuilder b(env.root());
    b.event(QStringLiteral("E"))
        .originalLink(QStringLiteral("E"), QStringLiteral("abs.mov"), outside + QStringLiteral("/abs.mov"))
        .originalLink(QStringLiteral("E"), QStringLiteral("rel.mov"), QStringLiteral("../../../outside/rel.mov"))
        .originalLink(QStringLiteral("E"), QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"))
        .originalLink(QStringLiteral("E"), QStringLiteral("dir.mov"), outside + QStringLiteral("/dir.mov"));
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), true);
    QVERIFY(result.has_value());
    QCOMPARE(namesOf(result->symbolicLinkFiles), (QStringList{"abs.mov", "dir.mov", "gone.mov", "rel.mov"}));
    const auto &links = result->symbolicLinkFiles;
    QCOMPARE(links.at(0).sizeBytes, qint64(1234));
    QCOMPARE(links.at(0).size, formatFileSize(1234, NoSizeText::zeroKBAtZero));
    QVERIFY(links.at(0).modificationDate.has_value());
    QCOMPARE(links.at(1).sizeBytes, qint64(-1)); // a folder has no file size
    QCOMPARE(links.at(1).size, QStringLiteral("?"));
    QVERIFY(links.at(1).modificationDate.has_value());
    QCOMPARE(links.at(2).sizeBytes, qint64(-1));
    QVERIFY(!links.at(2).modificationDate.has_value());
    QCOMPARE(links.at(3).sizeBytes, qint64(99));
    QCOMPARE(links.at(3).symlinkTarget, std::optional<QString>(QStringLiteral("../../../outside/rel.mov")));
}

void LibraryAnalysisTest::externalRootsReplaceTheLibraryFigures()
{
    TestEnvironment env;
    const test::ExternalLibraryRoots roots(env.root());
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Render Files/r.mov"), 1000);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Analysis Files/a.dat"), 2000);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Original Media/o.mov"), 3000);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Optimized Media/t.mov"), 4000);
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Proxy Media/p.mov"), 5000);

    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E"))
        .original(QStringLiteral("E"), QStringLiteral("in.mov"), 11)
        .renderFile(QStringLiteral("E"), QStringLiteral("r.mov"), 12)
        .optimizedFile(QStringLiteral("E"), QStringLiteral("t.mov"), 13)
        .proxyFile(QStringLiteral("E"), QStringLiteral("p.mov"), 14)
        .analysisFile(QStringLiteral("E"), QStringLiteral("a.dat"), 15)
        .settingsPlist(roots.settingsPlist());
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    const FCPLibraryInfo &info = result->info;
    QVERIFY(info.cacheLocation.isExternal());
    QCOMPARE(info.cacheLocation.url, roots.cacheRoot);
    QCOMPARE(info.renderStats, (FCPRenderStats{1000, 4000, 5000, 2000}));
    QCOMPARE(result->originalMediaSizeBytes, qint64(3000));
    QCOMPARE(info.originalMediaSize, formatFileSize(3000, NoSizeText::zeroKBAtZero));
    // The bundle's own figures stay with the event and in the total.
    QCOMPARE(info.events.at(0).renderStats, (FCPRenderStats{12, 13, 14, 15}));
    QCOMPARE(info.events.at(0).originalMediaSize, formatFileSize(11, NoSizeText::zeroKBAtZero));
    const qint64 settingsBytes = QFileInfo(b.pathOf(QStringLiteral("Settings.plist"))).size();
    QCOMPARE(info.totalSizeBytes, kDatabaseBytes + settingsBytes + 11 + 12 + 13 + 14 + 15);
}

void LibraryAnalysisTest::externalCacheRootThatDoesNotExistMeasuresZero()
{
    TestEnvironment env;
    const QString caches = env.root() + QStringLiteral("/caches");
    QVERIFY(QDir().mkpath(caches));
    BundleBuilder b(env.root(), QStringLiteral("Lib.fcpbundle"));
    b.event(QStringLiteral("E"))
        .renderFile(QStringLiteral("E"), QStringLiteral("r.mov"), 12)
        .optimizedFile(QStringLiteral("E"), QStringLiteral("t.mov"), 13)
        .settingsPlist(test::externalRootsSettingsPlist(caches, QStringLiteral("Gone.fcpcache"), QString()));
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    QCOMPARE(result->info.cacheLocation.url, caches + QStringLiteral("/Gone.fcpcache"));
    QCOMPARE(result->info.renderStats, (FCPRenderStats{0, 13, 0, 0}));
}

void LibraryAnalysisTest::proxyFolderAboveTheBundleIsNoProxy()
{
    TestEnvironment env;
    BundleBuilder b(env.root() + QStringLiteral("/Proxy Media"));
    b.event(QStringLiteral("E"))
        .optimizedFile(QStringLiteral("E"), QStringLiteral("t.mov"), 40)
        .proxyFile(QStringLiteral("E"), QStringLiteral("p.mov"), 5);
    QVERIFY2(b.ok(), qPrintable(b.error()));
    // Only a "Proxy Media" below "Transcoded Media" makes a proxy, not the
    // user's folder that holds the library.
    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    QCOMPARE(result->info.renderStats.transcodedMediaBytes, qint64(40));
    QCOMPARE(result->info.renderStats.proxyMediaBytes, qint64(5));
}

void LibraryAnalysisTest::bundleWithoutEventsStillListsDeepMedia()
{
    TestEnvironment env;
    BundleBuilder b(env.root());
    b.file(QStringLiteral("Folder/Original Media/a.mov"), 10).file(QStringLiteral("top.mov"), 10);
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    QVERIFY(result->info.events.isEmpty());
    QCOMPARE(namesOf(result->originalFiles), QStringList{QStringLiteral("a.mov")});
    QCOMPARE(result->info.mediaInfo.videoCount, qint64(1));
    QCOMPARE(result->originalMediaSizeBytes, qint64(0)); // "Original Media" of no event
    QCOMPARE(result->info.totalSizeBytes, qint64(20));
}

// One rule for a library stored inside another: it is walked as part of the
// host by the analysis, the folder size and the event-database search alike,
// so the host's figures agree whichever of them measured.
void LibraryAnalysisTest::aLibraryInsideTheLibraryIsPartOfIt()
{
    TestEnvironment env;
    BundleBuilder b(env.root(), QStringLiteral("Host.fcpbundle"));
    b.event(QStringLiteral("Day 1"))
        .original(QStringLiteral("Day 1"), QStringLiteral("A.mov"), 1000)
        .file(QStringLiteral("Inner.fcpbundle/E/CurrentVersion.fcpevent"), 64)
        .file(QStringLiteral("Inner.fcpbundle/E/Original Media/i.mov"), 2000)
        .file(QStringLiteral("Inner.fcpbundle/E/Render Files/r.mov"), 300)
        .file(QStringLiteral("Day 1/Original Media/Nested.fcpbundle/E/CurrentVersion.fcpevent"), 32)
        .file(QStringLiteral("Day 1/Original Media/Nested.fcpbundle/E/Original Media/n.mov"), 400);
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const auto result = analyze(b.path(), false);
    QVERIFY(result.has_value());
    QCOMPARE(result->info.totalSizeBytes, kDatabaseBytes + 1000 + 64 + 2000 + 300 + 32 + 400);
    QCOMPARE(result->info.totalSizeBytes, folderSize(b.path()));
    // The nested library inside an event's originals is part of them; the one
    // at the top belongs to no event of the host, so its caches are no cache
    // of the host's.
    QCOMPARE(result->originalMediaSizeBytes, qint64(1000 + 32 + 400));
    QCOMPARE(result->originalMediaSizeBytes, originalMediaSize(b.path()));
    QCOMPARE(result->info.renderStats, FCPRenderStats{});
    QCOMPARE(result->info.renderStats, renderStats(b.path()));
    // Its media are listed by the host's rules (the inner render file lies in
    // no cache folder of the host).
    QCOMPARE(namesOf(result->originalFiles), (QStringList{"A.mov", "i.mov", "n.mov", "r.mov"}));
    QCOMPARE(result->info.events.size(), 1);
    QCOMPARE(FCPMissingReferenceParser::eventDatabaseURLs(b.path()),
             (QStringList{b.pathOf("Day 1/CurrentVersion.fcpevent"),
                          b.pathOf("Day 1/Original Media/Nested.fcpbundle/E/CurrentVersion.fcpevent"),
                          b.pathOf("Inner.fcpbundle/E/CurrentVersion.fcpevent")}));
}

QTEST_GUILESS_MAIN(LibraryAnalysisTest)
#include "tst_libraryanalysis.moc"

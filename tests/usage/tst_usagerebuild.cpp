// The rebuild of the used paths from the stored libraries: which folders it
// visits, and how a folder's files match the libraries' media.

#include "UsageTesting.h"

#include "core/UsageKeys.h"
#include "model/FileSizeFormat.h"
#include "usage/UsageRebuild.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

const QString kLibrary = QStringLiteral("/Volumes/Media/Project.fcpbundle");

FCPMediaFile libraryFile(const QString &path, qint64 size, std::optional<QString> target = std::nullopt)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.sizeBytes = size;
    file.isSymlink = target.has_value();
    file.symlinkTarget = target;
    return file;
}

LibraryRecords libraries(const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links = {})
{
    StoredLibraryData record;
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return {{kLibrary, record}};
}

// The plain match the keyed one stands in for: every library file keyed
// again for the folder, library by library, originals before links.
FolderAnalysisResult plainMatch(const QList<MediaFile> &files, const LibraryRecords &libraries)
{
    QHash<QString, QString> folderPaths;
    for (const MediaFile &file : files)
        folderPaths.insert(usagePathKey(file.url), file.url);
    FolderAnalysisResult result;
    QSet<QString> used;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
        LibraryMatch match{QUuid(), it.key(), it.key().section(u'/', -1), {}};
        const auto add = [&](const FCPMediaFile &file, const std::optional<QString> &key, MatchType type) {
            if (const auto found = key ? folderPaths.constFind(*key) : folderPaths.cend(); found != folderPaths.cend()) {
                match.matchedFiles.append(MatchedFile{QUuid(), *found, file.name, type, file.sizeBytes, file.mediaType,
                                                      formatFileSize(file.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())});
                used.insert(*found);
            }
        };
        for (const FCPMediaFile &file : it->originalFiles.value_or(QList<FCPMediaFile>()))
            add(file, usagePathKey(file.url), MatchType::original);
        for (const FCPMediaFile &file : it->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            add(file, usageLinkTargetKey(file.symlinkTarget, file.url), MatchType::symlink);
        if (!match.matchedFiles.isEmpty())
            result.libraryMatches.append(match);
    }
    result.totalFiles = files.size();
    result.usedFiles = used.size();
    return result;
}

// What a result says, without the ids each run makes afresh.
QStringList describe(const FolderAnalysisResult &result)
{
    QStringList lines{QStringLiteral("files %1 used %2").arg(result.totalFiles).arg(result.usedFiles)};
    for (const LibraryMatch &library : result.libraryMatches) {
        lines.append(library.libraryPath + u' ' + library.libraryName);
        for (const MatchedFile &file : library.matchedFiles)
            lines.append(QStringLiteral("  %1 %2 %3 %4 %5")
                             .arg(file.filePath, file.fileName)
                             .arg(int(file.matchType))
                             .arg(file.sizeBytes)
                             .arg(file.size));
    }
    return lines;
}

std::optional<QDateTime> anyDate(const QString &)
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
}

} // namespace

class UsageRebuildTest : public QObject
{
    Q_OBJECT

private slots:
    void whichFoldersAreVisited_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<bool>("visited");
        QTest::newRow("a media folder") << "/Volumes/Media/Shoot" << qint64(3) << true;
        QTest::newRow("no files counted") << "/Volumes/Media/Shoot" << qint64(0) << false;
        QTest::newRow("Build") << "/Volumes/Media/Build" << qint64(3) << false;
        QTest::newRow("build in lower case") << "/Volumes/Media/build" << qint64(3) << true;
        QTest::newRow("Builds") << "/Volumes/Media/Builds" << qint64(3) << true;
        QTest::newRow("an application") << "/Volumes/Media/Tool.app" << qint64(3) << false;
        QTest::newRow("ends in .apps") << "/Volumes/Media/Tool.apps" << qint64(3) << true;
        QTest::newRow("DerivedData") << "/Volumes/Media/DerivedData" << qint64(3) << false;
        QTest::newRow("an asset catalogue") << "/Volumes/Media/Icons.xcassets" << qint64(3) << false;
        QTest::newRow("the caches folder itself") << "/Users/e/Library/Caches" << qint64(3) << true;
        QTest::newRow("inside the caches") << "/Users/e/Library/Caches/x" << qint64(3) << false;
        QTest::newRow("inside the trash") << "/Users/e/.Trash/x" << qint64(3) << false;
        QTest::newRow("inside the logs") << "/Users/e/Library/Logs/x" << qint64(3) << false;
    }
    void whichFoldersAreVisited()
    {
        QFETCH(QString, path);
        QFETCH(qint64, files);
        QFETCH(bool, visited);
        QCOMPARE(shouldAnalyzeFolder(path, files), visited);
    }

    void originalsMatchByPathAndLinksByTarget()
    {
        const QString clip = QStringLiteral("/Volumes/Media/Shoot/clip.mov");
        const QList<MediaFile> files{mediaFile(clip, 100), mediaFile("/Volumes/Media/Shoot/other.mov", 100)};
        const LibraryRecords libs =
            libraries({libraryFile(clip, 100)}, {libraryFile(kLibrary + "/Original Media/clip.mov", 100, clip),
                                                 libraryFile(kLibrary + "/Original Media/gone.mov", 5)});
        const FolderAnalysisResult result = analyzeFolderFiles(files, LibraryUsageKeys(libs), LibraryReuseKeys(libs));
        QCOMPARE(result.totalFiles, 2);
        QCOMPARE(result.usedFiles, 1); // one file, reached twice
        QCOMPARE(result.libraryMatches.size(), 1);
        const LibraryMatch &match = result.libraryMatches.first();
        QCOMPARE(match.libraryName, "Project.fcpbundle");
        QCOMPARE(match.matchedFiles.size(), 2);
        QCOMPARE(match.matchedFiles.at(0).matchType, MatchType::original);
        QCOMPARE(match.matchedFiles.at(1).matchType, MatchType::symlink);
        QCOMPARE(match.matchedFiles.at(1).filePath, clip);
        QCOMPARE(match.matchedFiles.at(0).size, formatFileSize(100, NoSizeText::emptyBelowOne));
        QVERIFY(result.reusableFilePaths.isEmpty()); // "other.mov" has no twin in the library
    }

    void aFileCouldStandInByNameAndSize_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<qint64>("folderSize");
        QTest::addColumn<bool>("reusable");
        QTest::newRow("same name and size") << "clip.mov" << qint64(100) << true;
        QTest::newRow("name differing in case") << "Clip.MOV" << qint64(100) << true;
        QTest::newRow("one byte more") << "clip.mov" << qint64(101) << false;
        QTest::newRow("another name") << "clip2.mov" << qint64(100) << false;
        QTest::newRow("empty file") << "empty.mov" << qint64(0) << false;
        QTest::newRow("the second file of a size") << "clip 2.mov" << qint64(100) << true;
        QTest::newRow("a name the library has at two sizes, the other") << "take.mov" << qint64(500) << true;
        QTest::newRow("a name the library has at two sizes, neither") << "take.mov" << qint64(499) << false;
        QTest::newRow("a name in its decomposed form") << QString::fromUtf8("Cafe\u0301.mov") << qint64(300) << true;
        QTest::newRow("a link's name") << "linked.mov" << qint64(200) << true;
        QTest::newRow("a size of a file of another name only") << "linked.mov" << qint64(300) << false;
    }
    void aFileCouldStandInByNameAndSize()
    {
        QFETCH(QString, folderName);
        QFETCH(qint64, folderSize);
        QFETCH(bool, reusable);
        const QString path = "/Volumes/Archive/Copies/" + folderName;
        const LibraryRecords libs = libraries(
            {libraryFile("/Volumes/Media/Shoot/clip.mov", 100), libraryFile("/Volumes/Media/Shoot/empty.mov", 0),
             libraryFile("/Volumes/Media/Shoot/take.mov", 400), libraryFile("/Volumes/Media/Shoot/clip 2.mov", 100),
             libraryFile("/Volumes/Media/Shoot/take.mov", 500),
             libraryFile(QString::fromUtf8("/Volumes/Media/Shoot/Caf\u00e9.mov"), 300)},
            {libraryFile(kLibrary + "/Original Media/linked.mov", 200, QStringLiteral("/Volumes/Else/x.mov"))});
        // The plain way: every library file's key made and looked up.
        QSet<QString> every;
        for (const StoredLibraryData &record : libs)
            for (const auto *list : {&record.originalFiles, &record.symbolicLinkFiles})
                for (const FCPMediaFile &file : list->value_or(QList<FCPMediaFile>()))
                    if (file.sizeBytes >= 1)
                        every.insert(reuseKey(file.name, file.sizeBytes));
        QCOMPARE(folderSize >= 1 && every.contains(reuseKey(folderName, folderSize)), reusable);
        const FolderAnalysisResult result = analyzeFolderFiles({mediaFile(path, folderSize)}, LibraryUsageKeys(libs), LibraryReuseKeys(libs));
        QCOMPARE(result.reusableFilePaths, reusable ? QStringList{path} : QStringList{});
        QCOMPARE(result.reusableFiles, reusable ? 1 : 0);
        QVERIFY(result.libraryMatches.isEmpty());
    }

    // Keyed once for all folders, the match gives what keying every library
    // file for each folder gave: the same files, in the same order, under
    // the same libraries; a name in another Unicode form, a relative link,
    // a file two libraries use, a link and an original to one file, two
    // folder files of one key, a link without a target.
    void keyedOnceMatchesAsKeyedPerFolder_data()
    {
        QTest::addColumn<QStringList>("folderFiles");
        const QString shoot = QStringLiteral("/Volumes/Media/Shoot/");
        QTest::newRow("nothing used") << QStringList{shoot + "unused.mov"};
        QTest::newRow("originals and links") << QStringList{shoot + "a.mov", shoot + "b.mov", shoot + "c.mov"};
        QTest::newRow("decomposed on disk") << QStringList{shoot + QString::fromUtf8("cafe\u0301.mov"), shoot + "a.mov"};
        QTest::newRow("both forms of one name")
            << QStringList{shoot + QString::fromUtf8("caf\u00e9.mov"), shoot + QString::fromUtf8("cafe\u0301.mov")};
        QTest::newRow("a sibling folder's file") << QStringList{"/Volumes/Media/Shoot 2/a.mov", shoot + "b.mov"};
        QTest::newRow("case differs") << QStringList{shoot + "A.mov", shoot + "rel.mov"};
        QTest::newRow("empty folder") << QStringList{};
    }
    void keyedOnceMatchesAsKeyedPerFolder()
    {
        QFETCH(QStringList, folderFiles);
        const QString shoot = QStringLiteral("/Volumes/Media/Shoot/");
        const QString other = QStringLiteral("/Volumes/Media/Other.fcpbundle");
        const QString third = QStringLiteral("/Volumes/Archive/Third.fcpbundle");
        StoredLibraryData project, second, empty;
        project.originalFiles = QList<FCPMediaFile>{libraryFile(shoot + "b.mov", 7), libraryFile(shoot + "a.mov", 5),
                                                    libraryFile(shoot + QString::fromUtf8("caf\u00e9.mov"), 9)};
        project.symbolicLinkFiles = QList<FCPMediaFile>{
            libraryFile(kLibrary + "/Original Media/a.mov", 5, shoot + "a.mov"),
            libraryFile(kLibrary + "/Original Media/rel.mov", 3, QStringLiteral("../../Shoot/rel.mov")),
            libraryFile(kLibrary + "/Original Media/none.mov", 3, std::nullopt)};
        second.originalFiles = QList<FCPMediaFile>{libraryFile(shoot + "c.mov", 1), libraryFile(shoot + "a.mov", 5)};
        second.symbolicLinkFiles =
            QList<FCPMediaFile>{libraryFile(other + "/Original Media/b.mov", 7, shoot + "b.mov"),
                                libraryFile(other + "/Original Media/x.mov", 7, shoot + QString::fromUtf8("cafe\u0301.mov"))};
        const LibraryRecords libs{{kLibrary, project}, {other, second}, {third, empty}};
        QList<MediaFile> files;
        for (const QString &path : folderFiles)
            files.append(mediaFile(path, 5));
        const FolderAnalysisResult keyed = analyzeFolderFiles(files, LibraryUsageKeys(libs), {});
        QCOMPARE(describe(keyed), describe(plainMatch(files, libs)));
        for (const LibraryMatch &library : keyed.libraryMatches) {
            QVERIFY(!library.id.isNull());
            for (const MatchedFile &file : library.matchedFiles)
                QVERIFY(!file.id.isNull());
        }
    }

    void aSkippedFolderTakesItsTreeAlong()
    {
        // The skipped folder comes first: the libraries are keyed only at
        // the second, and its files still find their uses and their twins.
        const QString inBuild = QStringLiteral("/Volumes/Media/Build/Deep/clip.mov");
        const QString inBuildLower = QStringLiteral("/Volumes/Media/build/Deep/clip2.mov");
        const LibraryRecords libs = libraries({libraryFile(inBuild, 100), libraryFile(inBuildLower, 100),
                                               libraryFile(QStringLiteral("/Volumes/Archive/twin.mov"), 100)});
        const QList<MediaFolder> folders{
            mediaFolder("/Volumes/Media/Build", {}, {subfolder("/Volumes/Media/Build/Deep", {"clip.mov"})}),
            mediaFolder("/Volumes/Media/build", {}, {subfolder("/Volumes/Media/build/Deep", {"clip2.mov", "twin.mov"})})};
        const UsageRebuildResult rebuilt = rebuildUsage(folders, libs, anyDate);
        QCOMPARE(rebuilt.usedPaths, QSet<QString>{inBuildLower});
        QCOMPARE(rebuilt.processed, 2);
        // The folder of subfolders alone has no files of its own.
        QCOMPARE(rebuilt.analyses.size(), 2);
        QCOMPARE(rebuilt.analyses.at(0).result.totalFiles, 0);
        QCOMPARE(rebuilt.analyses.at(1).folderURL, "/Volumes/Media/build/Deep");
        QCOMPARE(rebuilt.analyses.at(1).result.reusableFilePaths, QStringList{"/Volumes/Media/build/Deep/twin.mov"});
    }

    void foldersAllAwayGiveNothingToMatch()
    {
        const LibraryRecords libs = libraries({libraryFile(QStringLiteral("/Volumes/Media/Shoot/a.mov"), 100)});
        MediaFolder away = mediaFolder("/Volumes/Media/Shoot", {"a.mov"});
        away.resolvedURL.reset();
        const UsageRebuildResult rebuilt =
            rebuildUsage({away, mediaFolder("/Volumes/Media/Build", {"a.mov"})}, libs, anyDate);
        QVERIFY(rebuilt.usedPaths.isEmpty());
        QVERIFY(rebuilt.analyses.isEmpty());
        QCOMPARE(rebuilt.processed, 0);
    }
};

QTEST_GUILESS_MAIN(UsageRebuildTest)
#include "tst_usagerebuild.moc"

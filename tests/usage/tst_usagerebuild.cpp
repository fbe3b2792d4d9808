// The rebuild of the used paths from the stored libraries: which folders it
// visits, and how a folder's files match the libraries' media.

#include "UsageTesting.h"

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
        const FolderAnalysisResult result = analyzeFolderFiles(files, libs, libraryMediaKeys(libs));
        QCOMPARE(result.totalFiles, 2);
        QCOMPARE(result.usedFiles, 1); // one file, reached twice
        QCOMPARE(result.libraryMatches.size(), 1);
        const LibraryMatch &match = result.libraryMatches.first();
        QCOMPARE(match.libraryName, "Project.fcpbundle");
        QCOMPARE(match.matchedFiles.size(), 2);
        QCOMPARE(match.matchedFiles.at(0).matchType, MatchType::original);
        QCOMPARE(match.matchedFiles.at(1).matchType, MatchType::symlink);
        QCOMPARE(match.matchedFiles.at(1).filePath, clip);
        QCOMPARE(match.matchedFiles.at(0).size, analysisSizeText(100));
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
    }
    void aFileCouldStandInByNameAndSize()
    {
        QFETCH(QString, folderName);
        QFETCH(qint64, folderSize);
        QFETCH(bool, reusable);
        const QString path = "/Volumes/Archive/Copies/" + folderName;
        const LibraryRecords libs = libraries({libraryFile("/Volumes/Media/Shoot/clip.mov", 100),
                                               libraryFile("/Volumes/Media/Shoot/empty.mov", 0)});
        const FolderAnalysisResult result = analyzeFolderFiles({mediaFile(path, folderSize)}, libs, libraryMediaKeys(libs));
        QCOMPARE(result.reusableFilePaths, reusable ? QStringList{path} : QStringList{});
        QCOMPARE(result.reusableFiles, reusable ? 1 : 0);
        QVERIFY(result.libraryMatches.isEmpty());
    }

    void aSkippedFolderTakesItsTreeAlong()
    {
        const QString inBuild = QStringLiteral("/Volumes/Media/Build/Deep/clip.mov");
        const QString inBuildLower = QStringLiteral("/Volumes/Media/build/Deep/clip2.mov");
        const LibraryRecords libs = libraries({libraryFile(inBuild, 100), libraryFile(inBuildLower, 100)});
        const QList<MediaFolder> folders{
            mediaFolder("/Volumes/Media/Build", {}, {subfolder("/Volumes/Media/Build/Deep", {"clip.mov"})}),
            mediaFolder("/Volumes/Media/build", {}, {subfolder("/Volumes/Media/build/Deep", {"clip2.mov"})})};
        const UsageRebuildResult rebuilt = rebuildUsage(folders, libs, libraryMediaKeys(libs), anyDate);
        QCOMPARE(rebuilt.usedPaths, QSet<QString>{inBuildLower});
        QCOMPARE(rebuilt.processed, 2);
        // The folder of subfolders alone has no files of its own.
        QCOMPARE(rebuilt.analyses.size(), 2);
        QCOMPARE(rebuilt.analyses.at(0).result.totalFiles, 0);
        QCOMPARE(rebuilt.analyses.at(1).folderURL, "/Volumes/Media/build/Deep");
    }
};

QTEST_GUILESS_MAIN(UsageRebuildTest)
#include "tst_usagerebuild.moc"

// The single-folder and single-file analyses: where their files come from,
// which cheaper answer they trust, duplicates among the registered folders.

#include "analysis/FolderLibraryTracker.h"
#include "analysis/AnalysisTesting.h"
#include "core/Log.h"

using namespace rc;
using namespace rc::test;

class TestSingleAnalyses : public QObject
{
    Q_OBJECT

private:
    static MediaFolder shoot(AnalysisTestRun &run)
    {
        const QString root = run.media("Shoot");
        MediaFolder folder = folderValue(root);
        folder.subfolders = {subfolder(root, "Day", {"a.mov", "b.mov"}), subfolder(root, "Day 2", {"c.mov"})};
        folder.files = {mediaFile(root, "top.mov")};
        folder.recalculateCachedCounts();
        return folder;
    }

private slots:
    void folderFiles_data()
    {
        QTest::addColumn<QString>("analysed"); // below the volume
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<qint64>("totalFiles");
        QTest::newRow("the registered folder") << "Shoot" << true << 4LL;
        QTest::newRow("the registered folder while inaccessible") << "Shoot" << false << 4LL;
        QTest::newRow("a subfolder") << "Shoot/Day" << true << 2LL;
        QTest::newRow("a sibling subfolder sharing the prefix") << "Shoot/Day 2" << true << 1LL;
        // An inaccessible folder is never a parent: the subfolder is read
        // from disk, where it does not exist.
        QTest::newRow("a subfolder of an inaccessible folder") << "Shoot/Day" << false << 0LL;
    }
    void folderFiles()
    {
        QFETCH(QString, analysed);
        QFETCH(bool, accessible);
        QFETCH(qint64, totalFiles);
        AnalysisTestRun run;
        MediaFolder folder = shoot(run);
        folder.isAccessible = accessible;
        run.folders = {folder};
        const LibraryRecords none;
        const FolderAnalysisResult result = await(run.tracker().analyzeFolder(run.media(analysed), none));
        QCOMPARE(result.totalFiles, totalFiles);
    }

    // The registered folder strictly above the analysed one: never the
    // folder itself, whatever slash ends either path.
    void theParentMediaFolder_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("analysed");
        QTest::addColumn<bool>("found");
        QTest::newRow("a subfolder") << "/V/Shoot" << "/V/Shoot/Day" << true;
        QTest::newRow("deep below") << "/V/Shoot" << "/V/Shoot/Day/Cam" << true;
        QTest::newRow("the folder itself") << "/V/Shoot" << "/V/Shoot" << false;
        QTest::newRow("the folder itself with a trailing slash") << "/V/Shoot" << "/V/Shoot/" << false;
        QTest::newRow("a sibling sharing the prefix") << "/V/Shoot" << "/V/Shoot 2" << false;
        QTest::newRow("inside that sibling") << "/V/Shoot" << "/V/Shoot 2/Day" << false;
        QTest::newRow("a folder registered with a trailing slash") << "/V/Shoot/" << "/V/Shoot/Day" << true;
        QTest::newRow("a folder registered at the root") << "/" << "/V/Shoot" << true;
    }
    void theParentMediaFolder()
    {
        QFETCH(QString, registered);
        QFETCH(QString, analysed);
        QFETCH(bool, found);
        const MediaFolder folder = folderValue(registered);
        const std::optional<MediaFolder> parent = FolderLibraryTracker::findParentMediaFolder(analysed, {folder});
        QCOMPARE(parent.has_value(), found);
        if (parent)
            QCOMPARE(parent->id, folder.id);
    }

    void anUnregisteredFolderIsReadFromDisk()
    {
        AnalysisTestRun run;
        const QString root = run.env.makeFolder("Loose", {"a.mov", ".hidden.mov", "notes.txt", "Pkg.fcpbundle/in.mov"});
        const LibraryRecords libraries{{run.media("L.fcpbundle"),
                                        libraryRecord({libraryFile(root + "/a.mov"), libraryFile(run.media("X/in.mov"))})}};
        const FolderAnalysisResult result = await(run.tracker().analyzeFolder(root, libraries));
        QCOMPARE(result.totalFiles, 2); // a.mov and the one inside the package
        QCOMPARE(usedPathsOf(result), QStringList{root + "/a.mov"});
        QCOMPARE(result.reusableFiles, 0); // no tree, no sizes
    }

    // A library that reaches a file only through a linked folder uses it:
    // the folder's and the file's answers say used, as the deletion does; a
    // linked folder that leads to another folder holding the same name does
    // not make the file used.
    void aLinkThroughALinkedFolder_data()
    {
        QTest::addColumn<QString>("linkedTo"); // the folder the library's link goes through
        QTest::addColumn<bool>("used");
        QTest::newRow("the folder itself") << "Shoot" << true;
        QTest::newRow("a link to the folder") << "Alias" << true;
        QTest::newRow("a link to another folder") << "Elsewhere" << false;
    }
    void aLinkThroughALinkedFolder()
    {
        QFETCH(QString, linkedTo);
        QFETCH(bool, used);
        AnalysisTestRun run;
        const QString path = TestEnvironment::writeFile(run.media("Shoot/a.mov"), 16);
        TestEnvironment::writeFile(run.media("Other/a.mov"), 16);
        QVERIFY(QFile::link(run.media("Shoot"), run.media("Alias")));
        QVERIFY(QFile::link(run.media("Other"), run.media("Elsewhere")));
        const LibraryRecords libraries{
            {run.media("L.fcpbundle"),
             libraryRecord({}, {libraryLink(run.media("L.fcpbundle/E/Original Media/a.mov"),
                                            run.media(linkedTo + "/a.mov"))})}};
        const FolderAnalysisResult folder = await(run.tracker().analyzeFolder(run.media("Shoot"), libraries));
        QCOMPARE(usedPathsOf(folder), used ? QStringList{path} : QStringList());
        run.more.index.ready = false;
        run.setLibraries(libraries);
        QCOMPARE(await(run.tracker().fileAnalysis().analyzeFile(path)).result.usedFiles, used ? 1 : 0);
    }

    void moreMatchedFilesFirst()
    {
        AnalysisTestRun run;
        const MediaFolder folder = shoot(run);
        run.folders = {folder};
        const QString day = folder.subfolders[0].url;
        const LibraryRecords libraries{
            {run.media("Few.fcpbundle"), libraryRecord({libraryFile(day + "/a.mov")})},
            {run.media("Many.fcpbundle"), libraryRecord({libraryFile(day + "/a.mov"), libraryFile(day + "/b.mov"),
                                                         libraryFile(*folder.resolvedURL + "/top.mov")})}};
        const FolderAnalysisResult result = await(run.tracker().analyzeFolder(*folder.resolvedURL, libraries));
        QCOMPARE(result.libraryMatches.size(), 2);
        QCOMPARE(result.libraryMatches[0].libraryName, QStringLiteral("Many"));
        QCOMPARE(result.usedFiles, 3);
    }

    void aCancelledFolderAnalysisReportsNoReusableFiles()
    {
        AnalysisTestRun run;
        const MediaFolder folder = shoot(run);
        run.folders = {folder};
        CancellationToken token;
        token.cancel();
        const LibraryRecords libraries{{run.media("L.fcpbundle"), libraryRecord({libraryFile(run.media("Else/a.mov"))})}};
        const FolderAnalysisResult result = await(run.tracker().analyzeFolder(*folder.resolvedURL, libraries, token));
        QCOMPARE(result.totalFiles, 4);
        QCOMPARE(result.reusableFiles, 0);
        QVERIFY(result.libraryMatches.isEmpty());
    }

    // A stored answer is trusted only while it agrees with the usage state.
    void storedFileAnswers_data()
    {
        QTest::addColumn<bool>("storedUsed");
        QTest::addColumn<bool>("usageSaysUsed");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("used and used") << true << true << true;
        QTest::newRow("unused and unused") << false << false << true;
        QTest::newRow("stored unused, now used") << false << true << false;
        QTest::newRow("stored used, now unused") << true << false << false;
    }
    void storedFileAnswers()
    {
        QFETCH(bool, storedUsed);
        QFETCH(bool, usageSaysUsed);
        QFETCH(bool, fromCache);
        AnalysisTestRun run;
        const QString path = TestEnvironment::writeFile(run.media("Shoot/a.mov"), 16);
        const QDateTime date = *fileModificationDate(path);
        await(run.more.fileAnalyses.loadAsync());
        FolderAnalysisResult stored;
        stored.totalFiles = 1;
        stored.usedFiles = storedUsed ? 1 : 0;
        run.more.fileAnalyses.saveAnalysis(path, date, stored);
        if (usageSaysUsed)
            run.more.usage.used = {path};
        QStringList lines;
        const int observer = addLogObserver([&](const QString &line) { lines.append(line); });
        const auto answer = await(run.tracker().fileAnalysis().analyzeFile(path));
        removeLogObserver(observer);
        QCOMPARE(answer.fromCache, fromCache);
        const bool mismatchLogged = std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.contains(QStringLiteral("파일 분석 캐시 불일치 감지"));
        });
        QCOMPARE(mismatchLogged, !fromCache);
    }

    void theIndexAnswersBeforeTheLibraries()
    {
        AnalysisTestRun run;
        const QString path = TestEnvironment::writeFile(run.media("Shoot/a.mov"), 16);
        run.more.index.ready = true;
        run.more.index.primary.insert(path, {MediaSourceReference{run.media("L.fcpbundle"), "L", MatchType::symlink,
                                                                  "a.mov", 16, MediaKind::video}});
        await(run.more.fileAnalyses.loadAsync());
        const auto answer = await(run.tracker().fileAnalysis().analyzeFile(path));
        QCOMPARE(answer.result.usedFiles, 1);
        QCOMPARE(answer.result.libraryMatches.size(), 1);
        // Saved: asked again, the stored answer comes back (the usage agrees).
        run.more.usage.used = {path};
        QVERIFY(await(run.tracker().fileAnalysis().analyzeFile(path)).fromCache);
    }

    void anIndexThatIsNotBuiltIsNoAnswer()
    {
        AnalysisTestRun run;
        const QString path = TestEnvironment::writeFile(run.media("Shoot/a.mov"), 16);
        run.more.index.ready = false; // and holds nothing for the file
        run.setLibraries({{run.media("L.fcpbundle"), libraryRecord({libraryFile(path)})}});
        const auto answer = await(run.tracker().fileAnalysis().analyzeFile(path));
        QCOMPARE(answer.result.usedFiles, 1);
    }

    void duplicatesAmongTheRegisteredFolders()
    {
        AnalysisTestRun run;
        const QString path = TestEnvironment::writeFile(run.media("Shoot/Day/a.mov"), 16);
        MediaFolder shootFolder = folderValue(run.media("Shoot"));
        shootFolder.subfolders = {subfolder(run.media("Shoot"), "Day", {"a.mov"})};
        MediaFolder other = folderValue(run.media("Backup"));
        other.subfolders = {subfolder(run.media("Backup"), "Day", {"a.mov", "A.mov"})};
        other.subfolders[0].files.append(sizedFile(other.subfolders[0].url, "a.mov", 17)); // other size
        MediaFolder offline = folderValue(run.media("Offline"));
        offline.isAccessible = false;
        offline.files = {mediaFile(run.media("Offline"), "a.mov")};
        run.folders = {shootFolder, other, offline};
        const QList<DuplicateFileInfo> duplicates = run.tracker().fileAnalysis().findDuplicates(path);
        QCOMPARE(duplicates.size(), 1);
        QCOMPARE(duplicates[0].url, run.media("Backup/Day/a.mov"));
        QCOMPARE(duplicates[0].folderPath, QStringLiteral("Day/a.mov"));
    }
};

QTEST_GUILESS_MAIN(TestSingleAnalyses)
#include "tst_singleanalyses.moc"

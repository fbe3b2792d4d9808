// The batch over many subfolders of one registered folder: roll-ups over
// nested and sibling subfolders, which index it may trust, what a cancelled
// batch leaves behind, and the per-file records it stores.

#include "analysis/FolderLibraryTracker.h"
#include "analysis/AnalysisTesting.h"

using namespace rc;
using namespace rc::test;

class TestBatchAnalysis : public QObject
{
    Q_OBJECT

private:
    // /Media/F with Shoot (2 files, one used, one reusable), Shoot/B (3 files,
    // one used), Shoot 2 (1 reusable file, a sibling sharing the prefix),
    // Shoot/x/deep.mov (x not in the batch) and a root file.
    struct Tree {
        MediaFolder folder;
        QString shoot, shootB, shoot2;
        LibraryRecords libraries;
    };
    Tree makeTree(AnalysisTestRun &run)
    {
        Tree t;
        const QString root = run.media(QStringLiteral("F"));
        t.folder = folderValue(root);
        MediaSubfolder b = subfolder(root + QStringLiteral("/Shoot"), QStringLiteral("B"));
        b.files = {sizedFile(b.url, QStringLiteral("b1.mov"), 10), sizedFile(b.url, QStringLiteral("b2.mov"), 10),
                   sizedFile(b.url, QStringLiteral("b3.mov"), 10)};
        MediaSubfolder x = subfolder(root + QStringLiteral("/Shoot"), QStringLiteral("x"));
        x.files = {sizedFile(x.url, QStringLiteral("deep.mov"), 10)};
        MediaSubfolder shoot = subfolder(root, QStringLiteral("Shoot"));
        shoot.files = {sizedFile(shoot.url, QStringLiteral("s1.mov"), 10), sizedFile(shoot.url, QStringLiteral("s2.mov"), 20)};
        shoot.subfolders = {b, x};
        MediaSubfolder shoot2 = subfolder(root, QStringLiteral("Shoot 2"));
        shoot2.files = {sizedFile(shoot2.url, QStringLiteral("s2.mov"), 20)};
        t.folder.subfolders = {shoot, shoot2};
        t.folder.files = {sizedFile(root, QStringLiteral("top.mov"), 10)};
        for (MediaSubfolder &sub : t.folder.subfolders)
            sub.recalculateCachedCounts();
        t.folder.recalculateCachedCounts();
        t.shoot = shoot.url;
        t.shootB = b.url;
        t.shoot2 = shoot2.url;
        const QString lib = run.media(QStringLiteral("Lib.fcpbundle"));
        t.libraries.insert(lib, libraryRecord({libraryFile(shoot.url + QStringLiteral("/s1.mov"), 10),
                                               libraryFile(b.url + QStringLiteral("/b2.mov"), 10),
                                               libraryFile(run.media(QStringLiteral("Elsewhere/s2.mov")), 20)}));
        return t;
    }

private slots:
    void rollsUpNestedSubfoldersButNotSiblings()
    {
        AnalysisTestRun run;
        const Tree t = makeTree(run);
        FolderLibraryTracker tracker = run.tracker();
        BatchOutcome out;
        SubfolderBatchAnalysis::BatchInput input{t.folder, {t.shoot, t.shootB, t.shoot2}, t.libraries, {}, std::nullopt, {}};
        await(tracker.batchAnalysis().analyzeBatch(input, collectingCallbacks(out)));

        QCOMPARE(out.analyzed.size(), 3);
        QCOMPARE(out.analyzed.at(0).first, t.shoot); // in the order given
        const FolderAnalysisResult shoot = out.resultOf(t.shoot);
        const FolderAnalysisResult b = out.resultOf(t.shootB);
        const FolderAnalysisResult shoot2 = out.resultOf(t.shoot2);
        // Shoot: its 2 files, x/deep.mov (x is no batch subfolder) and B's 3.
        QCOMPARE(shoot.totalFiles, 6);
        QCOMPARE(shoot.usedFiles, 2);
        QCOMPARE(usedPathsOf(shoot), sortedPaths({t.shoot + "/s1.mov", t.shootB + "/b2.mov"}));
        QCOMPARE(shoot.reusableFilePaths, QStringList{t.shoot + "/s2.mov"});
        QCOMPARE(shoot.libraryMatches.size(), 1);
        // The parent's own matches come before its children's.
        QCOMPARE(shoot.libraryMatches.at(0).matchedFiles.at(0).filePath, t.shoot + "/s1.mov");
        QCOMPARE(b.totalFiles, 3);
        QCOMPARE(usedPathsOf(b), QStringList{t.shootB + "/b2.mov"});
        // "Shoot 2" shares the prefix of "Shoot" and rolls up into nothing.
        QCOMPARE(shoot2.totalFiles, 1);
        QCOMPARE(shoot2.usedFiles, 0);
        QCOMPARE(shoot2.reusableFilePaths, QStringList{t.shoot2 + "/s2.mov"});
        QCOMPARE(out.processed, (QList<std::pair<qint64, qint64>>{{3, 3}}));
        QCOMPARE(out.progress.last().first, 1.0);
    }

    void nestedParentBeforeChildWithoutAncestorInBatch()
    {
        // Only the child is in the batch: it is its own root; the parent's
        // files are in no group.
        AnalysisTestRun run;
        const Tree t = makeTree(run);
        FolderLibraryTracker tracker = run.tracker();
        BatchOutcome out;
        await(tracker.batchAnalysis().analyzeBatch({t.folder, {t.shootB}, t.libraries, {}, std::nullopt, {}}, collectingCallbacks(out)));
        QCOMPARE(out.resultOf(t.shootB).totalFiles, 3);
        QCOMPARE(out.resultOf(t.shootB).usedFiles, 1);
    }

    // Which index the batch trusts. An index that is given but empty, or not
    // given, leaves the matching to the libraries; only a built index with
    // entries answers instead of them.
    void indexForms_data()
    {
        QTest::addColumn<int>("indexState"); // 0 none, 1 given but empty, 2 built
        QTest::addColumn<bool>("withLibraries");
        QTest::addColumn<int>("usedInShoot");
        QTest::newRow("no index, libraries") << 0 << true << 2;
        QTest::newRow("empty index, libraries") << 1 << true << 2;
        QTest::newRow("built index, libraries") << 2 << true << 1;  // the index knows s1 only
        QTest::newRow("built index, no libraries") << 2 << false << 1;
        QTest::newRow("empty index, no libraries") << 1 << false << 0; // nothing to match: skipped
    }
    void indexForms()
    {
        QFETCH(int, indexState);
        QFETCH(bool, withLibraries);
        QFETCH(int, usedInShoot);
        AnalysisTestRun run;
        const Tree t = makeTree(run);
        std::optional<IndexSnapshot> index;
        if (indexState >= 1)
            index = IndexSnapshot{};
        if (indexState == 2)
            index->primary.insert(t.shoot + "/s1.mov",
                                  {MediaSourceReference{run.media("Other.fcpbundle"), "Other", MatchType::original,
                                                        "s1.mov", 10, MediaKind::video}});
        FolderLibraryTracker tracker = run.tracker();
        BatchOutcome out;
        await(tracker.batchAnalysis().analyzeBatch({t.folder, {t.shoot}, withLibraries ? t.libraries : LibraryRecords{}, {}, index, {}},
                                   collectingCallbacks(out)));
        QCOMPARE(out.resultOf(t.shoot).usedFiles, usedInShoot);
    }

    void cancelledMidBatchLeavesTheStoredAnalysisAsItWas()
    {
        AnalysisTestRun run;
        const Tree t = makeTree(run);
        // What an earlier run stored for Shoot: everything used.
        FolderAnalysisResult earlier;
        earlier.totalFiles = 6;
        earlier.usedFiles = 6;
        run.stores.folderAnalyses.saveAnalysis(t.shoot, run.clock.now(), earlier);
        const StoredFolderAnalyses before = run.stores.folderAnalyses.makeSaveSnapshot();

        LibraryRecords libraries = t.libraries;
        for (int i = 0; i < 4; ++i)
            libraries.insert(run.media(QStringLiteral("L%1.fcpbundle").arg(i)),
                             libraryRecord({libraryFile(t.shootB + "/b1.mov", 10)}));
        CancellationToken token;
        FolderLibraryTracker tracker = run.tracker();
        BatchOutcome out;
        auto callbacks = collectingCallbacks(out);
        auto progress = callbacks.onProgress;
        callbacks.onProgress = [progress, token](double f, QString message) mutable -> QCoro::Task<> {
            if (message.startsWith(QStringLiteral("라이브러리 매칭 중... 1/")))
                token.cancel(); // after the first library was merged
            QCoro::Task<> step = progress(f, message);
            co_await step;
        };
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        await(run.more.fileAnalyses.loadAsync());
        await(tracker.batchAnalysis().analyzeBatch({t.folder, {t.shoot, t.shootB}, libraries, {}, std::nullopt, {}}, callbacks, token));

        QVERIFY(out.analyzed.isEmpty());
        QVERIFY(out.processed.isEmpty());
        QCOMPARE(announced.count(), 0);
        const StoredFolderAnalyses after = run.stores.folderAnalyses.makeSaveSnapshot();
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()).analysisResult.usedFiles, it->analysisResult.usedFiles);
        QVERIFY(!run.more.fileAnalyses.validAnalysis(t.shootB + "/b1.mov", run.clock.now()));
    }

    void storesAndAnnouncesEachSubfolderAndEveryFile()
    {
        AnalysisTestRun run;
        Tree t = makeTree(run);
        // Each file has its own date, older than the batch.
        const QDateTime older = run.clock.now().addDays(-3);
        t.folder.files[0].modificationDate = older;
        t.folder.subfolders[0].files[0].modificationDate = older.addSecs(5);
        await(run.more.fileAnalyses.loadAsync());
        FolderLibraryTracker tracker = run.tracker();
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        BatchOutcome out;
        const QDateTime shootDate = older.addSecs(-100);
        await(tracker.batchAnalysis().analyzeBatch({t.folder, {t.shoot, t.shoot2}, t.libraries, {{t.shoot, shootDate}}, std::nullopt, {}},
                                   collectingCallbacks(out)));

        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(0).at(0).toString(), t.shoot);
        const std::optional<StoredFolderAnalysis> stored = run.stores.folderAnalyses.getFromMemory(t.shoot, true);
        QVERIFY(stored);
        QCOMPARE(stored->folderModificationDate, shootDate);
        QCOMPARE(stored->analysisResult.usedFiles, 2);
        QVERIFY(stored->librarySnapshotID);
        QCOMPARE(*stored->librarySnapshotID, LibrarySnapshotID::compute(t.libraries));
        // Shoot 2 has no precomputed date: the batch's time stands in.
        QCOMPARE(run.stores.folderAnalyses.getFromMemory(t.shoot2, true)->folderModificationDate, run.clock.now());

        // Per-file records for every file of the folder, the root file too,
        // dated with the batch's time.
        const auto used = run.more.fileAnalyses.validAnalysis(t.shoot + "/s1.mov", run.clock.now());
        QVERIFY(used);
        QCOMPARE(used->analysisResult.usedFiles, 1);
        const auto top = run.more.fileAnalyses.validAnalysis(t.folder.files[0].url, run.clock.now());
        QVERIFY(top);
        QCOMPARE(top->analysisResult.usedFiles, 0);
        QCOMPARE(top->analysisResult.reusableFiles, 0);
        // None holds for its file as it is: a batch searches no duplicates,
        // so the single-file analysis works each answer out again.
        QVERIFY(!run.more.fileAnalyses.validAnalysis(t.shoot + "/s1.mov", older.addSecs(5)));
        QVERIFY(!run.more.fileAnalyses.validAnalysis(t.folder.files[0].url, older));
    }

    void folderWithoutFilesGivesEmptyResultsOnly()
    {
        AnalysisTestRun run;
        MediaFolder folder = folderValue(run.media("Empty"));
        folder.subfolders = {subfolder(run.media("Empty"), "A"), subfolder(run.media("Empty"), "B")};
        FolderLibraryTracker tracker = run.tracker();
        BatchOutcome out;
        QSignalSpy announced(&run.stores.bus, &MediaFolderEventBus::analysisCompleted);
        await(tracker.batchAnalysis().analyzeBatch({folder, {folder.subfolders[0].url, folder.subfolders[1].url}, {}, {}, std::nullopt, {}},
                                   collectingCallbacks(out)));
        QCOMPARE(out.analyzed.size(), 2);
        QCOMPARE(out.analyzed.at(1).second.totalFiles, 0);
        QVERIFY(out.processed.isEmpty());
        QCOMPARE(out.progress.last().first, 0.02);
        QCOMPARE(announced.count(), 0);
        QVERIFY(!run.stores.folderAnalyses.getFromMemory(folder.subfolders[0].url, true));
    }
};

QTEST_GUILESS_MAIN(TestBatchAnalysis)
#include "tst_batchanalysis.moc"

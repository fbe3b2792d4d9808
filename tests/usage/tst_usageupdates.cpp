// How analyses, removals, folder purges and the index change the used paths
// and the folder bookkeeping beside them.

#include "UsageTesting.h"

#include "support/LogCapture.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

class UsageUpdatesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_rig = std::make_unique<UsageRig>(*m_env);
    }
    void cleanup()
    {
        m_rig.reset();
        m_env.reset();
    }

    void aRepeatedResultIsMergedOnceUntilItsFolderIsCleared()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        const FolderAnalysisResult result = usageResult({"/Volumes/Media/Shoot/a.mov"}, {"/Volumes/Media/Shoot/r.mov"});
        usage.updateUsedPaths(result);
        usage.updateUsedPaths(result);
        QCOMPARE(log.linesContaining("[updateUsedPaths]").size(), 1);

        QCoro::waitFor(usage.clearUsageForFolderAsync(mediaFolder("/Volumes/Media/Shoot")));
        QVERIFY(usage.usedFilePaths().isEmpty());
        QVERIFY(usage.reusableFilePaths().isEmpty());
        usage.updateUsedPaths(result);
        QCOMPARE(log.linesContaining("[updateUsedPaths]").size(), 2);
        QCOMPARE(usage.usedFilePaths(), QSet<QString>{"/Volumes/Media/Shoot/a.mov"});
    }

    // Two results that agree on their totals and their first matched file
    // but not on the rest are two results: the second one's files are used.
    void resultsDifferingPastTheirFirstFileAreBothMerged_data()
    {
        QTest::addColumn<FolderAnalysisResult>("second");
        const QString first = QStringLiteral("/Volumes/Media/Shoot/a.mov");
        QTest::newRow("another second file")
            << usageResult({first, "/Volumes/Media/Shoot/c.mov"});
        QTest::newRow("another reusable file")
            << usageResult({first, "/Volumes/Media/Shoot/b.mov"}, {"/Volumes/Media/Shoot/other.mov"});
        FolderAnalysisResult secondLibrary = usageResult({first, "/Volumes/Media/Shoot/b.mov"});
        secondLibrary.libraryMatches.append(usageResult({"/Volumes/Media/Shoot/d.mov"}).libraryMatches);
        secondLibrary.libraryMatches.last().libraryPath = QStringLiteral("/Volumes/Media/B.fcpbundle");
        QTest::newRow("a second library") << secondLibrary;
    }
    void resultsDifferingPastTheirFirstFileAreBothMerged()
    {
        QFETCH(FolderAnalysisResult, second);
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({"/Volumes/Media/Shoot/a.mov", "/Volumes/Media/Shoot/b.mov"}));
        // Same counts as the first where the fingerprint used to stop.
        second.totalFiles = 2;
        second.usedFiles = 2;
        second.reusableFiles = 0;
        usage.updateUsedPaths(second);
        for (const QString &path : allMatchedFilePaths(second.libraryMatches))
            QVERIFY2(usage.usedFilePaths().contains(path), qPrintable(path));
        for (const QString &path : second.reusableFilePaths)
            QVERIFY2(usage.reusableFilePaths().contains(path), qPrintable(path));
    }

    void theGuardForgetsEverythingPast500Results()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        const FolderAnalysisResult first = usageResult({"/Volumes/Media/0/a.mov"});
        usage.updateUsedPaths(first);
        for (int i = 1; i <= 499; ++i)
            usage.updateUsedPaths(usageResult({QStringLiteral("/Volumes/Media/%1/a.mov").arg(i)}));
        usage.updateUsedPaths(first);
        QCOMPARE(log.linesContaining("[updateUsedPaths]").size(), 500); // still remembered
        usage.updateUsedPaths(usageResult({"/Volumes/Media/500/a.mov"})); // the 501st empties the set
        QCOMPARE(usage.appliedUsageGuardKeyCount(), 0);
        log.clear();
        usage.updateUsedPaths(first);
        QCOMPARE(log.linesContaining("추가: 0개").size(), 1);
        m_rig->settle();
    }

    void aUsedFileMarksItsAncestorsByPathAndByVolumeKey()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        usage.updateUsedPaths(usageResult({"/Volumes/Media/Shoot/a.mov"}));
        // The path forms at once, never "/".
        QCOMPARE(usage.usedFolderPaths(), (QSet<QString>{"/Volumes/Media/Shoot", "/Volumes/Media", "/Volumes"}));
        m_rig->settle();
        QVERIFY(usage.usedFolderPaths().contains("Media:Shoot"));
        QVERIFY(!usage.usedFolderPaths().contains("/"));
        QCOMPARE(usage.normalizedPathCache(), QSet<QString>{"Media:Shoot/a.mov"});
        QCOMPARE(log.linesContaining("✅ [Phase E] 정규화 경로 캐시 업데이트: +1개 (총 1개)").size(), 1);
        // Used under the second mount point's path too, once its key is cached.
        QVERIFY(usage.isFolderUsed("/Volumes/Media/Shoot"));
    }

    void aBatchIsPreparedOffTheMainThreadAndApplied()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        const UsageBatchPayload payload = GlobalFileUsageManager::parentFolderPaths(
            {usageResult({"/Volumes/Media/A/x.mov", "/Volumes/Media/A/y.mov"}), usageResult({"/Volumes/Media/B/z.mov"})});
        QCOMPARE(payload.mergedPaths.size(), 3);
        QCOMPARE(payload.parentFolderPaths,
                 (QSet<QString>{"/Volumes/Media/A", "/Volumes/Media/B", "/Volumes/Media", "/Volumes"}));
        usage.applyPreparedPayload(payload.mergedPaths, payload.parentFolderPaths);
        QCOMPARE(usage.usedFilePaths(), payload.mergedPaths);
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media/B"), true);
    }

    // A folder's purge takes what lies below it, never what merely shares
    // its name's beginning.
    void clearingAFolderSparesItsPrefixSibling()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        const QString inside = QStringLiteral("/Volumes/A/Shoot/x.mov");
        const QString sibling = QStringLiteral("/Volumes/A/Shoot2/y.mov");
        usage.updateUsedPaths(usageResult({inside, sibling}, {"/Volumes/A/Shoot/r.mov", "/Volumes/A/Shoot2/r.mov"}));
        m_rig->settle();
        QVERIFY(usage.cachedFolderStatus().contains("/Volumes/A/Shoot"));
        QVERIFY(usage.folderColors().contains("/Volumes/A/Shoot2"));

        QCoro::waitFor(usage.clearUsageForFolderAsync(mediaFolder("/Volumes/A/Shoot")));

        QCOMPARE(usage.usedFilePaths(), QSet<QString>{sibling});
        QCOMPARE(usage.reusableFilePaths(), QSet<QString>{"/Volumes/A/Shoot2/r.mov"});
        QVERIFY(usage.folderColors().contains("/Volumes/A/Shoot2"));
        QVERIFY(usage.cachedFolderStatus().contains("/Volumes/A/Shoot2"));
        // The folder's own colour stays until the recalculation it asks for.
        QVERIFY(usage.folderColors().contains("/Volumes/A/Shoot"));
        QVERIFY(usage.usedFolderPaths().contains("/Volumes/A/Shoot2"));
        QVERIFY(!usage.usedFolderPaths().contains("/Volumes/A/Shoot"));
        QVERIFY(usage.needsRecalculation());
    }

    // A folder registered inside the one removed still holds its files: its
    // usage and its folders' marks stay, its prefix sibling's go.
    void clearingAFolderKeepsTheFoldersRegisteredInsideIt()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        const QString loose = QStringLiteral("/Volumes/A/Shoot/x.mov");
        const QString inside = QStringLiteral("/Volumes/A/Shoot/Day/Cam/y.mov");
        const QString sibling = QStringLiteral("/Volumes/A/Shoot/Day 2/z.mov");
        usage.updateUsedPaths(usageResult({loose, inside, sibling}, {"/Volumes/A/Shoot/Day/r.mov", "/Volumes/A/Shoot/r.mov"}));
        m_rig->settle();
        QVERIFY(usage.cachedFolderStatus().value("/Volumes/A/Shoot/Day/Cam"));

        QCoro::waitFor(usage.clearUsageForFolderAsync(mediaFolder("/Volumes/A/Shoot"), {"/Volumes/A/Shoot/Day"}));
        QCOMPARE(usage.usedFilePaths(), QSet<QString>{inside});
        QCOMPARE(usage.reusableFilePaths(), QSet<QString>{"/Volumes/A/Shoot/Day/r.mov"});
        QVERIFY(usage.cachedFolderStatus().value("/Volumes/A/Shoot/Day/Cam"));
        QVERIFY(!usage.cachedFolderStatus().contains("/Volumes/A/Shoot/Day 2"));
        QVERIFY(usage.isFolderUsed("/Volumes/A/Shoot/Day/Cam"));
        QVERIFY(!usage.isFolderUsed("/Volumes/A/Shoot/Day 2"));
    }

    void aBackgroundPurgeKeepsWhatArrivedWhileItRan()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({"/Volumes/A/Shoot/x.mov"}));
        m_rig->settle();
        auto purge = usage.clearUsageForFolderAsync(mediaFolder("/Volumes/A/Shoot"));
        // Lands on the main thread before the filter's result comes back.
        usage.updateUsedPaths(usageResult({"/Volumes/A/Other/new.mov"}));
        QCoro::waitFor(std::move(purge));
        QCOMPARE(usage.usedFilePaths(), QSet<QString>{"/Volumes/A/Other/new.mov"});
    }

    void removedPathsLeaveTheirFolders()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({"/Volumes/A/One/x.mov", "/Volumes/A/Two/y.mov"}));
        m_rig->settle();
        const qint64 version = usage.cacheVersion();
        usage.removeUsedFilePaths({"/Volumes/A/One/x.mov", "/Volumes/A/Never/z.mov"});
        QCOMPARE(usage.usedFilePaths(), QSet<QString>{"/Volumes/A/Two/y.mov"});
        QVERIFY(!usage.usedFolderPaths().contains("/Volumes/A/One"));
        QVERIFY(usage.usedFolderPaths().contains("/Volumes/A/Two"));
        QCOMPARE(usage.cacheVersion(), version + 1);
        // Nothing used went: nothing changes.
        usage.removeUsedFilePaths({"/Volumes/A/Never/z.mov"});
        QCOMPARE(usage.cacheVersion(), version + 1);
    }

    void theNewestIndexRefreshWins()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        usage.updateUsedPaths(usageResult({"/Volumes/A/old.mov"}));
        m_rig->index.setPaths({"/Volumes/A/first.mov"});
        usage.refreshFromIndex();
        m_rig->index.setPaths({"/Volumes/A/second.mov", "/Volumes/A/third.mov"});
        usage.refreshFromIndex();
        m_rig->settle();
        QCOMPARE(usage.usedFilePaths(), (QSet<QString>{"/Volumes/A/second.mov", "/Volumes/A/third.mov"}));
        QCOMPARE(usage.normalizedPathCache(), QSet<QString>());
        const QStringList lines = log.linesContaining("refreshFromIndex");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("gen=2"), qPrintable(lines.first()));
        QVERIFY(!usage.folderColors().isEmpty());
    }

    // An index that is not built yet, or empty while files are used, would
    // make every used file look unused: it is never swapped in.
    void anUnbuiltOrEmptyIndexIsNotSwappedIn_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("indexPaths");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QStringList>("expected");
        const QStringList used{"/Volumes/A/used.mov"};
        QTest::newRow("not built") << false << QStringList{"/Volumes/A/x.mov"} << used << used;
        QTest::newRow("built but empty") << true << QStringList{} << used << used;
        QTest::newRow("built, empty, nothing used") << true << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("built") << true << QStringList{"/Volumes/A/x.mov"} << used << QStringList{"/Volumes/A/x.mov"};
    }
    void anUnbuiltOrEmptyIndexIsNotSwappedIn()
    {
        QFETCH(bool, ready);
        QFETCH(QStringList, indexPaths);
        QFETCH(QStringList, used);
        QFETCH(QStringList, expected);
        GlobalFileUsageManager &usage = m_rig->usage();
        if (!used.isEmpty())
            usage.updateUsedPaths(usageResult(used));
        m_rig->settle();
        m_rig->index.ready = ready;
        m_rig->index.setPaths(indexPaths);
        usage.refreshFromIndex();
        m_rig->settle();
        QCOMPARE(usage.usedFilePaths(), QSet<QString>(expected.cbegin(), expected.cend()));
    }

    void anIndexRefreshDropsEarlierKeyBuilds()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({"/Volumes/Media/Shoot/a.mov"}));
        m_rig->index.setPaths({"/Volumes/Archive/b.mov"});
        usage.refreshFromIndex();
        m_rig->settle();
        QCOMPARE(usage.normalizedPathCache(), QSet<QString>{"Archive:b.mov"});
    }

    void aBurstOfAddsRecalculatesTwiceAndASingleAddOnce_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("recalculations");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("ten within 100 ms") << 10 << 2;
    }
    void aBurstOfAddsRecalculatesTwiceAndASingleAddOnce()
    {
        QFETCH(int, calls);
        QFETCH(int, recalculations);
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list = {mediaFolder("/Volumes/A")};
        QSignalSpy changes(&usage, &GlobalFileUsageManager::willChange);
        for (int i = 0; i < calls; ++i) {
            usage.addUsedFilePaths({QStringLiteral("/Volumes/A/%1.mov").arg(i)});
            m_rig->clock.advance(std::chrono::milliseconds(10));
        }
        m_rig->clock.advance(std::chrono::milliseconds(290 - 10 * (calls - 1)));
        QCOMPARE(changes.size(), 1);
        m_rig->settle();
        m_rig->clock.advance(std::chrono::milliseconds(300));
        m_rig->clock.advance(std::chrono::milliseconds(300));
        QCOMPARE(changes.size(), recalculations);
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/A"), true);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
};

QTEST_GUILESS_MAIN(UsageUpdatesTest)
#include "tst_usageupdates.moc"

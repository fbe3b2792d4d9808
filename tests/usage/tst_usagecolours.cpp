// Folder colours: the full recalculation over the registered folders (one at
// a time, skipped when nothing changed, held back while page 2 paints), the
// refresh above given files, and page 2's folder query.

#include "UsageTesting.h"

#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

void cacheVolumeKey(const QString &path)
{
    PathCacheQueue::shared().barrierAsync([path] { setCachedVolumeKey(path, makeVolumeKey(path)); });
    PathCacheQueue::shared().drain();
}

} // namespace

class UsageColoursTest : public QObject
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

    void everyRegisteredFolderGetsItsColour()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        MediaFolder folder = mediaFolder("/Volumes/Media/Shoot", {},
                                         {subfolder("/Volumes/Media/Shoot/Day 1", {"a.mov"}),
                                          subfolder("/Volumes/Media/Shoot/Day 10", {"b.mov"})});
        MediaFolder offline = mediaFolder("/Volumes/Gone/Old", {"c.mov"});
        offline.resolvedURL.reset();
        m_rig->registry.list = {folder, offline};
        usage.addUsedFilePaths({"/Volumes/Media/Shoot/Day 1/a.mov"});
        usage.recalculateFolderStatus();
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media/Shoot"), true);
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media/Shoot/Day 1"), true);
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media/Shoot/Day 10", true), false);
        QVERIFY(!usage.cachedFolderStatus().contains("/Volumes/Gone/Old"));
        QCOMPARE(usage.folderColors().value("/Volumes/Media/Shoot/Day 1"), UsageColor::yellow);
        QCOMPARE(usage.folderColors().value("/Volumes/Media/Shoot/Day 10"), UsageColor::gray);
        QVERIFY(!usage.needsRecalculation());
    }

    void aFolderUsedUnderAnotherMountPointIsYellow()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        // The library refers to the drive's first mount; the folder is
        // registered on its second.
        m_rig->registry.list = {mediaFolder("/Volumes/Media 1/Shoot", {"a.mov"})};
        cacheVolumeKey("/Volumes/Media 1/Shoot");
        usage.updateUsedPaths(usageResult({"/Volumes/Media/Shoot/a.mov"}));
        m_rig->settle();
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media 1/Shoot"), true);
        QVERIFY(usage.isFolderUsed("/Volumes/Media 1/Shoot"));
    }

    void nothingRunsWhenNoRecalculationIsDue()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.recalculateFolderStatus();
        m_rig->settle();
        LogCapture log;
        QVERIFY(!usage.needsRecalculation());
        usage.recalculateFolderStatus();
        m_rig->settle();
        QVERIFY(log.lines().isEmpty());
    }

    void manyFoldersAreAnnounced_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("announced");
        QTest::newRow("9999") << 9999 << false;
        QTest::newRow("10000") << 10000 << true;
    }
    void manyFoldersAreAnnounced()
    {
        QFETCH(int, count);
        QFETCH(bool, announced);
        // One registered folder with count - 1 subfolders.
        QList<MediaSubfolder> children;
        for (int i = 1; i < count; ++i)
            children.append(subfolder(QStringLiteral("/Volumes/Media/All/%1").arg(i)));
        m_rig->registry.list = {mediaFolder("/Volumes/Media/All", {}, children)};
        LogCapture log;
        m_rig->usage().recalculateFolderStatus();
        QCOMPARE(log.linesContaining("폴더 개수 매우 많음(10000개)").size(), announced ? 1 : 0);
        m_rig->settle();
        QCOMPARE(m_rig->usage().cachedFolderStatus().size(), count);
    }

    void aRequestDuringARunIsServedByOneMoreRun()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list = {mediaFolder("/Volumes/A")};
        LogCapture log;
        // Page 2's gate holds the first run after it took its copy.
        m_rig->mediaFoldersActiveUntilMs = m_rig->clock.monotonicMs() + 1000;
        usage.recalculateFolderStatus();
        QTRY_VERIFY(m_rig->clock.pendingSleepers() > 0);
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        usage.recalculateFolderStatus();
        QCOMPARE(log.linesContaining("이미 실행 중 — generation 2으로 스킵").size(), 1);
        QCOMPARE(log.linesContaining("이미 실행 중 — generation 3으로 스킵").size(), 1);
        // Changed after the copy: the run does not publish it as done, and
        // one more run follows it.
        usage.rebuildNormalizedPathCache({"/Volumes/A/x.mov"});
        m_rig->mediaFoldersActiveUntilMs = 0;
        m_rig->clock.advance(std::chrono::milliseconds(1000));
        m_rig->settle();
        QCOMPARE(log.linesContaining("[recalculateFolderStatusAsync] 시작").size(), 2);
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/A"), true);
        QVERIFY(!usage.needsRecalculation());
    }

    void anUnchangedTreeIsSkipped()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list = {mediaFolder("/Volumes/A", {"x.mov"})};
        usage.addUsedFilePaths({"/Volumes/A/x.mov"});
        usage.recalculateFolderStatus();
        m_rig->settle();
        const QHash<QString, bool> status = usage.cachedFolderStatus();
        const qint64 version = usage.cacheVersion();
        LogCapture log;
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        m_rig->settle();
        QCOMPARE(log.linesContaining("증분 스킵 (변경 없음)").size(), 1);
        QCOMPARE(usage.cachedFolderStatus(), status);
        QCOMPARE(usage.cacheVersion(), version);
        QVERIFY(!usage.needsRecalculation());

        // A folder added to the tree is a change.
        m_rig->registry.list.append(mediaFolder("/Volumes/B"));
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/B", true), false);
    }

    void thePublicationWaitsForPage2sFirstPaint()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list = {mediaFolder("/Volumes/A")};
        m_rig->mediaFoldersActiveUntilMs = m_rig->clock.monotonicMs() + 400;
        usage.recalculateFolderStatus();
        QTRY_VERIFY(m_rig->clock.pendingSleepers() > 0);
        m_rig->clock.advance(std::chrono::milliseconds(350));
        QVERIFY(usage.cachedFolderStatus().isEmpty());
        m_rig->clock.advance(std::chrono::milliseconds(50));
        m_rig->settle();
        QVERIFY(usage.cachedFolderStatus().contains("/Volumes/A"));

        // A gate held open for long is waited on for a second at most.
        m_rig->registry.list.append(mediaFolder("/Volumes/B"));
        m_rig->mediaFoldersActiveUntilMs = m_rig->clock.monotonicMs() + 60000;
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        QTRY_VERIFY(m_rig->clock.pendingSleepers() > 0);
        m_rig->clock.advance(std::chrono::milliseconds(1000));
        m_rig->settle();
        QVERIFY(usage.cachedFolderStatus().contains("/Volumes/B"));
    }

    void theFolderQueryTrustsItsStoredStatus()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list = {mediaFolder("/Volumes/A")};
        usage.recalculateFolderStatus();
        m_rig->settle();
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/A", true), false);
        usage.rebuildNormalizedPathCache({"/Volumes/A/x.mov"});
        QVERIFY(usage.usedFolderPaths().contains("/Volumes/A"));
        // Stored false until the next recalculation replaces it.
        QVERIFY(!usage.isFolderUsed("/Volumes/A"));
        usage.setNeedsRecalculation();
        usage.recalculateFolderStatus();
        m_rig->settle();
        QVERIFY(usage.isFolderUsed("/Volumes/A"));
    }

    void folderQueriesRequestAtMostOneRecalculationPerSecond()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        QVERIFY(usage.needsRecalculation());
        QVERIFY(!usage.isFolderUsed("/Volumes/X"));
        QVERIFY(!usage.isFolderUsed("/Volumes/Y"));
        QCOMPARE(usage.recalcGeneration(), quint64(1));
        m_rig->settle();
        usage.setNeedsRecalculation();
        m_rig->clock.advance(std::chrono::milliseconds(999));
        QVERIFY(!usage.isFolderUsed("/Volumes/Z"));
        QCOMPARE(usage.recalcGeneration(), quint64(1));
        m_rig->clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!usage.isFolderUsed("/Volumes/Z"));
        QCOMPARE(usage.recalcGeneration(), quint64(2));
    }

    void aFolderAddedLaterTakesItsColour_data()
    {
        QTest::addColumn<bool>("gateOpen");
        QTest::addColumn<bool>("askedBeforeAnalysis");
        QTest::newRow("asked before its analysis, page 2 painting") << true << true;
        QTest::newRow("asked before its analysis") << false << true;
        QTest::newRow("asked only after its analysis") << false << false;
    }
    // A folder registered after the usage state was restored: its analysis
    // merges what its subfolder "Day 1" uses while (or before) the colours
    // are worked out. Day 1 and its root answer used and are yellow; the
    // neighbour "Day 10", which shares its prefix, stays grey.
    void aFolderAddedLaterTakesItsColour()
    {
        QFETCH(bool, gateOpen);
        QFETCH(bool, askedBeforeAnalysis);
        GlobalFileUsageManager &usage = m_rig->usage();
        const QString root = "/Volumes/Media/Shoot";
        const QString day1 = root + "/Day 1";
        const QString day10 = root + "/Day 10";
        m_rig->registry.list = {mediaFolder("/Volumes/Media/Old", {"x.mov"})};
        usage.applyCachedUsage(StoredGlobalFileUsage{}, true);
        usage.recalculateFolderStatus();
        m_rig->settle();
        QVERIFY(!usage.needsRecalculation());

        m_rig->registry.list.append(
            mediaFolder(root, {}, {subfolder(day1, {"a.mov"}), subfolder(day10, {"b.mov"})}));
        if (gateOpen)
            m_rig->mediaFoldersActiveUntilMs = m_rig->clock.monotonicMs() + 1000;
        if (askedBeforeAnalysis) {
            QVERIFY(!usage.isFolderUsed(day1));
            QVERIFY(!usage.isFolderUsed(day10));
        }
        const UsageBatchPayload payload = GlobalFileUsageManager::parentFolderPaths({usageResult({day1 + "/a.mov"})});
        usage.applyPreparedPayload(payload.mergedPaths, payload.parentFolderPaths);
        m_rig->clock.advance(std::chrono::milliseconds(1000));
        m_rig->settle();
        m_rig->clock.advance(std::chrono::milliseconds(1000));
        m_rig->settle();

        QVERIFY(usage.usedFolderPaths().contains(day1));
        QVERIFY(usage.isFolderUsed(day1));
        QVERIFY(usage.isFolderUsed(root));
        QVERIFY(!usage.isFolderUsed(day10));
        QCOMPARE(usage.folderColors().value(day1), UsageColor::yellow);
        QCOMPARE(usage.folderColors().value(day10, UsageColor::gray), UsageColor::gray);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
};

QTEST_GUILESS_MAIN(UsageColoursTest)
#include "tst_usagecolours.moc"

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
        m_rig->page2ActiveUntilMs = m_rig->clock.monotonicMs() + 1000;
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
        m_rig->page2ActiveUntilMs = 0;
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
        m_rig->page2ActiveUntilMs = m_rig->clock.monotonicMs() + 400;
        usage.recalculateFolderStatus();
        QTRY_VERIFY(m_rig->clock.pendingSleepers() > 0);
        m_rig->clock.advance(std::chrono::milliseconds(350));
        QVERIFY(usage.cachedFolderStatus().isEmpty());
        m_rig->clock.advance(std::chrono::milliseconds(50));
        m_rig->settle();
        QVERIFY(usage.cachedFolderStatus().contains("/Volumes/A"));

        // A gate held open for long is waited on for a second at most.
        m_rig->registry.list.append(mediaFolder("/Volumes/B"));
        m_rig->page2ActiveUntilMs = m_rig->clock.monotonicMs() + 60000;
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

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
};

QTEST_GUILESS_MAIN(UsageColoursTest)
#include "tst_usagecolours.moc"

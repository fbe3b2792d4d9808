// What the usage state answers, and when it may be trusted: nothing a
// deletion relies on is answered before the state exists and its volume-key
// index is built; afterwards a file counts as used by its own path or by the
// volume key of any mount point of its drive.

#include "UsageTesting.h"

#include "support/LogCapture.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

namespace {

const QString kUsed = QStringLiteral("/Volumes/Media/Shoot/a.mov");

} // namespace

class UsageQueriesTest : public QObject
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

    void nothingIsKnownBeforeTheStateExists()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        // An update before the restore puts the path in, but the state as a
        // whole is not known yet: a deletion must not read "unused" for the
        // files nobody has told it about.
        usage.updateUsedPaths(usageResult({kUsed}));
        m_rig->settle();
        QVERIFY(usage.isFileUsed(kUsed));
        QVERIFY(!usage.isUsageKnown());
        QCOMPARE(usage.fileUsage(kUsed), std::nullopt);
        QCOMPARE(usage.fileUsage(QStringLiteral("/Volumes/Media/Shoot/other.mov")), std::nullopt);
        QCOMPARE(usage.filterUsedURLs({kUsed}), std::nullopt);
    }

    void answersOnceRestoredAndIndexed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("used");
        QTest::newRow("the used path") << kUsed << true;
        QTest::newRow("the same file on the drive's second mount") << "/Volumes/Media 1/Shoot/a.mov" << true;
        QTest::newRow("the same path on another drive") << "/Volumes/Archive/Shoot/a.mov" << false;
        QTest::newRow("a sibling folder sharing the prefix") << "/Volumes/Media/Shoot2/a.mov" << false;
        QTest::newRow("a name differing in case only") << "/Volumes/Media/Shoot/A.mov" << false;
        QTest::newRow("the folder itself") << "/Volumes/Media/Shoot" << false;
    }
    void answersOnceRestoredAndIndexed()
    {
        QFETCH(QString, path);
        QFETCH(bool, used);
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->folderAnalyses().saveAnalysis(QStringLiteral("/Volumes/Media/Shoot"), m_rig->clock.now(),
                                             usageResult({kUsed}));
        QSignalSpy known(&usage, &GlobalFileUsageManager::usageKnownChanged);
        usage.restoreFromAnalysisCache();
        QVERIFY(usage.isInitialized());
        // Initialised, but the volume keys are still being built.
        QVERIFY(!usage.isUsageKnown());
        m_rig->settle();
        QVERIFY(usage.isUsageKnown());
        QVERIFY(!known.isEmpty());
        QCOMPARE(usage.fileUsage(path), std::optional<bool>(used));
    }

    void filterUsedURLsGivesOneEntryPerPath()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->folderAnalyses().saveAnalysis(QStringLiteral("/Volumes/Media/Shoot"), m_rig->clock.now(),
                                             usageResult({kUsed}));
        usage.restoreFromAnalysisCache();
        m_rig->settle();
        const QString free = QStringLiteral("/Volumes/Media/Shoot/b.mov");
        const auto answer = usage.filterUsedURLs({kUsed, free, kUsed});
        QVERIFY(answer);
        QCOMPARE(*answer, (QHash<QString, bool>{{kUsed, true}, {free, false}}));
    }

    void anUpdateMakesTheUsageUnknownUntilItsKeysLand()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->folderAnalyses().saveAnalysis(QStringLiteral("/Volumes/Media/Shoot"), m_rig->clock.now(),
                                             usageResult({kUsed}));
        usage.restoreFromAnalysisCache();
        m_rig->settle();
        QVERIFY(usage.isUsageKnown());

        const QString added = QStringLiteral("/Volumes/Media/Day 2/b.mov");
        usage.updateUsedPaths(usageResult({added}));
        // Its other mount point's path would read "unused" until its key is in.
        QVERIFY(!usage.isUsageKnown());
        QCOMPARE(usage.fileUsage(QStringLiteral("/Volumes/Media 1/Day 2/b.mov")), std::nullopt);
        m_rig->settle();
        QCOMPARE(usage.fileUsage(QStringLiteral("/Volumes/Media 1/Day 2/b.mov")), std::optional<bool>(true));
    }

    void isFileUsedReadsOnlyCachedKeys()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({kUsed}));
        m_rig->settle();
        const QString otherMount = QStringLiteral("/Volumes/Media 1/Shoot/a.mov");
        // The fast query never computes a key: without one cached for the
        // other mount's path it cannot match.
        QVERIFY(!usage.isFileUsed(otherMount));
        PathCacheQueue::shared().barrierAsync([=] { setCachedVolumeKey(otherMount, makeVolumeKey(otherMount)); });
        PathCacheQueue::shared().drain();
        QVERIFY(usage.isFileUsed(otherMount));
    }

    void reusableQueries()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        usage.updateUsedPaths(usageResult({}, {"/Volumes/B/x/a.mov", "/Volumes/B/y/b.mov"}));
        QCOMPARE(usage.reusableFolderPaths(),
                 (QSet<QString>{"/Volumes/B/x", "/Volumes/B/y", "/Volumes/B", "/Volumes"}));
        QVERIFY(usage.reusableFilePaths().contains("/Volumes/B/x/a.mov"));
        QVERIFY(!usage.reusableFilePaths().contains("/Volumes/B/x/c.mov"));
        // A new reusable path changes the count: the answer follows.
        usage.updateUsedPaths(usageResult({}, {"/Volumes/C/z/c.mov"}));
        QVERIFY(usage.reusableFolderPaths().contains("/Volumes/C/z"));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
};

QTEST_GUILESS_MAIN(UsageQueriesTest)
#include "tst_usagequeries.moc"

// The usage state and the duplicate tracker behind the seams of the layers
// below them: what the folder analysis tells and asks, and what the scan of
// the registry reads and records. A batch's ancestors are worked out off the
// main thread; a scan reads nothing until the usage may be trusted.

#include "UsageTesting.h"

#include "usage/FileDuplicationTracker.h"
#include "usage/UsageAnalysisState.h"
#include "usage/UsageRegistryHooks.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

namespace {

const QString kUsed = QStringLiteral("/Volumes/Media/Shoot/a.mov");

FileLocation location(const QString &path)
{
    return FileLocation{"Media", "Media", path, true, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), {}};
}

} // namespace

class UsageSeamsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_rig = std::make_unique<UsageRig>(*m_env);
        m_tracker = std::make_unique<FileDuplicationTracker>(m_rig->clock);
    }
    void cleanup()
    {
        m_rig->settle();
        m_tracker->waitForPendingWrites();
        m_tracker.reset();
        m_rig.reset();
        m_env.reset();
    }

    void theAnalysisMergesABatchWithItsAncestors()
    {
        UsageAnalysisState state(m_rig->usage(), *m_tracker);
        const QString sibling = QStringLiteral("/Volumes/Media/Shoot2/b.mov");
        QCoro::waitFor(state.applyUsageBatch({usageResult({kUsed}), usageResult({sibling}), usageResult({})}));
        QCOMPARE(state.usedFilePaths(), (QSet<QString>{kUsed, sibling}));
        const QSet<QString> &folders = m_rig->usage().usedFolderPaths();
        for (const char *folder : {"/Volumes/Media/Shoot", "/Volumes/Media/Shoot2", "/Volumes/Media", "/Volumes"})
            QVERIFY2(folders.contains(QString::fromUtf8(folder)), folder);
        QVERIFY(!folders.contains("/"));
        m_rig->settle();
        // The volume keys follow in the background; then a file used under
        // the drive's other mount point is found by its cached key.
        QVERIFY(state.normalizedPathCache().contains("Media:Shoot/a.mov"));
        QVERIFY(state.isFileUsed(kUsed));
        QVERIFY(!state.isFileUsed("/Volumes/Media/Shoot/b.mov"));

        state.removeUsedFilePaths({kUsed});
        QVERIFY(!state.usedFilePaths().contains(kUsed));
        QVERIFY(m_rig->usage().needsRecalculation());
    }

    void anEmptyBatchChangesNothing()
    {
        UsageAnalysisState state(m_rig->usage(), *m_tracker);
        const qint64 version = m_rig->usage().cacheVersion();
        QCoro::waitFor(state.applyUsageBatch({}));
        QCoro::waitFor(state.applyUsageBatch({usageResult({})}));
        QVERIFY(state.usedFilePaths().isEmpty());
        QCOMPARE(m_rig->usage().cacheVersion(), version);
    }

    void aHealedFileIsRecordedByItsName()
    {
        UsageAnalysisState state(m_rig->usage(), *m_tracker);
        state.recordLocation("Clip (fcp1).mov", 100, location("/Volumes/Media/Shoot/Clip (fcp1).mov"));
        QCOMPARE(m_tracker->locationsForKey("Clip.mov", 100).size(), 1);
    }

    void aScanReadsTheUsageOnlyOnceItIsKnown()
    {
        UsageRegistryHooks hooks(m_rig->usage(), *m_tracker);
        m_rig->usage().updateUsedPaths(usageResult({kUsed}));
        m_rig->settle();
        // Used paths exist, but the state as a whole is not built yet: an
        // empty snapshot makes the scan skip its warm-up instead of marking
        // everything else unused.
        QVERIFY(hooks.usageSnapshot().isEmpty());

        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot", m_rig->clock.now(), usageResult({kUsed}));
        m_rig->usage().restoreFromAnalysisCache();
        m_rig->settle();
        QVERIFY(m_rig->usage().isUsageKnown());
        const FileUsageHooks::UsageSnapshot snapshot = hooks.usageSnapshot();
        QCOMPARE(snapshot.usedFilePaths, QSet<QString>{kUsed});
        QVERIFY(snapshot.normalizedPathCache.contains("Media:Shoot/a.mov"));
    }

    void aScanRecordsItsLocationsButNoneInsideABundle()
    {
        UsageRegistryHooks hooks(m_rig->usage(), *m_tracker);
        QCoro::waitFor(hooks.recordLocations({
            {"a.mov", 100, location("/Volumes/Media/Shoot/a.mov")},
            {"a.mov", 100, location("/Volumes/Archive/Shoot/a.mov")},
            {"a.mov", 100, location("/Volumes/Media/Trip.fcpbundle/Event/a.mov")},
        }));
        QCOMPARE(m_tracker->locationsForKey("a.mov", 100).size(), 2);
        QVERIFY(m_tracker->hasPendingSave());
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
    std::unique_ptr<FileDuplicationTracker> m_tracker;
};

QTEST_GUILESS_MAIN(UsageSeamsTest)
#include "tst_usageseams.moc"

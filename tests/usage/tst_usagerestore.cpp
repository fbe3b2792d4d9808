// How the usage state comes back after a restart: from its snapshot when the
// snapshot still fits what is registered (counts and content), seeded from a
// stale one, from the stored folder analyses, or rebuilt from the libraries.

#include "UsageTesting.h"

#include "support/LogCapture.h"
#include "usage/UsageFingerprint.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

Q_DECLARE_METATYPE(std::function<void(rc::test::UsageRig &)>)

namespace {

const QString kUsed = QStringLiteral("/Volumes/Media/Shoot/Day 1/a.mov");

QList<MediaFolder> registeredShoot()
{
    return {mediaFolder("/Volumes/Media/Shoot", {}, {subfolder("/Volumes/Media/Shoot/Day 1", {"a.mov", "b.mov"})})};
}

FCPMediaFile libraryFile(const QString &path, qint64 size = 100)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.sizeBytes = size;
    return file;
}

using Change = std::function<void(UsageRig &)>;

} // namespace

class UsageRestoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_rig = std::make_unique<UsageRig>(*m_env);
        m_rig->registry.list = registeredShoot();
    }
    void cleanup()
    {
        m_rig.reset();
        m_env.reset();
    }

    // The first run builds the state from its stored analyses and saves a
    // snapshot; the next run restores the same state from it alone.
    void saveRestartRestore()
    {
        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(), usageResult({kUsed}));
        GlobalFileUsageManager &first = m_rig->usage();
        first.restoreFromAnalysisCache();
        m_rig->settle();
        QVERIFY(first.isUsageKnown());
        const QHash<QString, bool> status = first.cachedFolderStatus();
        QCOMPARE(status.value("/Volumes/Media/Shoot/Day 1"), true);
        m_rig->snapshots().waitForPendingWrites();
        QVERIFY(QFile::exists(m_rig->storageFile(GlobalFileUsageStorageManager::kStorageFileName)));

        m_rig->restart();
        GlobalFileUsageManager &second = m_rig->usage();
        LogCapture log;
        QSignalSpy version(&second, &GlobalFileUsageManager::cacheVersionChanged);
        QCoro::waitFor(second.loadCacheAsync());
        QCOMPARE(log.linesContaining("⚡️ [loadCacheAsync] 전역 캐시 복원 완료(valid): 1개 경로").size(), 1);
        QVERIFY(second.isInitialized());
        QVERIFY(!second.needsRecalculation());
        QCOMPARE(version.size(), 1);
        QCOMPARE(second.usedFilePaths(), QSet<QString>{kUsed});
        QCOMPARE(second.cachedFolderStatus(), status);
        QCOMPARE(second.folderColors().value("/Volumes/Media/Shoot/Day 1"), UsageColor::yellow);
        // Trusted by a deletion once the volume keys of its paths are in.
        QVERIFY(!second.isUsageKnown());
        m_rig->settle();
        QVERIFY(second.isUsageKnown());
        QCOMPARE(second.fileUsage("/Volumes/Media 1/Shoot/Day 1/a.mov"), std::optional<bool>(true));
        // The restore from the analyses only adds reusable paths now.
        second.restoreFromAnalysisCache();
        QCOMPARE(log.linesContaining("[restoreFromAnalysisCache]").size(), 0);
    }

    // A snapshot is trusted only while everything it was computed from is as
    // it was; the counts alone miss a renamed file.
    void aSnapshotIsTrustedOnlyWhileItFits_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("outcome"); // valid, stale, or the rejection reason
        QTest::newRow("nothing changed") << Change([](UsageRig &) {}) << "valid";
        QTest::newRow("a file renamed, counts equal") << Change([](UsageRig &rig) {
            rig.registry.list[0].subfolders[0].files[1].url = "/Volumes/Media/Shoot/Day 1/renamed.mov";
        }) << "stale";
        QTest::newRow("a file's size changed") << Change([](UsageRig &rig) {
            rig.registry.list[0].subfolders[0].files[1].sizeBytes = 12345;
        }) << "stale";
        QTest::newRow("the libraries changed") << Change([](UsageRig &rig) {
            rig.index.snapshot = LibrarySnapshotID{QString(64, u'a')};
        }) << "stale";
        // Before the index is built its snapshot reads as that of an empty
        // store: libraries that are not known yet must not pass for none.
        QTest::newRow("the libraries not indexed yet") << Change([](UsageRig &rig) {
            rig.index.ready = false;
        }) << "stale";
        QTest::newRow("a folder registered") << Change([](UsageRig &rig) {
            rig.registry.list.append(mediaFolder("/Volumes/Archive/Other", {"c.mov"}));
        }) << "stale";
        QTest::newRow("a monitored folder added") << Change([](UsageRig &rig) { rig.monitoredFolders = 1; })
                                                  << "stale";
        QTest::newRow("version 3") << Change([](UsageRig &rig) { rewriteSnapshot(rig, 3, true); })
                                   << "version_mismatch";
        QTest::newRow("counts differ, no paths") << Change([](UsageRig &rig) {
            rewriteSnapshot(rig, 2, false);
            rig.monitoredFolders = 7;
        }) << "empty_payload";
        QTest::newRow("written before the digest existed") << Change([](UsageRig &rig) {
            StoredGlobalFileUsage snapshot = *rig.snapshots().memoryStorage();
            snapshot.contentHash.reset();
            rig.snapshots().save(snapshot);
        }) << "stale";
    }
    void aSnapshotIsTrustedOnlyWhileItFits()
    {
        QFETCH(Change, change);
        QFETCH(QString, outcome);
        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(), usageResult({kUsed}));
        m_rig->usage().restoreFromAnalysisCache();
        m_rig->settle();
        const QHash<QString, bool> status = m_rig->usage().cachedFolderStatus();
        change(*m_rig);
        m_rig->restart();

        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        QCoro::waitFor(usage.loadCacheAsync());
        if (outcome == "valid") {
            QVERIFY(usage.isInitialized());
            QVERIFY(!usage.needsRecalculation());
            QCOMPARE(usage.cachedFolderStatus(), status);
        } else if (outcome == "stale") {
            QCOMPARE(log.linesContaining("stale cache seed 적용(count_mismatch)").size(), 1);
            QVERIFY(!usage.isInitialized());
            QVERIFY(usage.needsRecalculation());
            QCOMPARE(usage.usedFilePaths(), QSet<QString>{kUsed}); // seeded
            QVERIFY(!usage.isUsageKnown());
        } else {
            QCOMPARE(log.linesContaining("캐시 무효화(" + outcome + ")").size(), 1);
            QVERIFY(!usage.isInitialized());
            QVERIFY(usage.usedFilePaths().isEmpty());
            QVERIFY(usage.cachedFolderStatus().isEmpty());
        }
    }

    // The snapshot is read and checked in the background; what the state
    // learnt meanwhile (an analysis that ended, the state built by another
    // path) is newer than the snapshot and must not be replaced by it.
    void whatArrivesDuringTheSnapshotsReadStays_data()
    {
        QTest::addColumn<bool>("valid");   // whether the snapshot still fits
        QTest::addColumn<bool>("rebuilt"); // the state built from the stored analyses meanwhile
        QTest::newRow("a valid snapshot, an analysis ended") << true << false;
        QTest::newRow("a stale snapshot, an analysis ended") << false << false;
        QTest::newRow("a stale snapshot, the state built") << false << true;
    }
    void whatArrivesDuringTheSnapshotsReadStays()
    {
        QFETCH(bool, valid);
        QFETCH(bool, rebuilt);
        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(), usageResult({kUsed}));
        m_rig->usage().restoreFromAnalysisCache();
        m_rig->settle();
        if (!valid)
            m_rig->registry.list[0].subfolders[0].files[1].url = "/Volumes/Media/Shoot/Day 1/renamed.mov";
        m_rig->restart();

        GlobalFileUsageManager &usage = m_rig->usage();
        const QString later = QStringLiteral("/Volumes/Media/Shoot/Day 1/b.mov");
        QCoro::Task<> loading = usage.loadCacheAsync();
        if (rebuilt) {
            m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(),
                                                 usageResult({kUsed, later}));
            usage.restoreFromAnalysisCache();
            QVERIFY(usage.isInitialized());
        } else {
            usage.updateUsedPaths(usageResult({later}));
        }
        QCoro::waitFor(std::move(loading));
        m_rig->settle();
        QVERIFY(usage.usedFilePaths().contains(later));
        QVERIFY(usage.usedFilePaths().contains(kUsed));
        if (rebuilt) {
            QVERIFY(usage.isInitialized()); // a built state is not demoted to a seed
            QVERIFY(usage.isUsageKnown());
        }
        if (usage.isUsageKnown())
            QCOMPARE(usage.fileUsage(later), std::optional<bool>(true));
    }

    void foldersFromASnapshotGetTheirColours()
    {
        StoredGlobalFileUsage snapshot;
        const UsageFingerprint now = m_rig->usage().currentFingerprint();
        snapshot.mediaFolderCount = now.mediaFolderCount;
        snapshot.totalFileCount = now.totalFileCount;
        snapshot.contentHash = now.contentHash;
        snapshot.usedFilePaths = {kUsed};
        snapshot.cachedFolderStatus = {{"/Volumes/Media/Shoot", true}, {"/Volumes/Media/Shoot/Day 2", false}};
        snapshot.storedAt = m_rig->clock.now();
        m_rig->usage().applyCachedUsage(snapshot, true);
        QCOMPARE(m_rig->usage().folderColors(),
                 (QHash<QString, UsageColor>{{"/Volumes/Media/Shoot", UsageColor::yellow},
                                             {"/Volumes/Media/Shoot/Day 2", UsageColor::gray}}));
        QVERIFY(m_rig->usage().usedFolderPaths().contains("/Volumes/Media/Shoot/Day 1"));
        m_rig->settle();
        QVERIFY(m_rig->usage().isUsageKnown());
    }

    void noSnapshotSaysSo()
    {
        LogCapture log;
        QCoro::waitFor(m_rig->usage().loadCacheAsync());
        QCOMPARE(log.linesContaining("❌ [loadCacheAsync] 캐시 없음").size(), 1);
        QVERIFY(!m_rig->usage().isInitialized());
    }

    void analysesWithOnlyReusablePathsLeaveTheStateUnbuilt()
    {
        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(),
                                             usageResult({}, {"/Volumes/Media/Shoot/Day 1/b.mov"}));
        m_rig->usage().restoreFromAnalysisCache();
        QCOMPARE(m_rig->usage().reusableFilePaths(), QSet<QString>{"/Volumes/Media/Shoot/Day 1/b.mov"});
        QVERIFY(!m_rig->usage().isInitialized());
        QVERIFY(!m_rig->usage().isUsageKnown());
    }

    // Nothing stored but the libraries: the full initialisation matches the
    // folders against them, stores the analyses and saves a snapshot.
    void theFullInitialisationRebuildsFromTheLibraries()
    {
        StoredLibraryData library;
        library.originalFiles = QList<FCPMediaFile>{libraryFile(kUsed)};
        FCPMediaFile link = libraryFile("/Volumes/Media/A.fcpbundle/Original Media/b.mov");
        link.symlinkTarget = "/Volumes/Media/Shoot/Day 1/b.mov";
        library.symbolicLinkFiles = QList<FCPMediaFile>{link};
        m_rig->libraries().saveLibraryData("/Volumes/Media/A.fcpbundle", library);

        GlobalFileUsageManager &usage = m_rig->usage();
        LogCapture log;
        QSignalSpy loading(&usage, &GlobalFileUsageManager::isLoadingChanged);
        QCoro::waitFor(usage.initialize());
        QCOMPARE(usage.usedFilePaths(), (QSet<QString>{kUsed, "/Volumes/Media/Shoot/Day 1/b.mov"}));
        QVERIFY(usage.isInitialized());
        QVERIFY(!usage.isInitializing());
        QCOMPARE(loading.size(), 2);
        QCOMPARE(usage.progress(), 1.0);
        QCOMPARE(log.linesContaining("병합 완료: 기존 0 + 신규 2 = 총 2 (순증 2)").size(), 1);
        QCOMPARE(log.linesContaining("🟢 [completeInitialization] 완료: 2개 경로").size(), 1);
        m_rig->settle();
        QVERIFY(usage.isUsageKnown());
        QCOMPARE(usage.cachedFolderStatus().value("/Volumes/Media/Shoot/Day 1"), true);
        m_rig->snapshots().waitForPendingWrites();
        QCOMPARE(m_rig->snapshots().memoryStorage()->usedFilePaths, usage.usedFilePaths());

        // Once built, the guarded form returns at once.
        log.clear();
        QCoro::waitFor(usage.initialize());
        QVERIFY(log.lines().isEmpty());
    }

    // The rebuild reads every library, also when the library store has not
    // been read yet (its preload still running when the folders' restore
    // ends): the records not read yet are unknown, not "no library".
    void theRebuildWaitsForTheLibraryStore_data()
    {
        QTest::addColumn<bool>("savedThisRun"); // a record saved before the file was read
        QTest::newRow("only the file's records") << false;
        QTest::newRow("the file's and one saved before the read") << true;
    }
    void theRebuildWaitsForTheLibraryStore()
    {
        QFETCH(bool, savedThisRun);
        StoredLibraryData library;
        library.info.id = QUuid::createUuid();
        library.info.name = QStringLiteral("A");
        library.info.url = QStringLiteral("/Volumes/Media/A.fcpbundle");
        library.libraryModificationDate = m_rig->clock.now();
        library.storedAt = m_rig->clock.now();
        library.originalFiles = QList<FCPMediaFile>{libraryFile(kUsed)};
        QCoro::waitFor(m_rig->libraries().loadAsync());
        m_rig->libraries().saveLibraryData("/Volumes/Media/A.fcpbundle", library);
        QCoro::waitFor(m_rig->libraries().flushPendingPersist());
        QVERIFY(QFile::exists(m_rig->storageFile(FCPLibraryStorageManager::kStorageFileName)));
        m_rig->restart();
        QVERIFY(!m_rig->libraries().hasLoadedFromDisk());
        const QString other = QStringLiteral("/Volumes/Media/Shoot/Day 1/b.mov");
        if (savedThisRun) {
            StoredLibraryData second;
            second.originalFiles = QList<FCPMediaFile>{libraryFile(other)};
            m_rig->libraries().saveLibraryData("/Volumes/Media/B.fcpbundle", second);
        }

        GlobalFileUsageManager &usage = m_rig->usage();
        QCoro::waitFor(usage.initialize());
        QSet<QString> expected{kUsed};
        if (savedThisRun)
            expected.insert(other);
        QCOMPARE(usage.usedFilePaths(), expected);
        m_rig->settle();
        QVERIFY(usage.isUsageKnown());
        QCOMPARE(usage.fileUsage(kUsed), std::optional<bool>(true));
    }

    void theStructureRestoreWaitsForCountedFolders()
    {
        GlobalFileUsageManager &usage = m_rig->usage();
        m_rig->registry.list.clear();
        LogCapture log;
        QCoro::waitFor(usage.handleStructureRestoreCompleted());
        QVERIFY(log.lines().isEmpty());

        // A valid snapshot ends it without the full initialisation.
        m_rig->registry.list = registeredShoot();
        m_rig->folderAnalyses().saveAnalysis("/Volumes/Media/Shoot/Day 1", m_rig->clock.now(), usageResult({kUsed}));
        usage.restoreFromAnalysisCache();
        m_rig->settle();
        m_rig->restart();
        QCoro::waitFor(m_rig->usage().handleStructureRestoreCompleted());
        QCOMPARE(log.linesContaining("loadCacheAsync valid → completeInitialization 스킵").size(), 1);
        QCOMPARE(log.linesContaining("[completeInitialization]").size(), 0);
    }

private:
    static void rewriteSnapshot(UsageRig &rig, qint64 version, bool keepPaths)
    {
        StoredGlobalFileUsage snapshot = *rig.snapshots().memoryStorage();
        snapshot.version = version;
        if (!keepPaths)
            snapshot.usedFilePaths.clear();
        rig.snapshots().save(snapshot);
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UsageRig> m_rig;
};

QTEST_GUILESS_MAIN(UsageRestoreTest)
#include "tst_usagerestore.moc"

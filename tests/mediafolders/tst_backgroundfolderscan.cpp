#include "ScannerTesting.h"

#include "core/VolumePaths.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/MediaFoldersFirstPaintGateView.h"
#include "mediafolders/BackgroundFolderScan.h"
#include "mediafolders/ScanProgressGates.h"
#include "support/LogCapture.h"

using namespace rc;
using namespace rc::test;

class TestBackgroundFolderScan : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<ScannerTestRun>(); }
    void cleanup() { m_run.reset(); }

    void aRegisteredFolderIsScannedCommittedSavedAndAnalysed_data();
    void aRegisteredFolderIsScannedCommittedSavedAndAnalysed();
    void usedFilesAreFlaggedAndLocationsRecorded();
    void aLargeFolderIsStoredAsTheSaveAfterItsWalkStoresIt();
    void aScanEndingBeforeItsSaveLeavesNoPieces();
    void theWarmUpGivesWayToEachPagesFirstPaint_data();
    void theWarmUpGivesWayToEachPagesFirstPaint();
    void aScanPastItsTimeLimitIsNotAnalysed_data();
    void aScanPastItsTimeLimitIsNotAnalysed();
    void progressPlansNeverGoBack();
    void scanReportsKeepTheEstimateAhead_data();
    void scanReportsKeepTheEstimateAhead();
    void dispatchGateLetsReportsThrough();
    void phaseThrottleNeverReportsBackwards();

private:
    ScannerTestRun &run() { return *m_run; }
    std::unique_ptr<ScannerTestRun> m_run;
};

void TestBackgroundFolderScan::aRegisteredFolderIsScannedCommittedSavedAndAnalysed_data()
{
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<double>("endProgress");
    QTest::newRow("local volume") << true << 0.20;
    QTest::newRow("network volume") << false << 0.76;
}

void TestBackgroundFolderScan::aRegisteredFolderIsScannedCommittedSavedAndAnalysed()
{
    QFETCH(bool, isLocal);
    QFETCH(double, endProgress);
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), isLocal);
    LogCapture log;
    const QString root = run().env.makeFolder(
        QStringLiteral("Shoot"), {QStringLiteral("a.mov"), QStringLiteral("Day 1/b.mov"), QStringLiteral("Day 1/c.wav"),
                                  QStringLiteral("Day 1/c.xml"), QStringLiteral("Day 2/d.jpg")});
    const MediaFolder added = run().add(root);
    QTRY_VERIFY(run().rig.analysis.launched.contains(added.id));
    run().rig.settle();
    const MediaFolder folder = *run().registry().folderAtPath(root);
    QCOMPARE(folder.cachedTotalFileCount, 4);
    QCOMPARE(folder.scannedFileCount, 4);
    QCOMPARE(folder.estimatedFileCount, 4);
    QVERIFY(folder.isScanComplete);
    QCOMPARE(folder.loadState, FolderLoadState::usable);
    QCOMPARE(folder.loadingProgress, endProgress);
    QCOMPARE(folder.subfolders.size(), 2);
    QCOMPARE(folder.isLocalVolume, isLocal);
    QCOMPARE(log.linesContaining(QStringLiteral("✅ [Phase 2] 폴더 스캔 완료: 4개 파일")).size(), 1);
    QCOMPARE(log.linesContaining(QStringLiteral("🔄 [Phase 2] 백그라운드 스캔 시작: Shoot")).size(), 1);
    // The structure file holds the tree.
    QTRY_VERIFY(run().rig.stores().structures.loadStructure(added.id).has_value());
    const CachedMediaFolderStructure stored = *run().rig.stores().structures.loadStructure(added.id);
    QCOMPARE(stored.subfolders.size(), 2);
    QCOMPARE(stored.files.size(), 1);
    QCOMPARE(run().queue().volumeScanSemaphore(QStringLiteral("Media"), isLocal)->availablePermits(), isLocal ? 1 : 3);
    QCOMPARE(run().queue().nasScanIOSemaphore().availablePermits(), 12);
}

void TestBackgroundFolderScan::usedFilesAreFlaggedAndLocationsRecorded()
{
    const QString root = run().env.makeFolder(QStringLiteral("Used"), {QStringLiteral("a.mov"), QStringLiteral("b.mov")});
    run().rig.usage.usage.usedFilePaths.insert(root + QStringLiteral("/a.mov"));
    const MediaFolder added = run().add(root);
    QTRY_VERIFY(run().rig.analysis.launched.contains(added.id));
    // The warm-up stores its keys (on a worker) before the tree is committed
    // and the analysis launched.
    for (const char *name : {"a.mov", "b.mov"}) {
        const QString path = root + u'/' + QLatin1StringView(name);
        QCOMPARE(PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); }),
                 std::optional<QString>(QStringLiteral("Media:Used/") + QLatin1StringView(name)));
    }
    QTRY_COMPARE(run().rig.usage.recordedLocations.size(), 2);
    const MediaFolder folder = *run().registry().folderAtPath(root);
    QVERIFY(folder.files.at(0).isUsed);
    QVERIFY(!folder.files.at(1).isUsed);
    const FileUsageHooks::ScannedLocation &location = run().rig.usage.recordedLocations.at(0);
    QCOMPARE(location.location.volumeName, QStringLiteral("Media"));
    QCOMPARE(location.location.volumeUUID, QStringLiteral("Media"));
    QCOMPARE(location.location.absolutePath, root + QStringLiteral("/a.mov"));
    QVERIFY(location.location.isAvailable);
    QCOMPARE(location.sizeBytes, 16);
}

namespace {

// A local folder too large for one structure file: folders whose names
// sort side by side ("Event", "Event 2", "event") and thirty more.
QStringList makeLargeFolder(const QString &root)
{
    QStringList folders{QStringLiteral("Event"), QStringLiteral("Event 2"), QStringLiteral("event"),
                        QStringLiteral("Events")};
    for (int i = 0; i < 30; ++i)
        folders.append(QStringLiteral("Day %1").arg(i, 2, 10, QLatin1Char('0')));
    for (const QString &folder : folders) {
        const int files = folder.startsWith(u'D') ? 400 : 2500;
        QDir().mkpath(root + u'/' + folder);
        for (int i = 0; i < files; ++i)
            QFile(root + u'/' + folder + QStringLiteral("/C%1.mov").arg(i, 4, 10, QLatin1Char('0')))
                .open(QIODevice::WriteOnly);
    }
    return folders;
}

} // namespace

// A scan stopped after its walk, with its tree committed but not saved:
// the pieces written ahead of its save come, and go; no record came.
void TestBackgroundFolderScan::aScanEndingBeforeItsSaveLeavesNoPieces()
{
    const QString root = run().env.makeFolder(QStringLiteral("Large"));
    makeLargeFolder(root);
    // The second look at the usage comes after the walk: the folder is
    // paused there, and stays at the check after its commit.
    int looks = 0;
    run().rig.usage.onSnapshot = [&] {
        if (++looks == 2)
            run().registry().addPauseReason(run().registry().folderAtPath(root)->id, QStringLiteral("test"));
    };
    const MediaFolder added = run().add(root);
    MediaFolderStructureStorageManager &structures = run().rig.stores().structures;
    const QString recordPath = structures.structureFilePath(added.id);
    const QString pieces = structurefiles::piecesDirectory(recordPath);
    QTRY_VERIFY(run().registry().folderAtPath(root)->isScanComplete);
    // Written ahead on threads of their own, which the commit does not wait
    // for: on a busy machine the last of them land after it.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(pieces).entryList(QDir::Files).isEmpty(), 60000);
    structures.waitForPendingWrites();
    QVERIFY(!QFileInfo::exists(recordPath));

    run().queue().cancelFolderScanTask(added.id);
    QTRY_VERIFY(run().ended.contains(added.id));
    run().rig.settle();
    structures.waitForPendingWrites();
    QVERIFY(!QFileInfo::exists(pieces));
    QVERIFY(!QFileInfo::exists(recordPath));
    QVERIFY(!run().rig.analysis.launched.contains(added.id));
}

// A local folder too large for one structure file: its pieces are written
// while it is walked, and what is stored is what the save after the walk
// stores, used files flagged, folders whose names sort side by side
// ("Event", "Event 2", "event") in their places.
void TestBackgroundFolderScan::aLargeFolderIsStoredAsTheSaveAfterItsWalkStoresIt()
{
    const QString root = run().env.makeFolder(QStringLiteral("Large"));
    const QStringList folders = makeLargeFolder(root);
    const QString used = root + QStringLiteral("/Event 2/C0100.mov");
    run().rig.usage.usage.usedFilePaths.insert(used);
    const MediaFolder added = run().add(root);
    QTRY_VERIFY(run().rig.analysis.launched.contains(added.id));
    run().rig.settle();
    MediaFolderStructureStorageManager &structures = run().rig.stores().structures;
    structures.waitForPendingWrites();

    const CachedMediaFolderStructure saved = structures.memoryStorage().value(added.id);
    QCOMPARE(saved.subfolders.size(), folders.size());
    const QString recordPath = structures.structureFilePath(added.id);
    QVERIFY(QFileInfo::exists(structurefiles::piecesDirectory(recordPath)));
    QVERIFY(storedFiles(recordPath) == filesSavedAfterTheWalk(saved));
    MediaFolderStructureStorageManager restarted;
    const std::optional<CachedMediaFolderStructure> read = restarted.loadStructure(added.id);
    QVERIFY(read);
    QVERIFY(*json::sharedJSONEncoder().encode(*read) == *json::sharedJSONEncoder().encode(saved));
    qsizetype flagged = 0;
    for (const CachedMediaSubfolder &sub : read->subfolders)
        for (const CachedMediaFile &file : sub.files)
            flagged += file.isUsed ? (file.filePath == used ? 1 : 100) : 0;
    QCOMPARE(flagged, 1);
}

namespace {

// One page's gate, open until a set time, counting the looks at it; the
// others stay closed.
struct OpenGate final : ManagementFirstPaintGateView, LibrariesFirstPaintGateView, MediaFoldersFirstPaintGateView {
    qint64 until = 0;
    mutable int looks = 0;
    qint64 look() const
    {
        ++looks;
        return until;
    }
    qint64 librariesActiveUntilMs() const override { return look(); }
    qint64 mediaFoldersActiveUntilMs() const override { return look(); }
    qint64 managementActiveUntilMs() const override { return look(); }
};

} // namespace

void TestBackgroundFolderScan::theWarmUpGivesWayToEachPagesFirstPaint_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("page 1") << 1;
    QTest::newRow("page 2") << 2;
    QTest::newRow("page 3") << 3;
}

void TestBackgroundFolderScan::theWarmUpGivesWayToEachPagesFirstPaint()
{
    QFETCH(int, page);
    OpenGate gate;
    gate.until = run().clock.monotonicMs() + 60000; // open far longer than the scan waits
    const auto install = [page](OpenGate *view) {
        if (page == 1)
            installLibrariesFirstPaintGateView(view);
        else if (page == 2)
            installMediaFoldersFirstPaintGateView(view);
        else
            installManagementFirstPaintGateView(view);
    };
    install(&gate);
    struct Uninstall {
        std::function<void()> undo;
        ~Uninstall() { undo(); }
    } uninstall{[install] { install(nullptr); }};

    const QString root = run().env.makeFolder(QStringLiteral("Gated"), {QStringLiteral("a.mov")});
    run().rig.usage.usage.usedFilePaths.insert(root + QStringLiteral("/a.mov"));
    const MediaFolder added = run().add(root);
    QTRY_VERIFY(gate.looks > 0); // the warm-up waits at the open gate
    QVERIFY(!run().rig.analysis.launched.contains(added.id));
    QVERIFY(!run().registry().folderAtPath(root)->isScanComplete);
    run().clock.advance(std::chrono::milliseconds(999));
    QVERIFY(!run().registry().folderAtPath(root)->isScanComplete);
    run().clock.advance(std::chrono::milliseconds(1)); // a second at most per page
    QTRY_VERIFY(run().rig.analysis.launched.contains(added.id));
}

void TestBackgroundFolderScan::aScanPastItsTimeLimitIsNotAnalysed_data()
{
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<int>("limitSeconds");
    QTest::addColumn<QString>("label");
    QTest::newRow("local: 10 minutes") << true << 600 << QStringLiteral("로컬 10분");
    QTest::newRow("network: 30 minutes") << false << 1800 << QStringLiteral("NAS 30분");
}

void TestBackgroundFolderScan::aScanPastItsTimeLimitIsNotAnalysed()
{
    QFETCH(bool, isLocal);
    QFETCH(int, limitSeconds);
    QFETCH(QString, label);
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), isLocal);
    LogCapture log;
    const QString root = run().env.makeFolder(QStringLiteral("Slow"), {QStringLiteral("a.mov")});
    // Paused before the scan reads anything, so that only the clock moves it.
    const QUuid id = QUuid::createUuid();
    run().registry().addPauseReason(id, QStringLiteral("test"));
    auto registered = QCoro::waitFor(run().registry().registerFolder(id, root, false));
    QVERIFY(registered.has_value());
    QTRY_VERIFY(!log.linesContaining(QStringLiteral("⏸️ [checkPauseOrCancel]")).isEmpty());
    run().clock.advance(std::chrono::seconds(limitSeconds - 1));
    drainEvents();
    QVERIFY(log.linesContaining(QStringLiteral("⏰ [Phase 2]")).isEmpty());
    run().clock.advance(std::chrono::seconds(1));
    QTRY_VERIFY(run().ended.contains(id));
    QCOMPARE(log.linesContaining(QStringLiteral("⏰ [Phase 2] 스캔 타임아웃: Slow (") + label + u')').size(), 1);
    const MediaFolder folder = *run().registry().folderAtPath(root);
    QCOMPARE(folder.scanCompletionReason, std::optional<ScanCompletionReason>(ScanCompletionReason::timedOut));
    QCOMPARE(folder.loadState, FolderLoadState::degraded);
    QVERIFY(!folder.isScanComplete);
    QVERIFY(run().rig.analysis.launched.isEmpty()); // no analysis of an old or empty tree
    QCOMPARE(run().queue().scanGate().activeCount(), 0);
}

void TestBackgroundFolderScan::progressPlansNeverGoBack()
{
    for (bool isLocal : {true, false}) {
        const auto &plan = BackgroundFolderScan::folderProgressPlan(isLocal);
        for (size_t i = 1; i < plan.size(); ++i)
            QVERIFY2(plan[i] > plan[i - 1], qPrintable(QStringLiteral("step %1").arg(i)));
    }
    QCOMPARE(BackgroundFolderScan::folderProgressPlan(true)[2], 0.20);
    QCOMPARE(BackgroundFolderScan::folderProgressPlan(false)[2], 0.76);
}

void TestBackgroundFolderScan::scanReportsKeepTheEstimateAhead_data()
{
    QTest::addColumn<qint64>("estimate");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("newEstimate");
    QTest::addColumn<qint64>("delta");
    QTest::newRow("count reaches the estimate") << qint64(5000) << qint64(5000) << qint64(6000) << qint64(120);
    QTest::newRow("count far below") << qint64(5000) << qint64(600) << qint64(5000) << qint64(100);
    QTest::newRow("first report of nothing") << qint64(0) << qint64(0) << qint64(1000) << qint64(20);
    QTest::newRow("large: capped") << qint64(30000) << qint64(100) << qint64(30000) << qint64(500);
}

void TestBackgroundFolderScan::scanReportsKeepTheEstimateAhead()
{
    QFETCH(qint64, estimate);
    QFETCH(qint64, count);
    QFETCH(qint64, newEstimate);
    QFETCH(qint64, delta);
    MediaFolder folder;
    folder.estimatedFileCount = estimate;
    BackgroundFolderScan::applyScanReport(folder, count, 0.18);
    QCOMPARE(folder.estimatedFileCount, newEstimate);
    QCOMPARE(BackgroundFolderScan::minCountDeltaForEstimate(folder.estimatedFileCount), delta);
    QVERIFY(folder.loadingProgress < 0.18);
    QCOMPARE(BackgroundFolderScan::minCountDeltaForEstimate(549), 10);
    QCOMPARE(BackgroundFolderScan::minCountDeltaForEstimate(550), 11);
    QCOMPARE(BackgroundFolderScan::minCountDeltaForEstimate(25000), 500);
}

void TestBackgroundFolderScan::dispatchGateLetsReportsThrough()
{
    FakeClock clock;
    ProgressDispatchGate gate(clock);
    QVERIFY(gate.shouldDispatch(0)); // the first always
    for (qint64 count = 1; count < 100; ++count)
        QVERIFY(!gate.shouldDispatch(count));
    QVERIFY(gate.shouldDispatch(100));
    QVERIFY(!gate.shouldDispatch(150));
    clock.advance(std::chrono::milliseconds(299));
    QVERIFY(!gate.shouldDispatch(150));
    clock.advance(std::chrono::milliseconds(1));
    QVERIFY(gate.shouldDispatch(50)); // after 0.3 s, also a lower count
}

void TestBackgroundFolderScan::phaseThrottleNeverReportsBackwards()
{
    FakeClock clock;
    PhaseProgressThrottle throttle(clock);
    QVERIFY(throttle.shouldReport(0.5));
    clock.advance(std::chrono::seconds(5));
    QVERIFY(!throttle.shouldReport(0.4));
    QVERIFY(throttle.shouldReport(0.6));
    QVERIFY(!throttle.shouldReport(0.7)); // within 0.3 s
    QVERIFY(throttle.shouldReport(1.0));
}

QTEST_GUILESS_MAIN(TestBackgroundFolderScan)
#include "tst_backgroundfolderscan.moc"

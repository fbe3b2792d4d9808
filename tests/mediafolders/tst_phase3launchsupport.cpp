#include "RegistryTesting.h"

#include "mediafolders/Phase3LaunchSupport.h"
#include "support/FakeMemoryInfo.h"
#include "support/LogCapture.h"

using namespace rc;
using namespace rc::test;

class TestPhase3LaunchSupport : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    void optionsFollowSizeAndVolume_data();
    void optionsFollowSizeAndVolume();
    void aSkippedFolderEndsDegradedAtItsScanEnd_data();
    void aSkippedFolderEndsDegradedAtItsScanEnd();
    void protectedFoldersWaitForTheGate_data();
    void protectedFoldersWaitForTheGate();
    void theWatchdogTellsStallsFromLongRuns_data();
    void theWatchdogTellsStallsFromLongRuns();
    void aNewerTaskKeepsItsEntry();

private:
    MediaFolder registered(qint64 files)
    {
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.resolvedURL = QStringLiteral("/Volumes/Media/Shoot");
        folder.cachedTotalFileCount = files;
        m_run->registry().appendFolder(folder);
        return folder;
    }
    std::unique_ptr<RegistryTestRun> m_run;
};

void TestPhase3LaunchSupport::optionsFollowSizeAndVolume_data()
{
    QTest::addColumn<qint64>("files");
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<bool>("fastPath");
    QTest::addColumn<bool>("protection");
    QTest::newRow("local, 5000") << qint64(5000) << true << true << false;
    QTest::newRow("local, 5001") << qint64(5001) << true << false << false;
    QTest::newRow("network, 5000") << qint64(5000) << false << false << false;
    QTest::newRow("local, 29999") << qint64(29999) << true << false << false;
    QTest::newRow("local, 30000") << qint64(30000) << true << false << true;
    QTest::newRow("network, 30000") << qint64(30000) << false << false << true;
    QTest::newRow("not registered") << qint64(-1) << true << false << true;
}

void TestPhase3LaunchSupport::optionsFollowSizeAndVolume()
{
    QFETCH(qint64, files);
    QFETCH(bool, isLocal);
    QFETCH(bool, fastPath);
    QFETCH(bool, protection);
    const QUuid id = files >= 0 ? registered(files).id : QUuid::createUuid();
    const Phase3Options options = phase3Options(m_run->registry().folderList(), id, isLocal);
    QCOMPARE(options.smallLocalFastPath, fastPath);
    QCOMPARE(options.largeFolderProtection, protection);
    QCOMPARE(options.isLocalVolume, files >= 0 && isLocal);
}

void TestPhase3LaunchSupport::aSkippedFolderEndsDegradedAtItsScanEnd_data()
{
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::newRow("local, behind") << true << 0.1 << 0.20;
    QTest::newRow("network, behind") << false << 0.5 << 0.76;
    QTest::newRow("already further") << true << 0.5 << 0.5;
}

void TestPhase3LaunchSupport::aSkippedFolderEndsDegradedAtItsScanEnd()
{
    QFETCH(bool, isLocal);
    QFETCH(double, before);
    QFETCH(double, after);
    const MediaFolder folder = registered(kSubfolderAnalysisSkipFiles);
    m_run->registry().updateFolder(folder.id, [before](MediaFolder &f) { f.loadingProgress = before; });
    m_run->rig.stores().tasks.setAnalyzing(true, AnalysisOwner::page2);
    markSubfolderAnalysisSkipped(m_run->registry(), folder.id, isLocal);
    const MediaFolder &now = m_run->registry().folderList().at(0);
    QCOMPARE(now.loadState, FolderLoadState::degraded);
    QCOMPARE(now.loadingProgress, after);
    QVERIFY(!m_run->rig.stores().tasks.ownerState(AnalysisOwner::page2)->isAnalyzing);
}

void TestPhase3LaunchSupport::protectedFoldersWaitForTheGate_data()
{
    QTest::addColumn<qint64>("files");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("logged");
    QTest::newRow("small folder: no wait") << qint64(100) << 0 << false;
    QTest::newRow("protected, half a second") << qint64(30000) << 500 << false;
    QTest::newRow("protected, a second") << qint64(30000) << 1000 << true;
}

void TestPhase3LaunchSupport::protectedFoldersWaitForTheGate()
{
    QFETCH(qint64, files);
    QFETCH(int, waitMs);
    QFETCH(bool, logged);
    FakeMemoryInfo memory;
    platform::setMemoryInfoForTesting(&memory);
    MemoryAwareGate gate(60, 1, 0.15, m_run->clock);
    const MediaFolder folder = registered(files);
    const Phase3Options options = phase3Options(m_run->registry().folderList(), folder.id, false);
    if (waitMs > 0)
        memory.setAvailableMemoryBytes(0);
    LogCapture log;
    int batches = 0;
    bool done = false;
    [](QPointer<MediaFoldersManager> registry, Phase3Options options, MemoryAwareGate &gate, Clock &clock, int &batches,
       bool &done) -> QCoro::Task<> {
        co_await runPhase3AfterGate(registry, options, QStringLiteral("/Volumes/Media/Shoot"), gate, clock,
                                    [&batches]() -> QCoro::Task<> {
                                        ++batches;
                                        co_return;
                                    });
        done = true;
    }(&m_run->registry(), options, gate, m_run->clock, batches, done);
    for (int passed = 0; passed < waitMs; passed += 500) {
        if (passed + 500 >= waitMs)
            memory.setAvailableMemoryBytes(8 * FakeMemoryInfo::GiB);
        m_run->clock.advance(std::chrono::milliseconds(500));
        drainEvents();
    }
    QTRY_VERIFY(done);
    QCOMPARE(batches, 1);
    QCOMPARE(gate.activeCount(), 0);
    const QStringList lines = log.linesContaining(QStringLiteral("⏳ [Phase 3] 메모리 게이트 대기: "));
    QCOMPARE(lines.size(), logged ? 1 : 0);
    if (logged)
        QVERIFY(lines.at(0).contains(QStringLiteral("1.00초 (Shoot)")));
    platform::setMemoryInfoForTesting(nullptr);
}

void TestPhase3LaunchSupport::theWatchdogTellsStallsFromLongRuns_data()
{
    QTest::addColumn<double>("risePerPoll");
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<int>("firesAtSeconds");
    QTest::newRow("local, creeping") << 0.004 << true << true << 330;
    QTest::newRow("local, moving") << 0.006 << true << false << 3600;
    QTest::newRow("network, creeping") << 0.004 << false << true << 930;
}

void TestPhase3LaunchSupport::theWatchdogTellsStallsFromLongRuns()
{
    QFETCH(double, risePerPoll);
    QFETCH(bool, isLocal);
    QFETCH(bool, stall);
    QFETCH(int, firesAtSeconds);
    const MediaFolder folder = registered(100);
    std::optional<bool> fired;
    int firedAt = 0;
    int elapsed = 0;
    phase3StallWatchdog(m_run->clock, &m_run->registry(), folder.id, Phase3WatchdogLimits::forVolume(isLocal),
                        [] { return true; }, [&](bool wasStall) {
                            fired = wasStall;
                            firedAt = elapsed;
                        });
    while (!fired && elapsed < 4000) {
        m_run->registry().updateFolder(folder.id, [risePerPoll](MediaFolder &f) { f.loadingProgress += risePerPoll; });
        elapsed += 30;
        m_run->clock.advance(std::chrono::seconds(30));
        drainEvents();
    }
    QCOMPARE(fired, std::optional<bool>(stall));
    QCOMPARE(firedAt, firesAtSeconds);
}

void TestPhase3LaunchSupport::aNewerTaskKeepsItsEntry()
{
    const MediaFolder folder = registered(100);
    SubfolderAnalysisTasks tasks(m_run->registry());
    CancellationToken older;
    CancellationToken newer;
    tasks.registerTask(folder.id, older);
    QCOMPARE(m_run->registry().folderList().at(0).loadState, FolderLoadState::enriching);
    tasks.registerTask(folder.id, newer);
    tasks.clearWhenDone(folder.id, older);
    QVERIFY(tasks.contains(folder.id));
    tasks.clearWhenDone(folder.id, newer);
    QVERIFY(!tasks.contains(folder.id));
    tasks.registerTask(folder.id, older);
    tasks.cancel(folder.id);
    QVERIFY(older.isCancelled() && tasks.isEmpty());
}

QTEST_GUILESS_MAIN(TestPhase3LaunchSupport)
#include "tst_phase3launchsupport.moc"

#include "ScannerTesting.h"

#include "support/LogCapture.h"

using namespace rc;
using namespace rc::test;

namespace {

enum class Exit { completed, timedOut, stopped, cancelledWhileScanning, cancelledWaitingForVolume,
                  removedWaitingForVolume, gateRefused };

} // namespace

class TestFolderScanQueue : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<ScannerTestRun>(); }
    void cleanup() { m_run.reset(); }

    void atMostThreeFoldersHoldASlot();
    void aQueuedFolderThatWasRemovedIsDropped();
    void permitsAreGivenBackOnEveryExit_data();
    void permitsAreGivenBackOnEveryExit();
    void foldersOfOneVolumeWaitForEachOther_data();
    void foldersOfOneVolumeWaitForEachOther();
    void aSlowNetworkHostGetsItsOwnSemaphore();
    void aSecondStartCancelsTheFirstAdmission();
    void aPausedScanWaitsUntilResumedOrCancelled();

private:
    ScannerTestRun &run() { return *m_run; }
    MediaFolder add(const QString &name) { return run().add(run().env.makeFolder(name)); }
    std::unique_ptr<ScannerTestRun> m_run;
};

void TestFolderScanQueue::atMostThreeFoldersHoldASlot()
{
    run().holdScans();
    // On a network volume with no host: three may scan at once on it.
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), false);
    const MediaFolder a = add(QStringLiteral("A"));
    const MediaFolder b = add(QStringLiteral("B"));
    const MediaFolder c = add(QStringLiteral("C"));
    const MediaFolder d = add(QStringLiteral("D"));
    QTRY_COMPARE(run().held.started.size(), 3);
    QCOMPARE(run().queue().globalActiveScans(), (QSet<QUuid>{a.id, b.id, c.id}));
    QCOMPARE(run().queue().pendingScanQueue().size(), 1);
    QCOMPARE(run().queue().pendingScanQueue().at(0).first, d.id);

    // Enqueued again: one entry, at the end, with the new path.
    const MediaFolder e = add(QStringLiteral("E"));
    run().queue().enqueueFolderScan(d.id, QStringLiteral("/elsewhere/D"));
    QCOMPARE(run().queue().pendingScanQueue().size(), 2);
    QCOMPARE(run().queue().pendingScanQueue().at(0).first, e.id);
    QCOMPARE(run().queue().pendingScanQueue().at(1), (std::pair<QUuid, QString>{d.id, QStringLiteral("/elsewhere/D")}));

    run().held.letOneThrough(); // the fourth starts once one ends
    QTRY_COMPARE(run().held.started.size(), 4);
    QCOMPARE(run().held.started.at(3).folderId, e.id);
    QCOMPARE(run().queue().globalActiveScans().size(), 3);
}

void TestFolderScanQueue::aQueuedFolderThatWasRemovedIsDropped()
{
    run().holdScans();
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), false);
    for (const char *name : {"A", "B", "C"})
        add(QString::fromLatin1(name));
    const MediaFolder gone = add(QStringLiteral("Gone"));
    const MediaFolder next = add(QStringLiteral("Next"));
    QTRY_COMPARE(run().held.started.size(), 3);
    run().registry().removeFoldersWithId(gone.id); // out of the list, still queued
    run().held.letOneThrough();
    QTRY_COMPARE(run().held.started.size(), 4);
    QCOMPARE(run().held.started.at(3).folderId, next.id);
    QVERIFY(run().queue().pendingScanQueue().isEmpty());
}

void TestFolderScanQueue::permitsAreGivenBackOnEveryExit_data()
{
    QTest::addColumn<int>("exit");
    QTest::addColumn<bool>("analysed");
    QTest::newRow("the scan completed") << int(Exit::completed) << true;
    QTest::newRow("the scan timed out") << int(Exit::timedOut) << false;
    QTest::newRow("the scan stopped at a checkpoint") << int(Exit::stopped) << false;
    QTest::newRow("cancelled while scanning") << int(Exit::cancelledWhileScanning) << false;
    QTest::newRow("cancelled waiting for the volume") << int(Exit::cancelledWaitingForVolume) << false;
    QTest::newRow("removed while waiting for the volume") << int(Exit::removedWaitingForVolume) << false;
    QTest::newRow("the memory gate refused") << int(Exit::gateRefused) << false;
}

void TestFolderScanQueue::permitsAreGivenBackOnEveryExit()
{
    QFETCH(int, exit);
    QFETCH(bool, analysed);
    run().holdScans();
    FolderScanQueue &queue = run().queue();
    const auto volume = queue.volumeScanSemaphore(QStringLiteral("Media"), true);

    // A first folder on the same local volume holds its one permit where
    // the row needs the subject to wait for it.
    const bool waitsForVolume = exit == int(Exit::cancelledWaitingForVolume) || exit == int(Exit::removedWaitingForVolume);
    std::optional<MediaFolder> first;
    if (waitsForVolume) {
        first = add(QStringLiteral("First"));
        QTRY_COMPARE(run().held.started.size(), 1);
    }
    if (exit == int(Exit::gateRefused))
        run().memory.setAvailableMemoryBytes(0);
    const MediaFolder subject = add(QStringLiteral("Subject"));
    run().held.outcomes.insert(subject.id, exit == int(Exit::timedOut) ? ScanOutcome::timedOut
                                           : exit == int(Exit::stopped) ? ScanOutcome::stopped
                                                                        : ScanOutcome::completed);
    switch (Exit(exit)) {
    case Exit::completed:
    case Exit::timedOut:
    case Exit::stopped:
        QTRY_COMPARE(run().held.started.size(), 1);
        run().held.letOneThrough();
        break;
    case Exit::cancelledWhileScanning:
        QTRY_COMPARE(run().held.started.size(), 1);
        run().registry().removeFolder(subject.id);
        break;
    case Exit::cancelledWaitingForVolume:
        QTRY_COMPARE(volume->waiterCount(), 1);
        run().registry().removeFolder(subject.id);
        QTRY_VERIFY(run().ended.contains(subject.id));
        QCOMPARE(volume->waiterCount(), 0);
        run().held.letOneThrough(); // the first ends too
        break;
    case Exit::removedWaitingForVolume:
        QTRY_COMPARE(volume->waiterCount(), 1);
        run().registry().removeFoldersWithId(subject.id); // gone, but its admission not cancelled
        run().held.letOneThrough(); // the first ends, the subject gets the permit, finds no folder
        break;
    case Exit::gateRefused:
        QTRY_VERIFY(run().clock.pendingSleepers() > 0); // polling the gate
        run().registry().removeFolder(subject.id);
        break;
    }
    QTRY_VERIFY(run().ended.contains(subject.id));
    if (first)
        QTRY_VERIFY(run().ended.contains(first->id));
    drainEvents();

    QCOMPARE(volume->availablePermits(), 1);
    QCOMPARE(volume->waiterCount(), 0);
    QCOMPARE(queue.scanGate().activeCount(), 0);
    QCOMPARE(queue.nasScanIOSemaphore().availablePermits(), 12);
    QVERIFY(queue.globalActiveScans().isEmpty());
    QVERIFY(!queue.hasScanTasks());
    QCOMPARE(run().rig.analysis.launched.contains(subject.id), analysed);
    // Nothing of the subject ran where it never got that far.
    if (exit == int(Exit::gateRefused) || waitsForVolume)
        QCOMPARE(run().held.started.size(), first ? 1 : 0);
}

void TestFolderScanQueue::foldersOfOneVolumeWaitForEachOther_data()
{
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<int>("together");
    QTest::newRow("local volume: one at a time") << true << 1;
    QTest::newRow("network volume: three together") << false << 3;
}

void TestFolderScanQueue::foldersOfOneVolumeWaitForEachOther()
{
    QFETCH(bool, isLocal);
    QFETCH(int, together);
    run().holdScans();
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), isLocal);
    for (const char *name : {"A", "B", "C"})
        add(QString::fromLatin1(name));
    QTRY_COMPARE(run().held.started.size(), together);
    QTRY_COMPARE(run().queue().volumeScanSemaphore(QStringLiteral("Media"), isLocal)->waiterCount(), 3 - together);
    QCOMPARE(run().held.started.at(0).isLocalVolume, isLocal);
    QCOMPARE(run().held.started.at(0).hostKey.has_value(), !isLocal);
    // The folder learnt its volume's kind and key.
    QCOMPARE(run().registry().folderList().at(0).isLocalVolume, isLocal);
    QCOMPARE(run().registry().folderList().at(0).volumeKey, QStringLiteral("Media"));
}

void TestFolderScanQueue::aSlowNetworkHostGetsItsOwnSemaphore()
{
    run().holdScans();
    run().env.volumes().setVolume(run().env.media(), QStringLiteral("Media"), false);
    run().env.volumes().setNetworkHost(run().env.media(), QStringLiteral("nas1"));
    const QString key = QStringLiteral("__nas_host_nas1");
    // Below 50 files/s: throttled.
    run().throughput.recordSample(key, 0, run().clock.now());
    run().throughput.recordSample(key, 10, run().clock.now().addSecs(10));
    QCOMPARE(run().throughput.policy(key), NASHostThroughputRegistry::Policy::throttled);
    add(QStringLiteral("A"));
    add(QStringLiteral("B"));
    QTRY_COMPARE(run().held.started.size(), 1);
    QTRY_COMPARE(run().queue().volumeScanSemaphore(key + QStringLiteral("_throttled"), false)->waiterCount(), 1);
    QCOMPARE(run().held.started.at(0).hostKey, std::optional<QString>(key));
    // A host never heard of keeps the three-permit semaphore.
    QCOMPARE(run().queue().acquireNASScanThrottle(QStringLiteral("Other"), false, QStringLiteral("Other")),
             run().queue().volumeScanSemaphore(QStringLiteral("Other"), false));
    QCOMPARE(run().queue().volumeScanSemaphore(QStringLiteral("Other"), false)->availablePermits(), 3);
}

void TestFolderScanQueue::aSecondStartCancelsTheFirstAdmission()
{
    run().holdScans();
    const MediaFolder a = add(QStringLiteral("A"));
    QTRY_COMPARE(run().held.started.size(), 1);
    const CancellationToken firstScan = run().held.started.at(0).token;
    run().queue().startFolderScan(a.id, *a.resolvedURL);
    QTRY_COMPARE(run().held.started.size(), 2);
    QVERIFY(firstScan.isCancelled());
    // The older admission's end left the newer one its slot.
    QVERIFY(run().queue().globalActiveScans().contains(a.id));
    QVERIFY(run().queue().hasScanTasks());
    run().held.letOneThrough();
    QTRY_VERIFY(run().queue().globalActiveScans().isEmpty());
    QCOMPARE(run().queue().volumeScanSemaphore(QStringLiteral("Media"), true)->availablePermits(), 1);
}

void TestFolderScanQueue::aPausedScanWaitsUntilResumedOrCancelled()
{
    const MediaFolder a = add(QStringLiteral("A"));
    run().registry().addPauseReason(a.id, QStringLiteral("test"));
    LogCapture log;
    CancellationToken token;
    bool stop = true;
    bool done = false;
    [](FolderScanQueue &queue, QUuid id, CancellationToken token, bool &stop, bool &done) -> QCoro::Task<> {
        stop = co_await queue.checkPauseOrCancel(id, token);
        done = true;
    }(run().queue(), a.id, token, stop, done);
    for (int i = 0; i < 3; ++i) {
        run().clock.advance(std::chrono::milliseconds(100));
        drainEvents();
    }
    QVERIFY(!done);
    QVERIFY(log.linesContaining(QStringLiteral("⏸️ [checkPauseOrCancel] 일시 중단 중...")).size() >= 3);
    run().registry().clearPause(a.id);
    run().clock.advance(std::chrono::milliseconds(100));
    QTRY_VERIFY(done);
    QVERIFY(!stop);

    run().registry().addPauseReason(a.id, QStringLiteral("test"));
    done = false;
    [](FolderScanQueue &queue, QUuid id, CancellationToken token, bool &stop, bool &done) -> QCoro::Task<> {
        stop = co_await queue.checkPauseOrCancel(id, token);
        done = true;
    }(run().queue(), a.id, token, stop, done);
    token.cancel();
    QTRY_VERIFY(done);
    QVERIFY(stop);
    QCOMPARE(log.linesContaining(QStringLiteral("❌ [checkPauseOrCancel] 일시 중단 중 Task 취소됨")).size(), 1);
}

QTEST_GUILESS_MAIN(TestFolderScanQueue)
#include "tst_folderscanqueue.moc"

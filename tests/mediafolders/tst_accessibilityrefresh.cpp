#include "ScanTreeTesting.h"
#include "ScannerTesting.h"

#include "mediafolders/AccessibilityRefresh.h"
#include "support/LogCapture.h"

#include <QTemporaryDir>

using namespace rc;
using namespace rc::test;

class TestAccessibilityRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_run = std::make_unique<ScannerTestRun>();
        run().holdScans();
    }
    void cleanup() { m_run.reset(); }

    void rescanDecisions_data();
    void rescanDecisions();
    void anEmptyRegistryIsPublishedOnce();
    void reachableFoldersAreRebuiltOrSkippedByTheirDecision();
    void unreachableFoldersShowTheirStoredTrees();
    void foldersAddedOrRemovedMeanwhileAreRespected();

private:
    ScannerTestRun &run() { return *m_run; }
    AccessibilityRefresh &refresh() { return run().scanner->accessibility(); }
    MediaFolder add(const QString &name, const QStringList &files = {QStringLiteral("a.mov")})
    {
        return run().add(run().env.makeFolder(name, files));
    }
    // As the restore leaves a folder that finished its last scan.
    void markScanned(const QUuid &id, qint64 files = 1)
    {
        run().registry().updateFolder(id, [files](MediaFolder &f) {
            f.isScanComplete = true;
            f.cachedTotalFileCount = files;
            f.loadState = FolderLoadState::registered;
        });
    }
    std::unique_ptr<ScannerTestRun> m_run;
};

void TestAccessibilityRefresh::rescanDecisions_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("storedCount");     // -1: none stored
    QTest::addColumn<int>("modifiedAfterMs"); // the folder's date after the last scan
    QTest::addColumn<bool>("hasLastScan");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("rescan");
    QTest::addColumn<QStringList>("context");
    const QStringList count{"folder", "method", "currentCount", "cachedCount", "result"};
    const QStringList diff{"folder", "method", "diffSeconds", "tolerance", "result"};
    const QStringList reason{"folder", "method", "reason", "result"};
    QTest::newRow("exFAT, same entry count") << "ExFAT" << 3 << 60000 << true << true << false << count;
    QTest::newRow("exFAT, one entry more") << "ExFAT" << 2 << 0 << true << true << true << count;
    QTest::newRow("FAT32, one entry fewer") << "MS-DOS (FAT32)" << 4 << 0 << true << true << true << count;
    QTest::newRow("exFAT, nothing stored") << "ExFAT" << -1 << 0 << true << true << true << count;
    QTest::newRow("exFAT, not listable") << "ExFAT" << 3 << 0 << true << false << true << count;
    QTest::newRow("APFS, 1.0 s after") << "APFS" << 3 << 1000 << true << true << false << diff;
    QTest::newRow("APFS, 1.01 s after") << "APFS" << 3 << 1010 << true << true << true << diff;
    QTest::newRow("APFS, before the scan") << "APFS" << 3 << -5000 << true << true << false << diff;
    QTest::newRow("no last scan date") << "APFS" << 3 << 0 << false << true << true << reason;
    QTest::newRow("no date to read") << "APFS" << 3 << 0 << true << false << true << reason;
}

void TestAccessibilityRefresh::rescanDecisions()
{
    QFETCH(QString, format);
    QFETCH(int, storedCount);
    QFETCH(int, modifiedAfterMs);
    QFETCH(bool, hasLastScan);
    QFETCH(bool, exists);
    QFETCH(bool, rescan);
    QFETCH(QStringList, context);
    run().env.volumes().setFormatDescription(run().env.media(), format);
    QString folder = run().env.makeFolder(QStringLiteral("Card"), {"a.mov", "b.mov", ".hidden"});
    const QDateTime lastScan = QDateTime::fromString(QStringLiteral("2024-02-01T00:00:00Z"), Qt::ISODate);
    setModified(folder, lastScan.addMSecs(modifiedAfterMs));
    if (!exists)
        folder += QStringLiteral("/missing");
    StoredScanFacts stored;
    if (storedCount >= 0)
        stored.rootItemCount = storedCount;
    if (hasLastScan)
        stored.lastScanDate = lastScan;
    const RescanDecision decision = AccessibilityRefresh::evaluateNeedsRescan({7, folder, QUuid::createUuid()}, stored);
    QCOMPARE(decision.index, 7);
    QCOMPARE(decision.needsRescan, rescan);
    QStringList keys = decision.context.keys();
    keys.sort();
    QStringList expected = context;
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(decision.context.value("result"), rescan ? QStringLiteral("rescan") : QStringLiteral("skip"));
    if (QTest::currentDataTag() == QLatin1String("APFS, 1.01 s after")) {
        QCOMPARE(decision.context.value("diffSeconds"), QStringLiteral("1.01"));
        QCOMPARE(decision.context.value("tolerance"), QStringLiteral("1.0"));
    }
    if (QTest::currentDataTag() == QLatin1String("exFAT, nothing stored"))
        QCOMPARE(decision.context.value("cachedCount"), QStringLiteral("-2"));
    if (QTest::currentDataTag() == QLatin1String("exFAT, not listable"))
        QCOMPARE(decision.context.value("currentCount"), QStringLiteral("-1"));
}

void TestAccessibilityRefresh::anEmptyRegistryIsPublishedOnce()
{
    const quint64 revision = run().registry().stateRevision();
    QCoro::waitFor(refresh().refreshAccessibility({}));
    QVERIFY(run().registry().isScanComplete());
    QCOMPARE(run().registry().stateRevision(), revision + 1);
    QVERIFY(run().rig.stores().profiler.events().isEmpty());
    QVERIFY(refresh().lastRefreshCompletionTime().has_value());
}

void TestAccessibilityRefresh::reachableFoldersAreRebuiltOrSkippedByTheirDecision()
{
    const MediaFolder fresh = add(QStringLiteral("Fresh"), {"a.mov", "Day/b.mov"}); // never finished a scan
    const MediaFolder unchanged = add(QStringLiteral("Unchanged"));
    const MediaFolder changed = add(QStringLiteral("Changed"));
    for (const MediaFolder &f : {unchanged, changed}) {
        markScanned(f.id);
        CachedMediaFolderStructure structure;
        structure.folderId = f.id;
        structure.folderPath = *f.resolvedURL;
        structure.lastScanDate = QDateTime::fromString(QStringLiteral("2024-02-01T00:00:00Z"), Qt::ISODate);
        run().rig.stores().structures.save(f.id, structure);
    }
    setModified(*unchanged.resolvedURL, QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00Z"), Qt::ISODate));
    setModified(*changed.resolvedURL, QDateTime::fromString(QStringLiteral("2024-03-01T00:00:00Z"), Qt::ISODate));

    QList<QUuid> progressed;
    QCoro::waitFor(refresh().refreshAccessibility([&](QUuid id, double fraction) -> QCoro::Task<> {
        if (fraction == 1.0)
            progressed.append(id);
        co_return;
    }));
    const MediaFolder rebuilt = *run().registry().folderAtPath(*fresh.resolvedURL);
    QCOMPARE(rebuilt.cachedTotalFileCount, 2);
    QCOMPARE(rebuilt.loadState, FolderLoadState::complete);
    QVERIFY(rebuilt.isFullyLoaded && rebuilt.isScanComplete);
    QVERIFY(run().rig.stores().structures.loadStructure(fresh.id).has_value());
    QCOMPARE(run().registry().folderAtPath(*changed.resolvedURL)->cachedTotalFileCount, 1); // rebuilt from the disk
    QVERIFY(run().registry().folderAtPath(*unchanged.resolvedURL)->files.isEmpty());       // kept as restored
    QCOMPARE(progressed.count(fresh.id), 2);     // when written back, and at the end
    QCOMPARE(progressed.count(unchanged.id), 1); // at the end only

    const QList<ProfileEvent> events = run().rig.stores().profiler.events();
    qsizetype decisions = 0;
    for (const ProfileEvent &event : events) {
        if (event.name == QLatin1String("restore.needsRescan.decision"))
            ++decisions;
        if (event.name == QLatin1String("restore.needsRescan") && event.type == ProfileEvent::EventType::End) {
            QCOMPARE(event.context->value("rescanCount"), QStringLiteral("1"));
            QCOMPARE(event.context->value("skipCount"), QStringLiteral("1"));
        }
    }
    QCOMPARE(decisions, 2);
}

void TestAccessibilityRefresh::unreachableFoldersShowTheirStoredTrees()
{
    const MediaFolder stored = add(QStringLiteral("Stored"));
    const MediaFolder bare = add(QStringLiteral("Bare"));
    CachedMediaFolderStructure structure;
    structure.folderId = stored.id;
    structure.folderPath = *stored.resolvedURL;
    structure.lastScanDate = run().clock.now();
    CachedMediaFile file;
    file.name = QStringLiteral("kept.mov");
    file.filePath = *stored.resolvedURL + QStringLiteral("/kept.mov");
    structure.files.append(file);
    run().rig.stores().structures.save(stored.id, structure);
    QDir(*stored.resolvedURL).removeRecursively();
    QDir(*bare.resolvedURL).removeRecursively();

    QCoro::waitFor(refresh().refreshAccessibility({}));
    const MediaFolder s = *run().registry().folderAtPath(*stored.resolvedURL);
    QVERIFY(s.isOffline);
    QCOMPARE(s.loadState, FolderLoadState::complete);
    QVERIFY(s.isFullyLoaded);
    QCOMPARE(s.files.size(), 1);
    QCOMPARE(s.resolvedURL, std::optional<QString>(*stored.resolvedURL));
    const MediaFolder b = *run().registry().folderAtPath(*bare.resolvedURL);
    QVERIFY(b.isOffline);
    QCOMPARE(b.loadState, FolderLoadState::degraded);
    QVERIFY(b.isFullyLoaded);
}

void TestAccessibilityRefresh::foldersAddedOrRemovedMeanwhileAreRespected()
{
    const MediaFolder kept = add(QStringLiteral("Kept"));
    const MediaFolder removed = add(QStringLiteral("Removed"));
    bool changedMeanwhile = false;
    MediaFolder addedMeanwhile;
    // The progress callback runs while the refresh waits: the list changes there.
    QCoro::waitFor(refresh().refreshAccessibility([&](QUuid, double) -> QCoro::Task<> {
        if (!changedMeanwhile) {
            changedMeanwhile = true;
            run().registry().removeFoldersWithId(removed.id);
            MediaFolder extra;
            extra.id = QUuid::createUuid();
            extra.lastKnownPath = QStringLiteral("/elsewhere/Extra");
            run().registry().appendFolder(extra);
            addedMeanwhile = extra;
        }
        co_return;
    }));
    QVERIFY(changedMeanwhile);
    QList<QUuid> ids;
    for (const MediaFolder &f : run().registry().folderList())
        ids.append(f.id);
    QCOMPARE(ids, (QList<QUuid>{kept.id, addedMeanwhile.id}));
    QCOMPARE(run().registry().folderList().at(0).loadState, FolderLoadState::complete);
}

QTEST_GUILESS_MAIN(TestAccessibilityRefresh)
#include "tst_accessibilityrefresh.moc"

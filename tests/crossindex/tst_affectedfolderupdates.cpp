#include "crossindex/CrossAnalysisService.h"
#include "crossindex/FileDuplicationView.h"
#include "crossindex/GlobalFileUsageView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"

#include "FolderUpdateFixture.h"
#include "storage/FolderAnalysisTesting.h"
#include "support/AsyncWaits.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {
const QString kLib = QStringLiteral("/Volumes/Work/Alpha.fcpbundle");
const QString kOther = QStringLiteral("/Volumes/Work/Beta.fcpbundle");

struct Page1Gate : LibrariesFirstPaintGateView {
    qint64 until = 0;
    qint64 librariesActiveUntilMs() const override { return until; }
};
struct CountingUsage : GlobalFileUsageView {
    int refreshes = 0;
    void refreshFromIndex() override { ++refreshes; }
};
// Asked from the pool while the test looks from the main thread.
struct RecordingTracker : FileDuplicationView {
    mutable QMutex lock;
    mutable QList<QList<FileIdentityEntry>> recorded;
    QList<QList<FileIdentityEntry>> calls() const
    {
        QMutexLocker held(&lock);
        return recorded;
    }
    QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const override
    {
        QMutexLocker held(&lock);
        recorded.append(files);
        return {};
    }
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

class TestAffectedFolderUpdates : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> m_world;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ServiceFixture> m_services;
    FakeRegistry m_registry;
    QString m_root, m_x, m_y;

    void storeAnalysis(const QString &dir, const FolderAnalysisResult &result)
    {
        m_store->saveAnalysis(dir, QDateTime(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC), result);
    }
    FolderAnalysisResult storedAt(const QString &dir) { return m_store->getFromMemory(dir, true)->analysisResult; }

private slots:
    void init()
    {
        m_world = std::make_unique<FolderAnalysisWorld>();
        m_store = m_world->makeStore();
        m_services = std::make_unique<ServiceFixture>(m_world->clock, m_store.get());
        m_root = m_world->media + "/Footage";
        m_x = m_root + "/a/x.mov";
        m_y = m_root + "/y.mov";
        m_registry.registered = {registeredFolder(m_root, {folderFile(m_x), folderFile(m_y)})};
        installMediaFolderRegistryView(&m_registry);
        storeAnalysis(m_root, storedResult(2));
        storeAnalysis(m_root + "/a", storedResult(1));
        m_world->runSave(*m_store);
    }
    void cleanup()
    {
        drainEvents();
        installLibrariesFirstPaintGateView(nullptr);
        installGlobalFileUsageView(nullptr);
        installFileDuplicationView(nullptr);
        m_services.reset();
        m_store.reset();
        m_world.reset();
    }

    void singleUpdateStoresAndAnnounces()
    {
        LogCapture log;
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);
        QVERIFY(!m_store->hasPendingSave());
        const QList<AffectedFolder> folders =
            await(m_services->service->updateAffectedFolders(kLib, libraryRecord({libraryOriginal(m_x)}), std::nullopt));
        QStringList urls;
        for (const AffectedFolder &f : folders)
            urls.append(f.folderURL);
        QCOMPARE(sorted(urls), sorted({m_root, m_root + "/a"}));
        QCOMPARE(matchedPaths(matchOf(storedAt(m_root), kLib)), QStringList{m_x});
        QCOMPARE(storedAt(m_root + "/a").usedFiles, 1);
        QVERIFY(m_store->hasPendingSave());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toString(), kLib);
        QCOMPARE(log.linesContaining(QStringLiteral("📇 [CrossAnalysis] 1개 루트폴더 + 1개 하위폴더 증분 업데이트 (")).size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("ms, persist=2)")).size(), 1);
    }

    void libraryOutsideEveryFolder()
    {
        LogCapture log;
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);
        const auto folders = await(m_services->service->updateAffectedFolders(
            kLib, libraryRecord({libraryOriginal("/Volumes/Else/z.mov")}), std::nullopt));
        QVERIFY(folders.isEmpty());
        QVERIFY(!m_store->hasPendingSave());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("0개 루트폴더 + 0개 하위폴더 증분 업데이트")).size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("persist=0)")).size(), 1);
    }

    void updatesRunInCallOrder()
    {
        // Started together: the second and third must see what the one
        // before stored, or an entry is lost.
        auto first = m_services->service->updateAffectedFolders(kLib, libraryRecord({libraryOriginal(m_x)}), std::nullopt);
        auto second = m_services->service->updateAffectedFolders(kOther, libraryRecord({libraryOriginal(m_y)}), std::nullopt);
        auto third = m_services->service->updateAffectedFolders(kLib, libraryRecord({libraryOriginal(m_y)}),
                                                      libraryRecord({libraryOriginal(m_x)}));
        await(std::move(first));
        await(std::move(second));
        await(std::move(third));
        const FolderAnalysisResult root = storedAt(m_root);
        QCOMPARE(matchedPaths(matchOf(root, kLib)), QStringList{m_y});
        QCOMPARE(matchedPaths(matchOf(root, kOther)), QStringList{m_y});
        QCOMPARE(root.usedFiles, 1);
        QVERIFY(storedAt(m_root + "/a").libraryMatches.isEmpty());
    }

    void batchModeDefersToTheBatch()
    {
        LogCapture log;
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);
        m_services->service->beginAffectedBatch();
        QVERIFY(await(m_services->service->updateAffectedFolders(kLib, libraryRecord({libraryOriginal(m_x)}), std::nullopt))
                    .isEmpty());
        QVERIFY(await(m_services->service->updateAffectedFolders(kOther, libraryRecord({libraryOriginal(m_x)}), std::nullopt))
                    .isEmpty());
        QVERIFY(storedAt(m_root).libraryMatches.isEmpty());
        QCOMPARE(announced.size(), 0);
        QList<AffectedFolderUpdate> recorded = m_services->service->endAffectedBatch();
        QCOMPARE(recorded.size(), 2);

        const QStringList urls = await(m_services->service->updateAffectedFoldersBatch(recorded));
        QCOMPARE(sorted(urls), sorted({m_root, m_root + "/a"}));
        // Both libraries touched both directories: each kept the other's entry.
        QVERIFY(matchOf(storedAt(m_root), kLib) && matchOf(storedAt(m_root), kOther));
        QCOMPARE(storedAt(m_root).usedFiles, 1);
        QCOMPARE(announced.size(), 2);
        QCOMPARE(log.linesContaining(QStringLiteral(
                                         "📇 [CrossAnalysis-Batch] 2개 라이브러리 — 영향 루트 2, 하위 2, unique=2 ("))
                     .size(),
                 1);
        QCOMPARE(log.linesContaining(QStringLiteral("ms, persist=4)")).size(), 1);

        log.clear();
        QVERIFY(await(m_services->service->updateAffectedFoldersBatch({})).isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    // The batch makes every library's keys side by side and skips them all
    // when no folder can be matched; which folders count is the single
    // update's rule (accessible, with files), and each library is still
    // announced, in order.
    void batchSkipsOnlyWhenNoFolderCanMatch_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<bool>("emptyFolderFirst");
        QTest::addColumn<bool>("touched");
        QTest::newRow("an accessible folder with files") << true << true << false << true;
        QTest::newRow("the folder inaccessible") << false << true << false << false;
        QTest::newRow("the folder without files") << true << false << false << false;
        QTest::newRow("an empty folder before one with files") << true << true << true << true;
    }
    void batchSkipsOnlyWhenNoFolderCanMatch()
    {
        QFETCH(bool, accessible);
        QFETCH(bool, withFiles);
        QFETCH(bool, emptyFolderFirst);
        QFETCH(bool, touched);
        m_registry.registered.clear();
        if (emptyFolderFirst)
            m_registry.registered.append(registeredFolder(m_world->media + "/Empty", {}));
        m_registry.registered.append(registeredFolder(
            m_root, withFiles ? QList<MediaFile>{folderFile(m_x), folderFile(m_y)} : QList<MediaFile>{}, accessible));
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);

        const QList<AffectedFolderUpdate> updates{
            {kLib, libraryRecord({libraryOriginal(m_x)}), std::nullopt},
            {kOther, libraryRecord({libraryOriginal(m_y)}), std::nullopt},
            // Sees what the first stored: the library moves from x to y.
            {kLib, libraryRecord({libraryOriginal(m_y)}), libraryRecord({libraryOriginal(m_x)})}};
        const QStringList urls = await(m_services->service->updateAffectedFoldersBatch(updates));

        QCOMPARE(announced.size(), 3);
        QCOMPARE(announced.at(0).first().toString(), kLib);
        QCOMPARE(announced.at(1).first().toString(), kOther);
        QCOMPARE(announced.at(2).first().toString(), kLib);
        const FolderAnalysisResult root = storedAt(m_root);
        if (touched) {
            QCOMPARE(sorted(urls), sorted({m_root, m_root + "/a"}));
            QCOMPARE(matchedPaths(matchOf(root, kLib)), QStringList{m_y});
            QCOMPARE(matchedPaths(matchOf(root, kOther)), QStringList{m_y});
            QCOMPARE(root.usedFiles, 1);
            QVERIFY(storedAt(m_root + "/a").libraryMatches.isEmpty());
        } else {
            QVERIFY(urls.isEmpty());
            QVERIFY(root.libraryMatches.isEmpty());
            QCOMPARE(root.totalFiles, 2);
            QVERIFY(!m_store->hasPendingSave());
        }
    }

    void quickScanHoldsBackTheNotices()
    {
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);
        m_services->service->beginIndexChangedHold();
        await(m_services->service->updateAffectedFolders(kLib, libraryRecord({libraryOriginal(m_x)}), std::nullopt));
        const AffectedFolderUpdate update{kOther, libraryRecord({libraryOriginal(m_y)}), std::nullopt};
        await(m_services->service->updateAffectedFoldersBatch({update, update}));
        QCOMPARE(announced.size(), 0);
        QCOMPARE(m_services->service->endIndexChangedHold(), (QStringList{kLib, kOther, kOther}));
    }

    // A run still draining when the next starts: neither loses the other's
    // updates, and the last to end gets them all.
    void overlappingBatchesAndHoldsLoseNothing_data()
    {
        QTest::addColumn<bool>("holds");
        QTest::newRow("batches") << false;
        QTest::newRow("quick scan holds") << true;
    }
    void overlappingBatchesAndHoldsLoseNothing()
    {
        QFETCH(bool, holds);
        CrossAnalysisService &service = *m_services->service;
        const auto begin = [&] { holds ? service.beginIndexChangedHold() : service.beginAffectedBatch(); };
        const auto end = [&] {
            return holds ? service.endIndexChangedHold().size() : service.endAffectedBatch().size();
        };
        const auto update = [&](const QString &library) {
            if (holds) {
                const AffectedFolderUpdate one{library, libraryRecord({libraryOriginal(m_x)}), std::nullopt};
                await(service.updateAffectedFoldersBatch({one}));
            } else {
                await(service.updateAffectedFolders(library, libraryRecord({libraryOriginal(m_x)}), std::nullopt));
            }
        };
        begin();
        update(kLib);
        begin();
        update(kOther);
        QCOMPARE(end(), qsizetype(0));
        update(kLib);
        QCOMPARE(end(), qsizetype(3));
        QVERIFY(!service.affectedBatchMode() && !service.suppressIndexChangedDuringQuickScan());
        QCOMPARE(end(), qsizetype(0)); // an end without a begin opens nothing
    }

    void waitsForPage1FirstPaintAndKeepsAChangeMadeMeanwhile()
    {
        Page1Gate gate;
        gate.until = m_world->clock.monotonicMs() + 3000;
        installLibrariesFirstPaintGateView(&gate);
        const int sleepersBefore = m_world->clock.pendingSleepers();
        bool done = false;
        const StoredLibraryData record = libraryRecord({libraryOriginal(m_x)});
        auto run = [this, &done, &record]() -> QCoro::Task<> {
            const QList<AffectedFolder> folders = co_await m_services->service->updateAffectedFolders(kLib, record, std::nullopt);
            Q_UNUSED(folders);
            done = true;
        };
        auto task = run();
        QTRY_VERIFY_WITH_TIMEOUT(m_world->clock.pendingSleepers() > sleepersBefore, 5000);

        // A scan stores a new analysis of the root while the update waits.
        storeAnalysis(m_root, storedResult(7, kOther, {m_y}));
        m_world->clock.advance(std::chrono::milliseconds(900));
        drainEvents();
        QVERIFY(!done);
        QVERIFY(!matchOf(storedAt(m_root), kLib));
        m_world->clock.advance(std::chrono::milliseconds(150)); // past the 1 s cap
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);

        const FolderAnalysisResult root = storedAt(m_root);
        QCOMPARE(root.totalFiles, 7);
        QCOMPARE(matchedPaths(matchOf(root, kOther)), QStringList{m_y});
        QCOMPARE(matchedPaths(matchOf(root, kLib)), QStringList{m_x});
        QCOMPARE(root.usedFiles, 2);
    }

    void removeLibraryUpdatesFoldersThenIndex_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("withOldData");
        QTest::newRow("files in a folder, old data given") << true << true;
        QTest::newRow("no old data") << true << false;
        QTest::newRow("files in no folder") << false << true;
    }
    void removeLibraryUpdatesFoldersThenIndex()
    {
        QFETCH(bool, inFolder);
        QFETCH(bool, withOldData);
        const QString file = inFolder ? m_x : QStringLiteral("/Volumes/Else/z.mov");
        const StoredLibraryData record = libraryRecord({libraryOriginal(file)});
        QCoro::waitFor(m_services->service->buildIndexAsync({{kLib, record}, {kOther, libraryRecord({libraryOriginal(m_y)})}}));
        await(m_services->service->updateAffectedFolders(kLib, record, std::nullopt));
        CountingUsage usage;
        installGlobalFileUsageView(&usage);
        QSignalSpy invalidated(&MediaFolderEventBus::shared(), &MediaFolderEventBus::foldersInvalidated);
        LogCapture log;

        QCoro::waitFor(m_services->service->removeLibrary(kLib, withOldData ? std::optional(record) : std::nullopt));
        QVERIFY(!m_services->service->indexedLibraryPaths().contains(kLib));
        QVERIFY(!m_services->service->references(file));
        QVERIFY(m_services->service->references(m_y));
        QCOMPARE(usage.refreshes, 1);
        const bool affected = inFolder && withOldData;
        QCOMPARE(invalidated.size(), affected ? 1 : 0);
        if (affected)
            QCOMPARE(sorted(invalidated.first().first().toStringList()), sorted({m_root, m_root + "/a"}));
        QCOMPARE(matchOf(storedAt(m_root), kLib) != nullptr, inFolder && !withOldData);
        const QString line = QStringLiteral("🗑️ [CrossAnalysis] 라이브러리 제거 + invalidation: Alpha.fcpbundle, 영향 폴더 ") +
                             QString::number(affected ? 2 : 0) + QStringLiteral("개 (oldData=") +
                             (withOldData ? "provided" : "nil") + ")";
        QCOMPARE(log.linesContaining(line).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(log.linesContaining(QStringLiteral("snapshotID 비동기 재계산 완료")).size(), 1, 5000);
    }

    // The scan's form looks the paths up on a worker, in the index as it
    // was at the call: a library dropped right after the call is still
    // refreshed, as the synchronous form would have done.
    void refreshOfLibrariesUsingChangedFiles_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("dropAfterCall");
        QTest::newRow("synchronous") << false << false;
        QTest::newRow("on a worker") << true << false;
        QTest::newRow("on a worker, a library dropped after the call") << true << true;
    }
    void refreshOfLibrariesUsingChangedFiles()
    {
        QFETCH(bool, onWorker);
        QFETCH(bool, dropAfterCall);
        const StoredLibraryData a = libraryRecord({libraryOriginal(m_x), libraryOriginal(m_y)});
        const StoredLibraryData b = libraryRecord({libraryOriginal(m_y)});
        m_services->libraries->saveLibraryData(kLib, a);
        m_services->libraries->saveLibraryData(kOther, b);
        QCoro::waitFor(m_services->service->buildIndexAsync({{kLib, a}, {kOther, b}}));
        RecordingTracker tracker;
        installFileDuplicationView(&tracker);
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);
        const auto refresh = [&](const QStringList &paths, bool drop) {
            if (!onWorker) {
                m_services->service->refreshLibrariesReferencing(QSet<QString>(paths.cbegin(), paths.cend()));
                return;
            }
            QCoro::Task<> refreshing = m_services->service->refreshLibrariesReferencingAsync(paths);
            if (drop)
                m_services->service->removeLibraryEntries(kOther);
            QCoro::waitFor(std::move(refreshing));
        };

        refresh({QStringLiteral("/Volumes/Else/unknown.mov")}, false);
        drainEvents();
        QCOMPARE(announced.size(), 0);
        QVERIFY(tracker.calls().isEmpty());

        refresh({m_y, QStringLiteral("/Volumes/Else/unknown.mov")}, dropAfterCall);
        if (!onWorker)
            QCOMPARE(announced.size(), 0); // started, not run inline
        QTRY_COMPARE_WITH_TIMEOUT(tracker.calls().size(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, 5000);
        QStringList paths{announced.at(0).first().toString(), announced.at(1).first().toString()};
        QCOMPARE(sorted(paths), sorted({kLib, kOther}));
    }

    // The worker's answer comes back through the event loop: when the service
    // went before it (the application quitting mid-scan), it starts nothing.
    void aLookupAnsweredAfterTheServiceWentStartsNothing()
    {
        const StoredLibraryData a = libraryRecord({libraryOriginal(m_y)});
        m_services->libraries->saveLibraryData(kLib, a);
        QCoro::waitFor(m_services->service->buildIndexAsync({{kLib, a}}));
        RecordingTracker tracker;
        installFileDuplicationView(&tracker);
        QSignalSpy announced(&LibraryEventBus::shared(), &LibraryEventBus::indexChanged);

        QCoro::Task<> refreshing = m_services->service->refreshLibrariesReferencingAsync({m_y});
        m_services->service.reset(); // before any event is handled
        QCoro::waitFor(std::move(refreshing));
        drainEvents();
        QCOMPARE(announced.size(), 0);
        QVERIFY(tracker.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAffectedFolderUpdates)
#include "tst_affectedfolderupdates.moc"

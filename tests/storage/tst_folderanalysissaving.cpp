#include "FolderAnalysisTesting.h"

#include "core/JsonCoding.h"
#include "storage/TerminationFlush.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisSaving : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }

private slots:
    void init() { w = std::make_unique<FolderAnalysisWorld>(); }
    void cleanup() { w.reset(); }

    void burstOfSavesWritesOnceAfterTheDebounce()
    {
        auto store = w->makeStore();
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        w->clock.advance(300ms);
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(2));
        w->clock.advance(300ms);
        store->saveAnalysis(folder("C"), w->clock.now(), makeResult(3));
        w->clock.advance(499ms);
        w->settle(*store);
        QVERIFY(!QFile::exists(w->recordsPath()));
        QVERIFY(store->hasPendingSave());
        w->clock.advance(1ms);
        w->settle(*store);
        const QJsonObject file = w->readJsonObject(w->recordsPath());
        QCOMPARE(file.keys(), (QStringList{"Media:A", "Media:B", "Media:C"}));
        QCOMPARE(file.value("Media:C").toObject().value("analysisResult").toObject().value("totalFiles").toInt(), 3);
        QVERIFY(!store->hasPendingSave());
    }

    void savedRecordsSurviveARestart()
    {
        FakeReverseIndex index;
        index.snapshot = LibrarySnapshotID{QStringLiteral("snap1")};
        installReverseIndexView(&index);
        {
            auto store = w->makeStore();
            store->saveAnalysis(folder("Projects/A"), w->clock.now(), makeResult(2, {folder("Projects/A/x.mov")}));
            store->saveAnalysis(QStringLiteral("/srv/plain"), w->clock.now(), makeResult(1));
            // A folder without a volume name lies under its path; a save gives
            // it no index entry.
            QVERIFY(!store->pathToStableKeyIndex().contains("/srv/plain"));
            w->runSave(*store);
        }
        auto store = w->makeStore();
        const StoredFolderAnalyses loaded = QCoro::waitFor(store->loadAsync());
        QCOMPARE(loaded.size(), 2);
        const StoredFolderAnalysis a = loaded.value("Media:Projects/A");
        QCOMPARE(a.version, 4);
        QCOMPARE(a.volumeName, std::optional<QString>("Media"));
        QCOMPARE(a.relativePath, std::optional<QString>("Projects/A"));
        QCOMPARE(a.folderPath, folder("Projects/A"));
        QCOMPARE(a.librarySnapshotID->hash, QStringLiteral("snap1"));
        QCOMPARE(a.analysisResult.libraryMatches.first().matchedFiles.first().filePath, folder("Projects/A/x.mov"));
        QCOMPARE(a.storedAt, json::truncatedToSecond(w->clock.now().addMSecs(-500)));
        QVERIFY(loaded.contains("/srv/plain"));
        QCOMPARE(store->pathToStableKeyIndex().value(folder("Projects/A")), QStringLiteral("Media:Projects/A"));
    }

    void emptyResultKeepsAnAnalysisThatFoundFiles_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("record with files in memory stays") << "memory3" << false;
        QTest::newRow("no record: stored") << "none" << true;
        QTest::newRow("record with no files: replaced") << "memory0" << true;
        QTest::newRow("record only in the cache: replaced") << "cacheOnly" << true;
    }
    void emptyResultKeepsAnAnalysisThatFoundFiles()
    {
        QFETCH(QString, before);
        QFETCH(bool, replaced);
        Store::Options options;
        options.maxMemoryStorageSize = 1;
        auto store = w->makeStore(options);
        if (before == "memory3")
            store->saveAnalysis(folder("A"), w->clock.now(), makeResult(3));
        if (before == "memory0")
            store->saveAnalysis(folder("A"), w->clock.now(), makeResult(0));
        if (before == "cacheOnly") {
            store->saveAnalysis(folder("A"), w->clock.now(), makeResult(3));
            w->clock.advance(10ms);
            store->saveAnalysis(folder("B"), w->clock.now(), makeResult(3)); // trims A into the cache
            QVERIFY(!store->memoryContains("Media:A"));
        }
        w->runSave(*store);
        QVERIFY(!store->hasPendingSave());
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(0));
        QCOMPARE(store->hasPendingSave(), replaced);
        const auto record = store->getFromMemory(folder("A"), false);
        QVERIFY(record.has_value());
        QCOMPARE(record->analysisResult.totalFiles, replaced ? 0 : 3);
    }

    void memoryBoundMovesTheOldestIntoTheCache()
    {
        Store::Options options;
        options.maxMemoryStorageSize = 5;
        auto store = w->makeStore(options);
        LogCapture log;
        for (int i = 0; i < 8; ++i) {
            store->saveAnalysis(folder(QStringLiteral("F%1").arg(i)), w->clock.now(), makeResult(1));
            w->clock.advance(10ms);
        }
        QCOMPARE(store->memoryStorageCount(), std::optional<qsizetype>(5));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!store->memoryContains(QStringLiteral("Media:F%1").arg(i)));
            QVERIFY(store->cacheContains(QStringLiteral("Media:F%1").arg(i)));
        }
        QVERIFY(!log.linesContaining("🧹 [FolderAnalysisStorage] memoryStorage 정리: 1개 제거 (LRU 승격), 현재 5개").isEmpty());
        w->runSave(*store);
        QCOMPARE(w->readJsonObject(w->recordsPath()).size(), 8);
    }

    void batchRecordKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folderPath");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("relative"); // "-" for none
        QTest::newRow("volume key") << "Media:Projects/A" << "/Volumes/Media/Projects/A" << "/Volumes/Media" << "Projects/A";
        QTest::newRow("nothing after the colon") << "Media:" << "/Volumes/Media" << "/Volumes/Media" << "-";
        QTest::newRow("path key below the root") << "/Volumes/X/A" << "/Volumes/X/A" << "/Volumes/X" << "A";
        QTest::newRow("path key of the root") << "/Volumes/X" << "/Volumes/X" << "/Volumes/X" << "/";
        QTest::newRow("path key outside the root") << "/Other/A" << "/Other/A" << "/Volumes/X" << "-";
        QTest::newRow("path key of a sibling sharing the root's name")
            << "/Volumes/X2/A" << "/Volumes/X2/A" << "/Volumes/X" << "-";
        QTest::newRow("no batch root") << "/Other/A" << "/Other/A" << "" << "-";
    }
    void batchRecordKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, folderPath);
        QFETCH(QString, root);
        QFETCH(QString, relative);
        const Store::BatchEntry entry{folderPath, w->clock.now(), makeResult(1), key};
        const auto built = Store::makeBatchRecord(entry, root.isEmpty() ? std::nullopt : std::optional<QString>(root),
                                                  QStringLiteral("X"), w->clock.now());
        QCOMPARE(built.storageKey, key);
        QCOMPARE(built.data.relativePath, relative == "-" ? std::nullopt : std::optional<QString>(relative));
        QCOMPARE(built.data.version, 4);
        QVERIFY(!built.data.librarySnapshotID);
    }

    void batchTakesTheFirstFoldersVolumeForAll()
    {
        const QString other = w->env.makeVolume("Other");
        w->volumes.setVolume(other, "Other");
        FakeReverseIndex index;
        index.snapshot = LibrarySnapshotID{QStringLiteral("s")};
        installReverseIndexView(&index);
        auto store = w->makeStore();
        store->saveAnalyses({{folder("A"), w->clock.now(), makeResult(1)}, {other + "/B", w->clock.now(), makeResult(1)}});
        const auto b = store->storedRecord("Other:B");
        QVERIFY(b.has_value());
        QCOMPARE(b->volumeName, std::optional<QString>("Media"));
        QVERIFY(!b->librarySnapshotID);
        store->saveAnalysis(folder("C"), w->clock.now(), makeResult(1));
        QCOMPARE(store->storedRecord("Media:C")->librarySnapshotID->hash, QStringLiteral("s"));
    }

    void nothingIsSavedAfterTheFactoryReset()
    {
        auto store = w->makeStore();
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        store->prepareForFactoryReset();
        QVERIFY(!store->hasPendingSave());
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(1));
        store->saveRecordsBatch({{folder("C"), w->clock.now(), makeResult(1), "Media:C"}});
        store->saveRecordsBatch({});
        QVERIFY(!store->hasPendingSave());
        QVERIFY(!store->memoryStorageCount());
        w->runSave(*store);
        store->flushPendingJSONSave();
        QVERIFY(!QFile::exists(w->recordsPath()));
    }

    void terminationWritesOnlyWhatIsPending()
    {
        auto store = w->makeStore();
        TerminationFlush::shared().flushAll();
        QVERIFY(!QFile::exists(w->recordsPath()));
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        TerminationFlush::shared().flushAll(); // no waiting for the debounce
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), QStringList{"Media:A"});
        QVERIFY(!store->hasPendingSave());
    }

    void failedWriteIsReportedAndRetriedByTheNextSave()
    {
        auto store = w->makeStore();
        // A file where the storage folder should be: no write can succeed,
        // also for root, who ignores permissions.
        QDir(w->env.storageFolder()).removeRecursively();
        w->writeBytes(w->env.storageFolder(), "not a folder");
        LogCapture log;
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        w->runSave(*store);
        QCOMPARE(log.linesContaining("JSON 저장소 저장 실패: ").size(), 1);
        QVERIFY(store->memoryContains("Media:A"));

        QFile::remove(w->env.storageFolder());
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(1));
        w->runSave(*store);
        QCOMPARE(w->readJsonObject(w->recordsPath()).size(), 2);
    }

    void saveBeforeTheLoadKeepsTheFilesRecords()
    {
        QJsonObject file;
        file.insert("Media:Old", FolderAnalysisWorld::recordJson(4, folder("Old")));
        w->writeJson(w->recordsPath(), file);
        auto store = w->makeStore();
        store->saveAnalysis(folder("New"), w->clock.now(), makeResult(1)); // nothing loaded yet
        QVERIFY(!store->isLoaded());
        w->runSave(*store);
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), (QStringList{"Media:New", "Media:Old"}));
        QVERIFY(store->isLoaded());
    }

    void terminationBeforeTheLoadKeepsTheFilesRecords()
    {
        QJsonObject file;
        file.insert("Media:Old", FolderAnalysisWorld::recordJson(4, folder("Old")));
        w->writeJson(w->recordsPath(), file);
        auto store = w->makeStore();
        store->saveAnalysis(folder("New"), w->clock.now(), makeResult(1));
        store->flushPendingJSONSave();
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), (QStringList{"Media:New", "Media:Old"}));
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisSaving)
#include "tst_folderanalysissaving.moc"

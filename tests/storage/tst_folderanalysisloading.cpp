#include "FolderAnalysisTesting.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisLoading : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }
    qsizetype diskReads() const { return w->eventsNamed("load.folderAnalysis.disk").size() / 2; }
    QStringList asideFiles() const
    {
        return QDir(w->env.storageFolder()).entryList({QStringLiteral("folder_analysis_storage.json.unreadable-*")});
    }

private slots:
    void init() { w = std::make_unique<FolderAnalysisWorld>(); }
    void cleanup() { w.reset(); }

    void oneBadRecordCostsThatRecordAlone()
    {
        QJsonObject file;
        file.insert("Media:Good", FolderAnalysisWorld::recordJson(4, folder("Good")));
        QJsonObject bad = FolderAnalysisWorld::recordJson(4, folder("Bad"));
        bad.remove("storedAt");
        file.insert("Media:Bad", bad);
        w->writeJson(w->recordsPath(), file);
        const QByteArray original = QJsonDocument(file).toJson();
        LogCapture log;
        auto store = w->makeStore();
        const StoredFolderAnalyses loaded = QCoro::waitFor(store->loadAsync());
        QCOMPARE(loaded.keys(), QStringList{"Media:Good"});
        QCOMPARE(log.linesContaining("Media:Bad").size(), 1);
        QVERIFY(log.linesContaining("폴더 분석 저장소 로드 실패: ").isEmpty());
        QCOMPARE(skippedCountLines(log, 1), 1);

        // The first save keeps the file with the skipped record; later ones
        // keep nothing more.
        for (const char *name : {"A", "B"}) {
            store->saveAnalysis(folder(name), w->clock.now(), makeResult(1));
            w->runSave(*store);
            QCOMPARE(keptAsideContents(w->recordsPath()), QList<QByteArray>{original});
        }
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), (QStringList{"Media:A", "Media:B", "Media:Good"}));
    }

    void unreadableFileIsMovedAsideBeforeTheFirstWrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray whole = QJsonDocument(QJsonObject{{"Media:A", FolderAnalysisWorld::recordJson(4, "/x/A")}}).toJson();
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an object") << QByteArray("[1, 2]");
    }
    void unreadableFileIsMovedAsideBeforeTheFirstWrite()
    {
        QFETCH(QByteArray, bytes);
        w->writeBytes(w->recordsPath(), bytes);
        LogCapture log;
        auto store = w->makeStore();
        QVERIFY(QCoro::waitFor(store->loadAsync()).isEmpty());
        QCOMPARE(log.linesContaining("폴더 분석 저장소 로드 실패: ").size(), 1);
        QVERIFY(store->isLoaded());
        QFile original(w->recordsPath());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes); // untouched until a write
        original.close();

        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        w->runSave(*store);
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        QFile kept(w->env.storageFolder() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), QStringList{"Media:A"});
    }

    void oldKeyFormsMoveToVolumeKeys_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("volumeKnown");
        QTest::addColumn<QString>("expectedKey"); // relative to the volumes folder when it starts with "/"
        QTest::addColumn<qint64>("expectedVersion");
        QTest::newRow("version 2 on a mounted volume") << qint64(2) << true << "Media:Projects/A" << qint64(4);
        QTest::newRow("version 2, volume name unknown") << qint64(2) << false << "/Media/Projects/A" << qint64(2);
        QTest::newRow("version 3 keeps its key") << qint64(3) << true << "/Media/Projects/A" << qint64(3);
    }
    void oldKeyFormsMoveToVolumeKeys()
    {
        QFETCH(qint64, version);
        QFETCH(bool, volumeKnown);
        QFETCH(QString, expectedKey);
        QFETCH(qint64, expectedVersion);
        if (!volumeKnown)
            w->volumes.setVolumeName(w->media, std::nullopt);
        const QString path = folder("Projects/A");
        QJsonObject oldRecord = FolderAnalysisWorld::recordJson(version, path);
        oldRecord.insert("librarySnapshotID", QJsonObject{{"hash", "old"}});
        w->writeJson(w->recordsPath(), QJsonObject{{path, oldRecord}});
        const QByteArray before = [&] {
            QFile f(w->recordsPath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        LogCapture log;
        auto store = w->makeStore();
        const StoredFolderAnalyses loaded = QCoro::waitFor(store->loadAsync());
        const QString key = expectedKey.startsWith(u'/') ? w->env.volumesFolder() + expectedKey : expectedKey;
        QCOMPARE(loaded.keys(), QStringList{key});
        const StoredFolderAnalysis record = loaded.value(key);
        QCOMPARE(record.version, expectedVersion);
        const bool migrated = expectedVersion == 4;
        QCOMPARE(log.linesContaining("🔄 폴더 분석 저장소 마이그레이션 완료: 1개 항목").size(), migrated ? 1 : 0);
        if (migrated) {
            QCOMPARE(record.volumeName, std::optional<QString>("Media"));
            QCOMPARE(record.relativePath, std::optional<QString>("Projects/A"));
            QVERIFY(!record.librarySnapshotID);
        }
        // The asynchronous road never rewrites the file.
        w->settle(*store);
        QFile after(w->recordsPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void synchronousRoadRewritesAMigratedFile()
    {
        const QString path = folder("Projects/A");
        w->writeJson(w->recordsPath(), QJsonObject{{path, FolderAnalysisWorld::recordJson(2, path)}});
        auto store = w->makeStore();
        QVERIFY(store->storedRecord("Media:Projects/A").has_value());
        w->settle(*store);
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), QStringList{"Media:Projects/A"});
    }

    void concurrentLoadsReadTheFileOnce()
    {
        w->writeJson(w->recordsPath(), QJsonObject{{"Media:A", FolderAnalysisWorld::recordJson(4, folder("A"))}});
        auto store = w->makeStore();
        auto first = store->loadAsync();
        auto second = store->loadAsync();
        // A lookup that misses meanwhile joins the load under way.
        QVERIFY(store->storedRecord("Media:A").has_value());
        QCOMPARE(QCoro::waitFor(std::move(first)).keys(), QStringList{"Media:A"});
        QCOMPARE(QCoro::waitFor(std::move(second)).keys(), QStringList{"Media:A"});
        QCOMPARE(QCoro::waitFor(store->loadAsync()).keys(), QStringList{"Media:A"});
        QVERIFY(!store->storedRecord("Media:Missing"));
        QCOMPARE(diskReads(), 1);
        QCOMPARE(w->eventsNamed("load.folderAnalysis.disk").last().context->value("entries"), QStringLiteral("1"));
    }

    void missingFileLoadsEmpty()
    {
        LogCapture log;
        auto store = w->makeStore();
        QVERIFY(QCoro::waitFor(store->loadAsync()).isEmpty());
        QVERIFY(store->isLoaded());
        QCOMPARE(store->memoryStorageCount(), std::optional<qsizetype>(0));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(w->eventsNamed("load.folderAnalysis.disk").last().context->value("entries"), QStringLiteral("0"));
    }

    void recordSavedBeforeTheLoadWins()
    {
        QJsonObject fileRecord = FolderAnalysisWorld::recordJson(4, folder("A"), 7);
        w->writeJson(w->recordsPath(), QJsonObject{{"Media:A", fileRecord}});
        auto store = w->makeStore();
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(2));
        const StoredFolderAnalyses loaded = QCoro::waitFor(store->loadAsync());
        QCOMPARE(loaded.value("Media:A").analysisResult.totalFiles, 2);
    }

    void loadingALoadedStoreLeavesItsRecordsInPlace()
    {
        auto store = w->makeStore();
        QVERIFY(QCoro::waitFor(store->loadAsync()).isEmpty());
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(2));
        // A second load hands out the loaded dictionary; it must stay in the store.
        QCOMPARE(QCoro::waitFor(store->loadAsync()).size(), 1);
        QCOMPARE(QCoro::waitFor(store->loadAsync()).size(), 1);
        QCOMPARE(store->memoryStorageCount(), std::optional<qsizetype>(1));
    }

    void preloadSkipsALoadedStore()
    {
        auto store = w->makeStore();
        LogCapture log;
        QCoro::waitFor(store->preloadStorageAsync());
        QCOMPARE(w->eventsNamed("preload.folderAnalysis").size(), 2);
        const ProfileEvent end = w->eventsNamed("preload.folderAnalysis").last();
        QCOMPARE(end.context->value("entries"), QStringLiteral("0"));
        QCOMPARE(end.context->value("pathIndexCount"), QStringLiteral("0"));
        QCOMPARE(log.linesContaining("📦 [preloadStorageAsync] 백그라운드 로드 시작").size(), 1);
        QCOMPARE(log.linesContaining("📦 [preloadStorageAsync] 로드 완료: 0.000초").size(), 1);

        for (int i = 0; i < 12; ++i)
            store->saveAnalysis(folder(QString::number(i)), w->clock.now(), makeResult(1));
        QCoro::waitFor(store->preloadStorageAsync());
        const auto skip = w->eventsNamed("preload.skip");
        QCOMPARE(skip.size(), 1);
        QCOMPARE(skip.first().context->value("count"), QStringLiteral("12"));
        QCOMPARE(log.linesContaining("📦 [preloadStorageAsync] 이미 로드됨 - 스킵").size(), 1);
        QCOMPARE(diskReads(), 1);
    }

    void cacheOnlyRecordIsPromotedByTheLookup()
    {
        Store::Options options;
        options.maxMemoryStorageSize = 1;
        auto store = w->makeStore(options);
        QCoro::waitFor(store->loadAsync());
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        w->clock.advance(10ms);
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(1));
        QVERIFY(!store->memoryContains("Media:A"));
        const auto indexBefore = store->pathToStableKeyIndex();
        QVERIFY(store->storedRecord("Media:A").has_value());
        QVERIFY(store->memoryContains("Media:A"));
        QCOMPARE(store->pathToStableKeyIndex(), indexBefore);
    }

    void removalBeforeTheLoadIsAppliedToWhatItReads()
    {
        QJsonObject file;
        file.insert("Media:Gone", FolderAnalysisWorld::recordJson(4, folder("Gone")));
        file.insert("Media:Tree/Sub", FolderAnalysisWorld::recordJson(4, folder("Tree/Sub")));
        file.insert("Media:Kept", FolderAnalysisWorld::recordJson(4, folder("Kept")));
        w->writeJson(w->recordsPath(), file);
        auto store = w->makeStore();
        store->removeAnalysis(folder("Gone"));
        store->removeAnalysesUnderPath(folder("Tree"));
        w->settle(*store);
        QVERIFY(store->isLoaded());
        QCOMPARE(w->readJsonObject(w->recordsPath()).keys(), QStringList{"Media:Kept"});
        QCOMPARE(QCoro::waitFor(store->loadAsync()).keys(), QStringList{"Media:Kept"});
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisLoading)
#include "tst_folderanalysisloading.moc"

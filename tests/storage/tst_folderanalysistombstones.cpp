#include "FolderAnalysisTesting.h"
#include "core/JsonCoding.h"

#include <QJsonArray>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisTombstones : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }
    QJsonArray tombstoneFile() const
    {
        QFile file(w->tombstonesPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    std::unique_ptr<Store> loadedStore()
    {
        auto store = w->makeStore();
        QCoro::waitFor(store->loadAsync());
        return store;
    }
    // A: 4 files, L1 uses x.mov and y.mov; saved and written.
    void seedA(Store &store)
    {
        const QString a = folder("A");
        store.saveAnalysis(a, w->clock.now(), makeResult(4, {a + "/x.mov", a + "/y.mov"}));
        w->runSave(store);
    }
    StoredFolderAnalysis afterRestart(std::unique_ptr<Store> &store)
    {
        w->settle(*store);
        store.reset();
        store = loadedStore();
        return *store->storedRecord("Media:A");
    }

private slots:
    void init() { w = std::make_unique<FolderAnalysisWorld>(); }
    void cleanup() { w.reset(); }

    void oneRecordingGivesOneGeneration()
    {
        auto store = loadedStore();
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/1.mov")},
                                                {folder("B"), folder("B/1.mov")},
                                                {folder("A"), folder("A/1.mov")},
                                                {folder("C"), folder("C/1.mov")}}));
        const auto records = store->tombstoneRecords();
        QCOMPARE(records.size(), 3);
        QCOMPARE(store->tombstoneGeneration(), 1);
        for (const auto &t : records) {
            QCOMPARE(t.generation, 1);
            QCOMPARE(t.recordedAt, records.first().recordedAt);
        }
        const auto a = std::find_if(records.cbegin(), records.cend(), [&](const auto &t) { return t.folderPath == folder("A"); });
        QCOMPARE(a->paths, (QStringList{folder("A/1.mov"), folder("A/1.mov")}));
        QCOMPARE(tombstoneFile().size(), 3);

        QCoro::waitFor(store->recordTombstones({}));
        QCOMPARE(store->tombstoneGeneration(), 1);
        QCOMPARE(store->tombstoneRecords().size(), 3);
    }

    void tombstonesSurviveARestart()
    {
        QJsonArray file;
        for (int generation : {4, 9, 7})
            file.append(FolderAnalysisTombstone{generation, QDateTime(QDate(2026, 1, 1), QTime(11, 0), Qt::UTC),
                                                folder(QString::number(generation)), {folder("f.mov")}}
                            .toJson());
        w->writeJson(w->tombstonesPath(), file);
        auto store = w->makeStore();
        QCOMPARE(store->tombstoneRecords().size(), 3);
        QCOMPARE(store->tombstoneGeneration(), 9);
        QCoro::waitFor(store->recordTombstones({{folder("X"), folder("X/f.mov")}}));
        QCOMPARE(store->tombstoneRecords().last().generation, 10);
        const QDateTime recordedAt = store->tombstoneRecords().last().recordedAt;

        store.reset();
        store = w->makeStore();
        const auto back = store->tombstoneRecords();
        QCOMPARE(back.size(), 4);
        QCOMPARE(back.last().folderPath, folder("X"));
        QCOMPARE(back.last().paths, QStringList{folder("X/f.mov")});
        QCOMPARE(back.last().recordedAt, recordedAt); // a whole second already
    }

    void aBadTombstoneCostsItselfAndTheFileIsKeptOnce()
    {
        QJsonArray file;
        for (int generation : {4, 5})
            file.append(FolderAnalysisTombstone{generation, QDateTime(QDate(2026, 1, 1), QTime(11, 0), Qt::UTC),
                                                folder(QString::number(generation)), {folder("f.mov")}}
                            .toJson());
        QJsonObject bad = file.first().toObject();
        bad.remove("recordedAt");
        file.insert(1, bad);
        w->writeJson(w->tombstonesPath(), file);
        const QByteArray original = QJsonDocument(file).toJson();

        LogCapture log;
        auto store = w->makeStore();
        QCOMPARE(store->tombstoneRecords().size(), 2);
        QCOMPARE(log.linesContaining("🪦 [Tombstone] 읽을 수 없는 항목 건너뜀: ").size(), 1);
        QCOMPARE(skippedCountLines(log, 1), 1);
        for (const char *name : {"A", "B"}) {
            QCoro::waitFor(store->recordTombstones({{folder(name), folder(name) + "/1.mov"}}));
            QCOMPARE(keptAsideContents(w->tombstonesPath()), QList<QByteArray>{original});
        }
        QCOMPARE(tombstoneFile().size(), 4);
    }

    void unreadableTombstoneFileIsIgnoredAndKept()
    {
        w->writeBytes(w->tombstonesPath(), "[{\"generation\": 1, ");
        LogCapture log;
        auto store = w->makeStore();
        QCOMPARE(log.linesContaining("🪦 [Tombstone] 로드 실패 (무시): ").size(), 1);
        QVERIFY(store->tombstoneRecords().isEmpty());
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/1.mov")}}));
        QCOMPARE(QDir(w->env.storageFolder()).entryList({"folder_analysis_tombstones.json.unreadable-*"}).size(), 1);
        QCOMPARE(tombstoneFile().size(), 1);
    }

    void failedTombstoneWriteIsReported()
    {
        auto store = w->makeStore();
        QDir(w->env.storageFolder()).removeRecursively();
        w->writeBytes(w->env.storageFolder(), "not a folder");
        LogCapture log;
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/1.mov")}}));
        QCOMPARE(log.linesContaining("🪦 [Tombstone] 기록 실패: ").size(), 1);
        QCOMPARE(store->tombstoneRecords().size(), 1);
    }

    void loadAppliesATombstoneToAnOlderRecord()
    {
        auto store = loadedStore();
        seedA(*store);
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/x.mov")}}));
        const StoredFolderAnalysis a = afterRestart(store);
        QCOMPARE(a.analysisResult.totalFiles, 3);
        QCOMPARE(a.analysisResult.usedFiles, 1);
        // The rewritten record makes the tombstone obsolete at the next save.
        store->scheduleJSONSave();
        w->runSave(*store);
        QVERIFY(store->tombstoneRecords().isEmpty());
        QVERIFY(!QFile::exists(w->tombstonesPath()));
    }

    void recordOfTheSameSecondIsStillOlder()
    {
        // The record is stored at 12:00:00.300 and the file removed at
        // 12:00:00.800: on disk both read 12:00:00, yet the removal is newer.
        auto store = loadedStore();
        seedA(*store);
        QCOMPARE(json::truncatedToSecond(w->clock.now()), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/x.mov")}}));
        const StoredFolderAnalysis a = afterRestart(store);
        QCOMPARE(a.analysisResult.usedFiles, 1);
    }

    void reflectedRemovalIsNotAppliedTwice()
    {
        auto store = loadedStore();
        seedA(*store);
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/x.mov")}}));
        QFile::copy(w->tombstonesPath(), w->tombstonesPath() + ".kept");
        store->applyRemovedMatches({{folder("A"), folder("A/x.mov")}}); // within the same second
        w->runSave(*store);
        QVERIFY(!QFile::exists(w->tombstonesPath())); // pruned: the saved record reflects it
        // As if the process had died between the two writes.
        QFile::rename(w->tombstonesPath() + ".kept", w->tombstonesPath());
        const StoredFolderAnalysis a = afterRestart(store);
        QCOMPARE(a.analysisResult.totalFiles, 3); // not 2
        QCOMPARE(store->tombstoneRecords().size(), 1);
    }

    void pruning()
    {
        auto store = loadedStore();
        seedA(*store);
        // B has no stored analysis; A's record predates its tombstone.
        QCoro::waitFor(store->recordTombstones({{folder("B"), folder("B/1.mov")}, {folder("A"), folder("A/x.mov")}}));
        store->saveAnalysis(folder("C"), w->clock.now(), makeResult(1));
        w->runSave(*store);
        QCOMPARE(store->tombstoneRecords().size(), 1);
        QCOMPARE(store->tombstoneRecords().first().folderPath, folder("A"));
        const QJsonArray left = tombstoneFile();
        QCOMPARE(left.size(), 1);

        // A save that prunes nothing leaves the file alone.
        QFile::remove(w->tombstonesPath());
        store->saveAnalysis(folder("C"), w->clock.now(), makeResult(1));
        w->runSave(*store);
        QVERIFY(!QFile::exists(w->tombstonesPath()));

        // Termination prunes too, with nothing else pending.
        store->applyRemovedMatches({{folder("A"), folder("A/x.mov")}});
        store->flushPendingJSONSave();
        QVERIFY(store->tombstoneRecords().isEmpty());
    }

    void tombstoneKey_data()
    {
        QTest::addColumn<QString>("folderPath");
        QTest::addColumn<QString>("key");
        QTest::newRow("volume-keyed folder, through the path index") << "Media/A" << "Media:A";
        QTest::newRow("path-keyed folder") << "/srv/plain" << "/srv/plain";
    }
    void tombstoneKey()
    {
        QFETCH(QString, folderPath);
        QFETCH(QString, key);
        const QString path = folderPath.startsWith(u'/') ? folderPath : w->env.volumesFolder() + u'/' + folderPath;
        {
            auto store = loadedStore();
            store->saveAnalysis(path, w->clock.now(), makeResult(2, {path + "/x.mov"}));
            w->runSave(*store);
            QCoro::waitFor(store->recordTombstones({{path, path + "/x.mov"}}));
            w->settle(*store);
        }
        auto store = loadedStore();
        QCOMPARE(store->storedRecord(key)->analysisResult.totalFiles, 1);
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisTombstones)
#include "tst_folderanalysistombstones.moc"

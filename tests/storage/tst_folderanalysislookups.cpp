#include "FolderAnalysisTesting.h"
#include "core/JsonCoding.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisLookups : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }

    ProfileContext lastContext(const QString &name) const
    {
        const auto events = w->eventsNamed(name);
        return events.isEmpty() ? ProfileContext() : events.last().context.value_or(ProfileContext());
    }

private slots:
    void init() { w = std::make_unique<FolderAnalysisWorld>(); }
    void cleanup() { w.reset(); }

    void withoutDiskIOTheIndexFindsAVolumeKeyedRecord()
    {
        auto store = w->makeStore();
        store->saveAnalysis(folder("Projects/A"), w->clock.now(), makeResult(1));
        test::clearPathCachesNow(); // the volume-key cache knows nothing of the path
        const auto found = store->getFromMemory(folder("Projects/A"), true);
        QVERIFY(found.has_value());
        const ProfileContext hit = lastContext("cache.getFromMemory.hit");
        QCOMPARE(hit.value("via"), QStringLiteral("reverseIndex"));
        QCOMPARE(hit.value("mappedKey"), QStringLiteral("Media:Projects/A"));
        QCOMPARE(hit.value("folder"), QStringLiteral("A"));
    }

    void trimmedRecordComesBackFromTheCache()
    {
        Store::Options options;
        options.maxMemoryStorageSize = 1;
        auto store = w->makeStore(options);
        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        w->clock.advance(10ms);
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(1));
        QVERIFY(!store->memoryContains("Media:A"));
        QVERIFY(store->getFromMemory(folder("A"), false).has_value());
        QCOMPARE(lastContext("cache.getFromMemory.hit").value("via"), QStringLiteral("stableKey+LRU"));
        QVERIFY(store->memoryContains("Media:A"));
    }

    void missOnANeverLoadedStore()
    {
        auto store = w->makeStore();
        QVERIFY(!store->getFromMemory(folder("A"), true));
        const ProfileContext miss = lastContext("cache.getFromMemory.miss");
        QCOMPARE(miss.value("memoryStorageCount"), QStringLiteral("nil"));
        QCOMPARE(miss.value("stableKey"), QStringLiteral("nil"));
        QCOMPARE(miss.value("noDiskIO"), QStringLiteral("true"));
        QVERIFY(!store->isLoaded()); // never reads the file
    }

    void validity_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<QString>("recordSnapshot");
        QTest::addColumn<QString>("indexSnapshot"); // "-": no index installed
        QTest::addColumn<bool>("indexReady");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("60 s apart") << qint64(4) << 60 << "" << "-" << false << true << "";
        QTest::newRow("61 s apart") << qint64(4) << 61 << "" << "-" << false << false
                                    << "⚠️ [StorageManager] 수정일 차이 큼: 61.0초";
        QTest::newRow("60 s earlier") << qint64(4) << -60 << "" << "-" << false << true << "";
        QTest::newRow("version 3") << qint64(3) << 0 << "" << "-" << false << false
                                   << "⚠️ [StorageManager] 저장소 버전 불일치: 3 (현재: 4)";
        QTest::newRow("older snapshot, index ready") << qint64(4) << 0 << "abc" << "def" << true << false << "";
        QTest::newRow("older snapshot, index not ready") << qint64(4) << 0 << "abc" << "def" << false << true << "";
        QTest::newRow("same snapshot") << qint64(4) << 0 << "abc" << "abc" << true << true << "";
        QTest::newRow("no current snapshot") << qint64(4) << 0 << "abc" << "" << true << true << "";
    }
    void validity()
    {
        QFETCH(qint64, version);
        QFETCH(int, secondsLater);
        QFETCH(QString, recordSnapshot);
        QFETCH(QString, indexSnapshot);
        QFETCH(bool, indexReady);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        FakeReverseIndex index;
        index.snapshot = LibrarySnapshotID{indexSnapshot};
        index.ready = indexReady;
        if (indexSnapshot != "-")
            installReverseIndexView(&index);
        const QDateTime modified(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        QJsonObject record = FolderAnalysisWorld::recordJson(version, folder("A"));
        record.insert("folderModificationDate", json::dateText(modified));
        if (!recordSnapshot.isEmpty())
            record.insert("librarySnapshotID", QJsonObject{{"hash", recordSnapshot}});
        w->writeJson(w->recordsPath(), QJsonObject{{"Media:A", record}});
        auto store = w->makeStore();
        LogCapture log;
        const auto found = store->validAnalysis(folder("A"), modified.addSecs(secondsLater));
        QCOMPARE(found.has_value(), valid);
        // The record is met by its volume key and again through the path
        // index; each meeting says why it was refused.
        const QStringList lines = log.linesContaining("[StorageManager]");
        QCOMPARE(lines.isEmpty(), message.isEmpty());
        for (const QString &line : lines)
            QCOMPARE(line, message);
    }

    void invalidRecordUnderOneKeyLetsTheNextKeyTry()
    {
        // An old record under the path key, a current one under the volume key.
        QJsonObject file;
        file.insert(folder("A"), FolderAnalysisWorld::recordJson(3, folder("A")));
        QJsonObject current = FolderAnalysisWorld::recordJson(4, folder("A"), 5);
        file.insert("Media:A", current);
        w->writeJson(w->recordsPath(), file);
        w->volumes.setVolumeName(w->media, std::nullopt); // the volume key cannot be made now
        auto store = w->makeStore();
        const QDateTime modified = QDateTime::fromString(current.value("folderModificationDate").toString(), Qt::ISODate);
        LogCapture log;
        const auto found = store->validAnalysis(folder("A"), modified);
        QVERIFY(found.has_value());
        QCOMPARE(found->analysisResult.totalFiles, 5); // through the path index
        QCOMPARE(log.linesContaining("저장소 버전 불일치: 3").size(), 1);
    }

    void storedAsyncLoadsAStoreThatIsNotLoaded()
    {
        auto store = w->makeStore();
        QVERIFY(!QCoro::waitFor(store->getStoredAsync(folder("A"))));
        QCOMPARE(w->eventsNamed("cache.getStoredAsync.loadAsync").size(), 2);
        QCOMPARE(lastContext("cache.getStoredAsync.miss").value("shouldLoad"), QStringLiteral("true"));

        store->saveAnalysis(folder("A"), w->clock.now(), makeResult(1));
        QVERIFY(QCoro::waitFor(store->getStoredAsync(folder("A"))).has_value());
        QCOMPARE(lastContext("cache.getStoredAsync.hit").value("via"), QStringLiteral("memoryPreCheck"));
    }

    void recordOfAnOlderSnapshotIsRebuiltFromTheIndex()
    {
        FakeReverseIndex index;
        index.snapshot = LibrarySnapshotID{"old"};
        index.ready = true;
        installReverseIndexView(&index);
        auto store = w->makeStore();
        QCoro::waitFor(store->loadAsync());
        FolderAnalysisResult before = makeResult(5, {}, {}, {folder("Root/r.mov")});
        store->saveAnalysis(folder("Root"), w->clock.now(), before);
        w->runSave(*store);

        const QString one = folder("Root/one.mov");
        const QString two = folder("Root/Sub/two.mov");
        const QString unused = folder("Root/unused.mov");
        MediaFolder root;
        root.id = QUuid::createUuid();
        root.resolvedURL = folder("Root/");
        root.files = {MediaFile{QUuid::createUuid(), one}, MediaFile{QUuid::createUuid(), unused}};
        MediaSubfolder sub;
        sub.url = folder("Root/Sub");
        sub.files = {MediaFile{QUuid::createUuid(), two}};
        root.subfolders = {sub};
        FakeRegistry registry;
        registry.registered = {root};
        installMediaFolderRegistryView(&registry);
        auto ref = [](const QString &library) {
            return MediaSourceReference{library, QFileInfo(library).baseName(), MatchType::original, "f.mov", 1500000,
                                        MediaKind::video};
        };
        index.primary.insert(one, {ref("/L/L1.fcpbundle"), ref("/L/L2.fcpbundle")});
        index.byStableKey.insert("Media:Root/Sub/two.mov", {ref("/L/L1.fcpbundle")});
        PathCacheQueue::shared().barrierAsync([two] { setCachedVolumeKey(two, QStringLiteral("Media:Root/Sub/two.mov")); });
        PathCacheQueue::shared().drain();
        index.snapshot = LibrarySnapshotID{"new"};

        const auto refreshed = QCoro::waitFor(store->getStoredAsync(folder("Root")));
        QVERIFY(refreshed.has_value());
        QCOMPARE(refreshed->librarySnapshotID->hash, QStringLiteral("new"));
        const FolderAnalysisResult &r = refreshed->analysisResult;
        QCOMPARE(r.usedFiles, 2);
        QCOMPARE(r.totalFiles, 5);
        QCOMPARE(r.reusableFilePaths, before.reusableFilePaths);
        QCOMPARE(r.libraryMatches.size(), 2);
        for (const LibraryMatch &m : r.libraryMatches) {
            QCOMPARE(m.matchedFiles.size(), m.libraryPath == "/L/L1.fcpbundle" ? 2 : 1);
            QCOMPARE(m.matchedFiles.first().size, QStringLiteral("1.5 MB"));
        }
        QVERIFY(store->hasPendingSave());
    }

    void usageQueriesSeeTheCachedOverflow()
    {
        Store::Options options;
        options.maxMemoryStorageSize = 2;
        auto store = w->makeStore(options);
        QVERIFY(store->allMatchedFilePaths().isEmpty());
        QVERIFY(store->folderUsageStatuses().isEmpty());
        for (int i = 0; i < 5; ++i) {
            const QString f = folder(QStringLiteral("F%1").arg(i));
            store->saveAnalysis(f, w->clock.now(), makeResult(2, {f + "/used.mov"}, "/L/L1.fcpbundle", {f + "/free.mov"}));
            w->clock.advance(10ms);
        }
        QCOMPARE(store->memoryStorageCount(), std::optional<qsizetype>(2));
        const QSet<QString> used = store->allMatchedFilePaths();
        const QSet<QString> reusable = store->folderUsageStatuses();
        QCOMPARE(used.size(), 5);
        QCOMPARE(reusable.size(), 5);
        QVERIFY(used.contains(folder("F0/used.mov")));
        QVERIFY(reusable.contains(folder("F0/free.mov")));
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisLookups)
#include "tst_folderanalysislookups.moc"

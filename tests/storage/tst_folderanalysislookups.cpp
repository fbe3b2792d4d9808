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

#include "FolderAnalysisTesting.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisUpdates : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;
    std::unique_ptr<Store> store;
    QString a;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }

    StoredFolderAnalysis recordOfA() const { return *store->getFromMemory(a, false); }

    // The folder A: 4 files, L1 uses x.mov and y.mov; r.mov is reusable.
    void seed()
    {
        store->saveAnalysis(a, w->clock.now(), makeResult(4, {a + "/x.mov", a + "/y.mov"}, "/L/L1.fcpbundle", {a + "/r.mov"}));
        w->runSave(*store);
    }

private slots:
    void init()
    {
        w = std::make_unique<FolderAnalysisWorld>();
        store = w->makeStore();
        QCoro::waitFor(store->loadAsync());
        a = folder("A");
        seed();
        w->clock.advance(1500ms);
    }
    void cleanup()
    {
        store.reset();
        w.reset();
    }

    void alreadyListedFileChangesNothing()
    {
        const StoredFolderAnalysis before = recordOfA();
        const auto entries = store->applyAppendedMatches({{a, "/L/L1.fcpbundle", "L1", makeMatchedFile(a + "/x.mov")}});
        QVERIFY(entries.isEmpty());
        QVERIFY(!store->hasPendingSave());
        QCOMPARE(recordOfA().storedAt, before.storedAt);
    }

    void oneNewFileForTwoLibraries()
    {
        const QUuid l1Id = recordOfA().analysisResult.libraryMatches.first().id;
        const auto entries = store->applyAppendedMatches({{a, "/L/L1.fcpbundle", "Renamed", makeMatchedFile(a + "/n.mov")},
                                                          {a, "/L/L2.fcpbundle", "L2", makeMatchedFile(a + "/n.mov")},
                                                          {a, "/L/L2.fcpbundle", "Other", makeMatchedFile(a + "/m.mov")}});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().storageKey, QStringLiteral("Media:A"));
        const FolderAnalysisResult r = recordOfA().analysisResult;
        QCOMPARE(r.totalFiles, 4 + 3);
        QCOMPARE(r.usedFiles, 4); // x, y, n, m
        QCOMPARE(r.libraryMatches.size(), 2);
        QCOMPARE(r.libraryMatches[0].id, l1Id);
        QCOMPARE(r.libraryMatches[0].libraryName, QStringLiteral("L1")); // the stored name stays
        QCOMPARE(r.libraryMatches[0].matchedFiles.size(), 3);
        QCOMPARE(r.libraryMatches[1].libraryPath, QStringLiteral("/L/L2.fcpbundle"));
        QCOMPARE(r.libraryMatches[1].libraryName, QStringLiteral("L2")); // the first item's name
        QVERIFY(r.libraryMatches[1].id != l1Id);
        QCOMPARE(r.libraryMatches[1].matchedFiles.size(), 2);
        QVERIFY(store->hasPendingSave());
        QVERIFY(recordOfA().storedAt > w->clock.now().addMSecs(-1));
    }

    void removals_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("matches");
        QTest::newRow("one used file") << QStringList{"x.mov"} << qint64(3) << qint64(1) << 1;
        QTest::newRow("the last files of a library drop its match") << QStringList{"x.mov", "y.mov"} << qint64(2) << qint64(0) << 0;
        QTest::newRow("a path never listed still counts") << QStringList{"ghost.mov"} << qint64(3) << qint64(2) << 1;
        QTest::newRow("repeated path counts once") << QStringList{"x.mov", "x.mov"} << qint64(3) << qint64(1) << 1;
    }
    void removals()
    {
        QFETCH(QStringList, removed);
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(int, matches);
        QList<Store::RemovedMatch> items;
        for (const QString &name : removed)
            items.append({a, a + u'/' + name});
        const auto entries = store->applyRemovedMatches(items);
        QCOMPARE(entries.size(), 1);
        const FolderAnalysisResult r = recordOfA().analysisResult;
        QCOMPARE(r.totalFiles, total);
        QCOMPARE(r.usedFiles, used);
        QCOMPARE(r.libraryMatches.size(), matches);
        QVERIFY(store->hasPendingSave());
        w->runSave(*store);
        QCOMPARE(w->readJsonObject(w->recordsPath()).value("Media:A").toObject().value("analysisResult").toObject().value("totalFiles").toInt(),
                 total);
    }

    void reusableFiles_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("reusable");
        QTest::newRow("count 0, one path") << qint64(0) << QStringList{"/p/new.mov"} << qint64(4) << qint64(2);
        QTest::newRow("count 3, no path") << qint64(3) << QStringList{} << qint64(7) << qint64(1);
        QTest::newRow("known path is not added twice") << qint64(1) << QStringList{"KNOWN"} << qint64(5) << qint64(1);
    }
    void reusableFiles()
    {
        QFETCH(qint64, count);
        QFETCH(QStringList, paths);
        QFETCH(qint64, total);
        QFETCH(qint64, reusable);
        paths.replaceInStrings("KNOWN", a + "/r.mov");
        QCOMPARE(store->addReusableFiles(a, count, paths).size(), 1);
        QCOMPARE(recordOfA().analysisResult.totalFiles, total);
        QCOMPARE(recordOfA().analysisResult.reusableFiles, reusable);
    }

    void emptyInputsDoNothing()
    {
        QVERIFY(store->applyAppendedMatches({}).isEmpty());
        QVERIFY(store->applyRemovedMatches({}).isEmpty());
        QVERIFY(store->addReusableFiles(a, 0, {}).isEmpty());
        QVERIFY(store->applyRemovedMatches({{folder("NoRecord"), folder("NoRecord/x.mov")}}).isEmpty());
        QVERIFY(!store->hasPendingSave());
    }

    void twoFoldersInOneCallGiveOneEntryEach()
    {
        const QString b = folder("B");
        store->saveAnalysis(b, w->clock.now(), makeResult(2, {b + "/x.mov"}));
        w->runSave(*store);
        const auto entries = store->applyRemovedMatches(
            {{a, a + "/x.mov"}, {b, b + "/x.mov"}, {a, a + "/y.mov"}});
        QCOMPARE(entries.size(), 2);
    }

    void pathKeyedRecordStaysUnderItsPath()
    {
        const QString plain = QStringLiteral("/srv/plain");
        store->saveAnalysis(plain, w->clock.now(), makeResult(1, {plain + "/x.mov"}));
        const auto entries = store->applyRemovedMatches({{plain, plain + "/x.mov"}});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().storageKey, plain);
        QCOMPARE(store->storedRecord(plain)->analysisResult.usedFiles, 0);
    }

    void cacheOnlyRecordIsUpdatedInMemoryAndCache()
    {
        store.reset();
        Store::Options options;
        options.maxMemoryStorageSize = 1;
        store = w->makeStore(options);
        QCoro::waitFor(store->loadAsync()); // A from the file, in memory
        store->saveAnalysis(folder("B"), w->clock.now(), makeResult(1)); // trims A into the cache
        QVERIFY(!store->memoryContains("Media:A"));
        const auto entries = store->applyRemovedMatches({{a, a + "/x.mov"}});
        QCOMPARE(entries.size(), 1);
        QVERIFY(store->memoryContains("Media:A"));
        QCOMPARE(store->makeSaveSnapshot().value("Media:A").analysisResult.usedFiles, 1);
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisUpdates)
#include "tst_folderanalysisupdates.moc"

#include "FolderAnalysisTesting.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestFolderAnalysisRemoval : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> w;

    QString folder(const QString &relative) const { return w->media + u'/' + relative; }
    QStringList fileKeys() const { return w->readJsonObject(w->recordsPath()).keys(); }

    std::unique_ptr<Store> loadedStore(Store::Options options = {})
    {
        auto store = w->makeStore(options);
        QCoro::waitFor(store->loadAsync());
        return store;
    }
    void save(Store &store, const QString &path)
    {
        store.saveAnalysis(path, w->clock.now(), makeResult(1, {path + "/used.mov"}));
        w->clock.advance(10ms);
    }

private slots:
    void init() { w = std::make_unique<FolderAnalysisWorld>(); }
    void cleanup() { w.reset(); }

    void underPathTakesTheFolderAndItsTree_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("folder") << "Projects" << QStringList{"Media:Projects2"};
        QTest::newRow("folder with a trailing slash") << "Projects/" << QStringList{"Media:Projects2"};
        QTest::newRow("nothing below") << "Elsewhere" << QStringList{"Media:Projects", "Media:Projects/Day 1/A", "Media:Projects2"};
        QTest::newRow("the root") << "/" << QStringList{};
    }
    void underPathTakesTheFolderAndItsTree()
    {
        QFETCH(QString, argument);
        QFETCH(QStringList, kept);
        auto store = loadedStore();
        for (const char *f : {"Projects", "Projects/Day 1/A", "Projects2"})
            save(*store, folder(QString::fromUtf8(f)));
        w->runSave(*store);
        const QByteArray before = [&] {
            QFile f(w->recordsPath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        store->removeAnalysesUnderPath(argument == "/" ? argument : folder(argument));
        w->settle(*store);
        QCOMPARE(store->makeSaveSnapshot().keys().size(), kept.size());
        if (kept.size() == 3) {
            QFile f(w->recordsPath()); // nothing removed: nothing written
            f.open(QIODevice::ReadOnly);
            QCOMPARE(f.readAll(), before);
        } else {
            QCOMPARE(fileKeys(), kept);
            QVERIFY(!store->pathToStableKeyIndex().contains(folder("Projects")));
        }
    }

    void removingOneFolder()
    {
        auto store = loadedStore();
        save(*store, folder("A"));
        save(*store, folder("B"));
        w->runSave(*store);
        store->removeAnalysis(folder("A"));
        QVERIFY(!store->memoryContains("Media:A"));
        QVERIFY(!store->cacheContains("Media:A"));
        QVERIFY(!store->pathToStableKeyIndex().contains(folder("A")));
        w->settle(*store);
        QCOMPARE(fileKeys(), QStringList{"Media:B"});

        // No record: the unchanged store is written all the same.
        QFile::remove(w->recordsPath());
        store->removeAnalysis(folder("Nothing"));
        w->settle(*store);
        QCOMPARE(fileKeys(), QStringList{"Media:B"});

        store->removeAnalysis(folder("B"));
        w->settle(*store);
        QVERIFY(QFile::exists(w->recordsPath()));
        QVERIFY(w->readJsonObject(w->recordsPath()).isEmpty());
    }

    void removingAListOfFolders()
    {
        auto store = loadedStore();
        save(*store, folder("A"));
        save(*store, folder("B"));
        save(*store, QStringLiteral("/srv/plain"));
        QCoro::waitFor(store->removeRecordsAsync({}));
        QCoro::waitFor(store->removeRecordsAsync({folder("A"), QStringLiteral("/srv/plain")}));
        w->settle(*store);
        QCOMPARE(fileKeys(), QStringList{"Media:B"});
        QCoro::waitFor(store->removeAnalysesAsync(folder("B")));
        w->settle(*store);
        QVERIFY(w->readJsonObject(w->recordsPath()).isEmpty());
    }

    void cachedOverflowIsSeenByRemovals()
    {
        Store::Options options;
        options.maxMemoryStorageSize = 2;
        auto store = loadedStore(options);
        for (const char *f : {"Tree/Old", "Kept/Old", "Tree/New", "Kept/New", "Other"})
            save(*store, folder(QString::fromUtf8(f)));
        QVERIFY(!store->memoryContains("Media:Tree/Old"));
        QVERIFY(!store->memoryContains("Media:Kept/Old"));

        // Removing another folder keeps the cached record, in the file too.
        store->removeAnalysis(folder("Other"));
        w->settle(*store);
        QVERIFY(fileKeys().contains("Media:Kept/Old"));

        // Removing a tree takes its cached records along.
        store->removeAnalysesUnderPath(folder("Tree"));
        w->settle(*store);
        QCOMPARE(fileKeys(), (QStringList{"Media:Kept/New", "Media:Kept/Old"}));
        QVERIFY(!store->allMatchedFilePaths().contains(folder("Tree/Old/used.mov")));
    }

    void deletingTheFiles()
    {
        auto store = loadedStore();
        LogCapture log;
        store->deleteStorageFiles(); // neither file exists
        QVERIFY(log.lines().isEmpty());
        QVERIFY(QFileInfo(w->env.storageFolder()).isDir());

        save(*store, folder("A"));
        w->runSave(*store);
        QCoro::waitFor(store->recordTombstones({{folder("A"), folder("A/used.mov")}}));
        QVERIFY(QFile::exists(w->tombstonesPath()));
        save(*store, folder("B")); // a save is pending
        store->deleteStorageFiles();
        QVERIFY(!QFile::exists(w->recordsPath()));
        QVERIFY(!QFile::exists(w->tombstonesPath()));
        QVERIFY(!store->isLoaded());
        QCOMPARE(store->tombstoneGeneration(), 0);
        w->runSave(*store); // finds nothing to write
        QVERIFY(!QFile::exists(w->recordsPath()));
        QVERIFY(QCoro::waitFor(store->loadAsync()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisRemoval)
#include "tst_folderanalysisremoval.moc"

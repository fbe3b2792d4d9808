#include "LibraryRecordFixture.h"

#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "support/FakeClock.h"
#include "support/GlobalPoolBlocker.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <unistd.h>

using namespace rc;
using namespace std::chrono_literals;
using Records = FCPLibraryStorageManager::Records;

namespace {

const QDateTime kOld(QDate(2025, 12, 1), QTime(10, 0), Qt::UTC);
const QDateTime kNew(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
const QString kLibA = "/Volumes/Media/A.fcpbundle";
const QString kLibB = "/Volumes/Media/B.fcpbundle";
const QString kLibC = "/Volumes/Media/C.fcpbundle";

QString storePath()
{
    return storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeStoreFile(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(storageFolderPath()));
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Written with spaces the store never writes, so a rewrite shows in the bytes.
QByteArray fileOf(const Records &records)
{
    QJsonObject root;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        root.insert(it.key(), it->toJson());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QStringList sortedKeys(const Records &records)
{
    QStringList keys = records.keys();
    keys.sort();
    return keys;
}

// What the file holds, read the way the store reads it at its next start.
Records recordsOnDisk()
{
    Records out;
    const QJsonObject root = QJsonDocument::fromJson(fileBytes(storePath())).object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (auto record = StoredLibraryData::fromJson(it.value(), it.key()))
            out.insert(it.key(), *record);
    return out;
}

QList<ProfileEvent> eventsNamed(const P2RestartProfiler &profiler, const QString &name)
{
    QList<ProfileEvent> out;
    for (const ProfileEvent &event : profiler.events())
        if (event.name == name)
            out.append(event);
    return out;
}

QCoro::Task<> loadThenSave(FCPLibraryStorageManager *store, QString path, StoredLibraryData record)
{
    co_await store->loadAsync();
    store->saveLibraryData(path, record);
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class TestLibraryStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::FakeClock> m_clock;
    std::unique_ptr<P2RestartProfiler> m_profiler;

    std::unique_ptr<FCPLibraryStorageManager> newStore()
    {
        return std::make_unique<FCPLibraryStorageManager>(*m_clock, *m_profiler);
    }

    Records load(FCPLibraryStorageManager &store) { return QCoro::waitFor(store.loadAsync()); }

    // Lets the debounce fall due and its background write end.
    void passDebounce(FCPLibraryStorageManager &store)
    {
        m_clock->advance(300ms);
        store.waitForWrites();
        test::drainEvents();
    }

    void waitForHydration(FCPLibraryStorageManager &store)
    {
        QTRY_VERIFY(!store.isHydrating());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_clock = std::make_unique<test::FakeClock>();
        m_profiler = std::make_unique<P2RestartProfiler>(*m_clock);
    }
    void cleanup()
    {
        m_profiler.reset();
        m_clock.reset();
        m_env.reset();
    }

    void savedRecordsComeBackAfterARestart()
    {
        {
            auto store = newStore();
            QVERIFY(load(*store).isEmpty());
            store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew, 3));
            store->saveLibraryData(kLibB, test::makeLibraryRecord(kLibB, kOld));
            passDebounce(*store);
        }
        QVERIFY(QFile::exists(storePath()));
        auto again = newStore();
        const Records loaded = load(*again);
        QCOMPARE(sortedKeys(loaded), (QStringList{kLibA, kLibB}));
        QCOMPARE(loaded[kLibA].storedAt, kNew);
        QCOMPARE(loaded[kLibA].originalFiles->size(), 3);
        QCOMPARE(loaded[kLibA].info.url, kLibA);
        QVERIFY(again->hasLoadedFromDisk());
    }

    void loadingALoadedStoreLeavesItsRecordsInPlace()
    {
        auto store = newStore();
        QVERIFY(load(*store).isEmpty());
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew, 2));
        // A second load hands out the loaded dictionary; it must stay in the store.
        QCOMPARE(load(*store).size(), 1);
        QCOMPARE(load(*store).size(), 1);
        QCOMPARE(store->allLibraryData().size(), 1);
        QVERIFY(store->libraryData(kLibA));
    }

    void unreadableContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("survivors");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<int>("skipped"); // records the read could not decode

        const Records good{{kLibA, test::makeLibraryRecord(kLibA, kOld)}};
        QTest::newRow("missing file: empty, silent") << QByteArray() << QStringList() << false << false << 0;

        QJsonObject old = test::makeLibraryRecord(kLibB, kOld).toJson().toObject();
        old.insert("version", 2);
        QJsonObject onlyOld{{kLibB, old}};
        QTest::newRow("one record of version 2")
            << QJsonDocument(onlyOld).toJson() << QStringList() << true << true << 1;

        QJsonObject mixed = QJsonDocument::fromJson(fileOf(good)).object();
        mixed.insert(kLibB, old);
        mixed.insert(kLibC, QJsonObject{{"version", 9}});
        QTest::newRow("bad records cost themselves alone")
            << QJsonDocument(mixed).toJson() << QStringList{kLibA} << true << true << 2;

        const QByteArray whole = fileOf(good);
        QTest::newRow("truncated file") << whole.left(whole.size() / 2) << QStringList() << true << true << 0;
    }
    void unreadableContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, survivors);
        QFETCH(bool, logged);
        QFETCH(bool, keptAside);
        QFETCH(int, skipped);
        if (!content.isEmpty())
            writeStoreFile(content);

        test::LogCapture log;
        auto store = newStore();
        QCOMPARE(sortedKeys(load(*store)), survivors);
        QVERIFY(store->hasLoadedFromDisk());
        QCOMPARE(!log.linesContaining("저장소 로드 실패 (async): ").isEmpty(), logged);
        if (QTest::currentDataTag() == QByteArray("one record of version 2"))
            QVERIFY(!log.linesContaining("저장소 버전 불일치: 2 < 3").isEmpty());
        QCOMPARE(log.linesContaining("읽지 못한 기록").size(), skipped > 0 ? 1 : 0);
        QCOMPARE(log.linesContaining(QStringLiteral("읽지 못한 기록 %1개를 건너뜀").arg(skipped)).size(), skipped > 0 ? 1 : 0);
        QCOMPARE(store->lastReadWasIncomplete(), keptAside);

        // The first write keeps what could not be read beside the new file.
        store->saveLibraryData(kLibC, test::makeLibraryRecord(kLibC, kNew));
        passDebounce(*store);
        // The records in memory are still the partial read's: what the file
        // held beyond them stays unknown after the write that kept it aside
        // (a recovery asking later must not take the store for whole).
        QCOMPARE(store->lastReadWasIncomplete(), keptAside);
        const QStringList aside =
            QDir(storageFolderPath()).entryList({"library_storage.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside)
            QCOMPARE(fileBytes(storageFolderPath() + '/' + aside[0]), content);
        QStringList expected = survivors;
        expected.append(kLibC);
        QCOMPARE(sortedKeys(recordsOnDisk()), expected);

        // Only the first write moves a file aside.
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew));
        passDebounce(*store);
        QCOMPARE(QDir(storageFolderPath()).entryList({"library_storage.json.unreadable-*"}, QDir::Files).size(),
                 keptAside ? 1 : 0);
    }

    void aFailedWriteKeepsTheRecordsInMemory()
    {
        auto store = newStore();
        load(*store);
        // Root writes through a read-only folder, so then the folder's place
        // is taken by a file, which no one can write into.
        const QString folder = storageFolderPath();
        if (runningAsRoot()) {
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        test::LogCapture log;
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew));
        passDebounce(*store);
        QCOMPARE(log.linesContaining("JSON 저장소 저장 실패 (debounce flush): ").size(), 1);
        QVERIFY(!store->writeToDisk(*store->memoryStorage()));
        QCOMPARE(log.linesContaining("JSON 저장소 저장 실패: ").size(), 1);
        QVERIFY(store->libraryData(kLibA).has_value());

        // Not retried; the next write carries the record.
        if (runningAsRoot())
            QVERIFY(QFile::remove(folder));
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        store->flushNow();
        QCOMPARE(sortedKeys(recordsOnDisk()), QStringList{kLibA});
    }

    void savesBeforeTheLoadAreMergedOverTheFile()
    {
        writeStoreFile(fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)},
                               {kLibB, test::makeLibraryRecord(kLibB, kOld)}}));
        auto store = newStore();
        test::GlobalPoolBlocker blocker;
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew));
        QVERIFY(store->isHydrating());
        QCOMPARE(store->pendingUpdateCount(), 1);
        QVERIFY(store->lruCache().contains(kLibA));
        QCOMPARE(store->libraryData(kLibA)->storedAt, kNew); // from the pending records
        store->saveLibraryData(kLibC, test::makeLibraryRecord(kLibC, kNew));
        QCOMPARE(sortedKeys(store->allLibraryData()), (QStringList{kLibA, kLibC}));
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
        QVERIFY(!store->hasLoadedFromDisk());

        blocker.release();
        waitForHydration(*store);
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
        QCOMPARE(store->pendingUpdateCount(), 0);
        const Records merged = store->allLibraryData();
        QCOMPARE(sortedKeys(merged), (QStringList{kLibA, kLibB, kLibC}));
        QCOMPARE(merged[kLibA].storedAt, kNew);
        // The merge writes at once.
        const Records onDisk = recordsOnDisk();
        QCOMPARE(sortedKeys(onDisk), (QStringList{kLibA, kLibB, kLibC}));
        QCOMPARE(onDisk[kLibA].storedAt, kNew);
    }

    void aMergeOfUnchangedRecordsWritesNothing()
    {
        const QByteArray original = fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)}});
        writeStoreFile(original);
        auto store = newStore();
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kOld));
        waitForHydration(*store);
        QCOMPARE(store->allLibraryData().size(), 1);
        QCOMPARE(fileBytes(storePath()), original);
    }

    void aSaveBetweenTheLoadAndTheMergeSurvives()
    {
        writeStoreFile(fileOf({{kLibB, test::makeLibraryRecord(kLibB, kOld)}}));
        auto store = newStore();
        test::GlobalPoolBlocker blocker;
        // This waiter resumes first, installs the load and saves the newest
        // record of A before the hydration gets to merge its older one.
        auto first = loadThenSave(store.get(), kLibA, test::makeLibraryRecord(kLibA, kNew));
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kOld));
        QVERIFY(store->isHydrating());
        blocker.release();
        QCoro::waitFor(first);
        waitForHydration(*store);
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
        QCOMPARE(store->libraryData(kLibA)->storedAt, kNew);
        store->flushNow();
        QCOMPARE(recordsOnDisk()[kLibA].storedAt, kNew);
        QCOMPARE(sortedKeys(recordsOnDisk()), (QStringList{kLibA, kLibB}));
    }

    void overlappingLoadsShareOneRead()
    {
        writeStoreFile(fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)}}));
        auto store = newStore();
        test::GlobalPoolBlocker blocker;
        auto preload = store->preloadAsync();
        auto lookup = store->libraryDataAsync(kLibA);
        auto plain = store->loadAsync();
        blocker.release();
        QCOMPARE(QCoro::waitFor(plain).size(), 1);
        QCOMPARE(QCoro::waitFor(lookup)->storedAt, kOld);
        QCoro::waitFor(preload);
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.decoded").size(), 1);
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.decoded")[0].context->value("entries"), QString("1"));
        const auto preloadEnd = eventsNamed(*m_profiler, "preload.fcpLibrary");
        QCOMPARE(preloadEnd.size(), 2);
        QCOMPARE(preloadEnd[1].context->value("entries"), QString("1"));

        // A loaded store's preload reads nothing.
        QCoro::waitFor(store->preloadAsync());
        const auto skip = eventsNamed(*m_profiler, "preload.fcpLibrary.skip");
        QCOMPARE(skip.size(), 1);
        QCOMPARE(skip[0].context->value("entries"), QString("1"));
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
    }

    void lookupsGoPendingThenMemoryThenCache()
    {
        auto store = newStore();
        load(*store);
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew));
        store->memoryStorage()->remove(kLibA); // the bootstrap edits memory in place
        QCOMPARE(store->libraryData(kLibA)->storedAt, kNew);
        QVERIFY(!store->libraryData(kLibB));
        QVERIFY(!QCoro::waitFor(store->libraryDataAsync(kLibB)));
    }

    void tenSavesWithinTheDebounceWriteOnce()
    {
        auto store = newStore();
        load(*store);
        const QStringList paths{kLibA, kLibB, kLibC};
        for (int i = 0; i < 10; ++i) {
            if (i > 0)
                m_clock->advance(29ms);
            store->saveLibraryData(paths[i % 3], test::makeLibraryRecord(paths[i % 3], kNew.addSecs(i)));
        }
        QCOMPARE(eventsNamed(*m_profiler, "persist.fcpLibrary.scheduled").size(), 10);
        QCOMPARE(eventsNamed(*m_profiler, "persist.fcpLibrary.scheduled")[0].context->value("key"),
                 QString("A.fcpbundle"));
        m_clock->advance(299ms);
        store->waitForWrites();
        QVERIFY(!QFile::exists(storePath()));

        m_clock->advance(1ms);
        store->waitForWrites();
        QTRY_COMPARE(eventsNamed(*m_profiler, "persist.fcpLibrary.flushed").size(), 1);
        const auto flushed = eventsNamed(*m_profiler, "persist.fcpLibrary.flushed")[0];
        QCOMPARE(flushed.context->value("keys"), QString("3"));
        QCOMPARE(flushed.context->value("totalEntries"), QString("3"));
        QCOMPARE(recordsOnDisk()[kLibA].storedAt, kNew.addSecs(9));

        m_clock->advance(1000ms);
        store->waitForWrites();
        test::drainEvents();
        QCOMPARE(eventsNamed(*m_profiler, "persist.fcpLibrary.flushed").size(), 1);
    }

    void aPersistWithNothingLoadedWritesNothing()
    {
        const QByteArray original = fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)}});
        writeStoreFile(original);
        auto store = newStore();
        store->schedulePersist(kLibA);
        passDebounce(*store);
        QCOMPARE(fileBytes(storePath()), original);
        QVERIFY(eventsNamed(*m_profiler, "persist.fcpLibrary.flushed").isEmpty());
    }

    void removeLibrariesOfAFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("removed");
        const QStringList inside{"/Volumes/Media/A.fcpbundle", "/Volumes/Media/Projects/P.fcpbundle",
                                 "/Volumes/Other/../Media/Old.fcpbundle"};
        QTest::newRow("folder") << "/Volumes/Media" << inside;
        QTest::newRow("folder with trailing slash") << "/Volumes/Media/" << inside;
        QTest::newRow("unstandardized folder") << "/Volumes/Media/Projects/.." << inside;
        QTest::newRow("the library itself") << "/Volumes/Media/A.fcpbundle" << QStringList{"/Volumes/Media/A.fcpbundle"};
        QTest::newRow("nothing inside") << "/Volumes/Nothing" << QStringList();
        QTest::newRow("empty path removes nothing") << "" << QStringList();
    }
    void removeLibrariesOfAFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, removed);
        Records records{
            {"/Volumes/Media/A.fcpbundle", test::makeLibraryRecord("/Volumes/Media/A.fcpbundle", kOld)},
            {"/Volumes/Media/Projects/P.fcpbundle", test::makeLibraryRecord("/Volumes/Media/Projects/P.fcpbundle", kOld)},
            {"/Volumes/Media2/A.fcpbundle", test::makeLibraryRecord("/Volumes/Media2/A.fcpbundle", kOld)},
        };
        // Keyed by an unstandardized path; found through its info.url.
        StoredLibraryData old = test::makeLibraryRecord("/Volumes/Media/Old.fcpbundle", kOld);
        records.insert("/Volumes/Other/../Media/Old.fcpbundle", old);
        const QByteArray original = fileOf(records);
        writeStoreFile(original);

        auto store = newStore();
        load(*store);
        const auto result = store->removeLibraries(folder);
        QStringList keys;
        for (const auto &entry : result) {
            keys.append(entry.key);
            QCOMPARE(entry.oldData.storedAt, kOld);
        }
        keys.sort();
        QCOMPARE(keys, removed);
        for (const QString &key : removed) {
            QVERIFY(!store->libraryData(key));
            QVERIFY(!store->lruCache().contains(key));
        }
        QVERIFY(store->libraryData("/Volumes/Media2/A.fcpbundle"));
        if (removed.isEmpty()) {
            QCOMPARE(fileBytes(storePath()), original);
        } else {
            QCOMPARE(recordsOnDisk().size(), 4 - removed.size());
            for (const QString &key : removed)
                QVERIFY(!recordsOnDisk().contains(key));
        }
    }

    void aRemovalBeforeTheLoadNeitherDropsNorRevivesRecords_data()
    {
        QTest::addColumn<bool>("byFolder");
        QTest::newRow("removeLibraryData") << false;
        QTest::newRow("removeLibraries") << true;
    }
    void aRemovalBeforeTheLoadNeitherDropsNorRevivesRecords()
    {
        QFETCH(bool, byFolder);
        writeStoreFile(fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)},
                               {kLibB, test::makeLibraryRecord(kLibB, kOld)}}));
        auto store = newStore();
        test::GlobalPoolBlocker blocker; // the removal finds the load still queued
        store->saveLibraryData(kLibC, test::makeLibraryRecord(kLibC, kNew)); // starts the hydration
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew)); // pending, then removed
        if (byFolder) {
            const auto removed = store->removeLibraries(kLibA + "/");
            QCOMPARE(removed.size(), 1);
            QCOMPARE(removed[0].oldData.storedAt, kNew);
        } else {
            store->removeLibraryData(kLibA);
        }
        QCOMPARE(sortedKeys(recordsOnDisk()), (QStringList{kLibB, kLibC}));
        waitForHydration(*store);
        QCOMPARE(sortedKeys(store->allLibraryData()), (QStringList{kLibB, kLibC}));
        QVERIFY(!store->libraryData(kLibA));
        store->flushNow();
        QCOMPARE(sortedKeys(recordsOnDisk()), (QStringList{kLibB, kLibC}));
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
    }

    void deleteStorageFileEmptiesTheStore()
    {
        auto store = newStore();
        load(*store);
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kOld));
        store->saveLibraryData(kLibB, test::makeLibraryRecord(kLibB, kOld));
        store->flushNow();
        store->renderCacheValidatedThisLaunch().insert(kLibA);
        store->saveLibraryData(kLibB, test::makeLibraryRecord(kLibB, kNew)); // pending debounce

        store->deleteStorageFile();
        QVERIFY(!QFile::exists(storePath()));
        QVERIFY(QFileInfo(storageFolderPath()).isDir());
        QVERIFY(!store->libraryData(kLibA));
        QVERIFY(!store->libraryData(kLibB));
        QVERIFY(store->renderCacheValidatedThisLaunch().isEmpty());
        QVERIFY(!store->hasLoadedFromDisk());
        passDebounce(*store);
        QVERIFY(!QFile::exists(storePath())); // the cancelled debounce wrote nothing

        store->saveLibraryData(kLibC, test::makeLibraryRecord(kLibC, kNew));
        passDebounce(*store);
        QCOMPARE(sortedKeys(recordsOnDisk()), QStringList{kLibC});
        QCOMPARE(eventsNamed(*m_profiler, "loadAsync.fcpLibrary.start").size(), 1);
    }

    void terminationWritesTheLoadedDictionary()
    {
        auto store = newStore();
        writeStoreFile(fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)}}));
        load(*store);
        QVERIFY(QFile::remove(storePath()));
        TerminationFlush::shared().flushAll(); // nothing pending, still written
        QCOMPARE(sortedKeys(recordsOnDisk()), QStringList{kLibA});
    }

    // The records are encoded on several threads inside each write; the
    // termination's write still lands after the background one in flight.
    void terminationDuringABackgroundWriteLandsLast()
    {
        auto store = newStore();
        load(*store);
        for (const QString &path : {kLibA, kLibB, kLibC})
            store->saveLibraryData(path, test::makeLibraryRecord(path, kOld, 3000));
        m_clock->advance(300ms); // the background write starts
        store->saveLibraryData(kLibA, test::makeLibraryRecord(kLibA, kNew, 3000));
        TerminationFlush::shared().flushAll();
        store->waitForWrites();
        test::drainEvents();
        const Records onDisk = recordsOnDisk();
        QCOMPARE(sortedKeys(onDisk), (QStringList{kLibA, kLibB, kLibC}));
        QCOMPARE(onDisk[kLibA].storedAt, kNew);
        QCOMPARE(onDisk[kLibA].symbolicLinkFiles->size(), 3000);
    }

    void afterAFactoryResetNothingIsSavedOrWritten()
    {
        const QByteArray original = fileOf({{kLibA, test::makeLibraryRecord(kLibA, kOld)}});
        writeStoreFile(original);
        auto store = newStore();
        load(*store);
        store->saveLibraryData(kLibB, test::makeLibraryRecord(kLibB, kNew)); // debounce pending
        store->renderCacheValidatedThisLaunch().insert(kLibA);

        store->prepareForFactoryReset();
        QVERIFY(!store->memoryStorage());
        QVERIFY(!store->hasLoadedFromDisk());
        QCOMPARE(store->lruCache().count(), 0);
        QVERIFY(store->renderCacheValidatedThisLaunch().isEmpty());
        store->saveLibraryData(kLibC, test::makeLibraryRecord(kLibC, kNew));
        QVERIFY(!store->libraryData(kLibC));
        QCOMPARE(store->pendingUpdateCount(), 0);
        passDebounce(*store);
        TerminationFlush::shared().flushAll();
        store->waitForWrites();
        QCOMPARE(fileBytes(storePath()), original);
    }
};

QTEST_GUILESS_MAIN(TestLibraryStore)
#include "tst_librarystore.moc"

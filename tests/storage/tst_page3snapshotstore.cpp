#include "storage/Page3SnapshotStorageManager.h"

#include "core/BookmarkResolution.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::await;
using namespace std::chrono_literals;

namespace {

Page3PreprocessSnapshot snapshotOf(const QString &fileName)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = fileName;
    file.url = QStringLiteral("/L.fcpbundle/E.fcpevent/Original Media/") + fileName;
    Page3PreprocessSnapshot snapshot;
    snapshot.flatFiles = {file};
    snapshot.fileByID.insert(file.id, file);
    snapshot.groupedFiles = {EventGroup{QStringLiteral("E"), QStringLiteral("E"), {file}}};
    snapshot.eventPathMap.insert(QStringLiteral("/L.fcpbundle/E.fcpevent"), QStringLiteral("E"));
    snapshot.fileEventNameMap.insert(file.id, QStringLiteral("E"));
    snapshot.fileVolumeNameMap.insert(file.id, QStringLiteral("Macintosh HD"));
    snapshot.originalLibraryNameMap.insert(file.id, QStringLiteral("L"));
    snapshot.createdAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    return snapshot;
}

QString firstFileName(const std::optional<Page3PreprocessSnapshot> &snapshot)
{
    return snapshot && !snapshot->flatFiles.isEmpty() ? snapshot->flatFiles.first().name : QString();
}

} // namespace

class Page3SnapshotStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }
    void init() { QDir(Page3SnapshotStorageManager::folderPath()).removeRecursively(); }

    void filesAreNamedByTheShortDigestInTheirOwnFolder()
    {
        const QString path = QStringLiteral("/Volumes/Work/Trip.fcpbundle");
        QCOMPARE(Page3SnapshotStorageManager::snapshotKey(path), sha256Hex(path).left(16));
        QCOMPARE(Page3SnapshotStorageManager::filePath(path),
                 m_env->storageFolder() + "/page3_snapshots/" + sha256Hex(path).left(16) + ".json");
    }

    // The cache counts each snapshot by its files: ten small ones stay, two
    // of 100,000 files (130 MB each) do not fit the 200 MB bound together,
    // and one over the bound alone is still kept, alone.
    void cachedSnapshotsCostTheirFiles()
    {
        test::FakeClock clock;
        Page3SnapshotStorageManager store(clock);
        for (int i = 0; i < 10; ++i)
            store.saveSnapshot(QStringLiteral("/S%1.fcpbundle").arg(i), snapshotOf(QStringLiteral("a.mov")));
        for (int i = 0; i < 10; ++i)
            QVERIFY(store.isCached(QStringLiteral("/S%1.fcpbundle").arg(i)));
        QCOMPARE(store.cachedCost(), 10 * Page3SnapshotTraits::entryCost);

        Page3PreprocessSnapshot large = snapshotOf(QStringLiteral("a.mov"));
        large.flatFiles.resize(100000);
        QCOMPARE(Page3SnapshotTraits::costOf(large), 100000 * Page3SnapshotTraits::bytesPerFile);
        store.saveSnapshot(QStringLiteral("/Large 1.fcpbundle"), large);
        store.saveSnapshot(QStringLiteral("/Large 2.fcpbundle"), large);
        QVERIFY(store.isCached(QStringLiteral("/Large 2.fcpbundle")));
        QVERIFY(!store.isCached(QStringLiteral("/Large 1.fcpbundle")));
        QVERIFY(store.cachedCost() <= Page3SnapshotTraits::cacheBytes);

        Page3PreprocessSnapshot huge = large;
        huge.flatFiles.resize(400000);
        store.saveSnapshot(QStringLiteral("/Huge.fcpbundle"), huge);
        QVERIFY(store.isCached(QStringLiteral("/Huge.fcpbundle")));
        QCOMPARE(store.cachedCost(), Page3SnapshotTraits::cacheBytes);
        store.clearAll();
    }

    void aSavedSnapshotIsWrittenASecondLaterAndReadBackByAFreshStore()
    {
        test::FakeClock clock;
        const QString library = QStringLiteral("/L.fcpbundle");
        {
            Page3SnapshotStorageManager store(clock);
            QSignalSpy persisted(&store, &Page3SnapshotStorageManager::persisted);
            store.saveSnapshot(library, snapshotOf(QStringLiteral("a.mov")));
            QCOMPARE(firstFileName(await(store.loadSnapshot(library))), QStringLiteral("a.mov"));
            clock.advance(999ms);
            test::drainEvents();
            QVERIFY(!QFile::exists(Page3SnapshotStorageManager::filePath(library)));
            clock.advance(1ms);
            QVERIFY(persisted.wait(5000));
            QVERIFY(persisted.first().first().toBool());
        }
        Page3SnapshotStorageManager fresh(clock);
        QVERIFY(!fresh.isCached(library));
        const std::optional<Page3PreprocessSnapshot> read = await(fresh.loadSnapshot(library));
        QVERIFY(read);
        QCOMPARE(firstFileName(read), QStringLiteral("a.mov"));
        QCOMPARE(read->fileEventNameMap.value(read->flatFiles.first().id), QStringLiteral("E"));
        QVERIFY(fresh.isCached(library));
    }

    void aRemovalBeforeThePendingWriteLeavesNoFileAndNoCopy()
    {
        test::FakeClock clock;
        Page3SnapshotStorageManager store(clock);
        const QString removed = QStringLiteral("/A.fcpbundle");
        const QString kept = QStringLiteral("/A 2.fcpbundle");
        store.saveSnapshot(removed, snapshotOf(QStringLiteral("a.mov")));
        store.saveSnapshot(kept, snapshotOf(QStringLiteral("b.mov")));
        store.removeSnapshot(removed);
        QSignalSpy persisted(&store, &Page3SnapshotStorageManager::persisted);
        clock.advance(1000ms);
        QVERIFY(persisted.wait(5000));
        store.waitForFileWork();
        QVERIFY(!QFile::exists(Page3SnapshotStorageManager::filePath(removed)));
        QVERIFY(QFile::exists(Page3SnapshotStorageManager::filePath(kept)));
        QVERIFY(!await(store.loadSnapshot(removed)));
        QCOMPARE(firstFileName(await(store.loadSnapshot(kept))), QStringLiteral("b.mov"));
    }

    void aSaveWhileTheFileIsReadIsNotReplacedByTheOlderFile()
    {
        test::FakeClock clock;
        const QString library = QStringLiteral("/L.fcpbundle");
        {
            Page3SnapshotStorageManager writer(clock);
            writer.saveSnapshot(library, snapshotOf(QStringLiteral("old.mov")));
            writer.flushNow();
        }
        Page3SnapshotStorageManager store(clock);
        QCoro::Task<std::optional<Page3PreprocessSnapshot>> reading = store.loadSnapshot(library);
        store.saveSnapshot(library, snapshotOf(QStringLiteral("new.mov")));
        QCOMPARE(firstFileName(await(std::move(reading))), QStringLiteral("old.mov"));
        QCOMPARE(firstFileName(store.cachedSnapshot(library)), QStringLiteral("new.mov"));
    }

    void aFactoryResetEmptiesTheStoreAndWritesNothingAfterwards()
    {
        test::FakeClock clock;
        Page3SnapshotStorageManager store(clock);
        const QString library = QStringLiteral("/L.fcpbundle");
        store.saveSnapshot(library, snapshotOf(QStringLiteral("a.mov")));
        store.flushNow();
        QVERIFY(QFile::exists(Page3SnapshotStorageManager::filePath(library)));
        store.saveSnapshot(QStringLiteral("/M.fcpbundle"), snapshotOf(QStringLiteral("m.mov")));

        store.factoryReset();
        store.waitForFileWork();
        QVERIFY(!QDir(Page3SnapshotStorageManager::folderPath()).exists());
        QVERIFY(!store.isCached(library));

        store.saveSnapshot(library, snapshotOf(QStringLiteral("b.mov")));
        store.removeSnapshot(library);
        clock.advance(2000ms);
        test::drainEvents();
        store.flushNow();
        store.waitForFileWork();
        QVERIFY(!QDir(Page3SnapshotStorageManager::folderPath()).exists());
        QVERIFY(!store.isCached(library));
        QVERIFY(!store.hasPendingSaves());
    }

    void clearAllDropsTheFolderButKeepsTheStoreWorking()
    {
        test::FakeClock clock;
        Page3SnapshotStorageManager store(clock);
        const QString library = QStringLiteral("/L.fcpbundle");
        store.saveSnapshot(library, snapshotOf(QStringLiteral("a.mov")));
        store.clearAll();
        store.waitForFileWork();
        QVERIFY(!store.isCached(library));
        QVERIFY(!store.hasPendingSaves());
        store.saveSnapshot(library, snapshotOf(QStringLiteral("b.mov")));
        store.flushNow();
        QVERIFY(QFile::exists(Page3SnapshotStorageManager::filePath(library)));
    }
};

QTEST_GUILESS_MAIN(Page3SnapshotStoreTest)
#include "tst_page3snapshotstore.moc"

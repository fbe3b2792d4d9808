#include "crossindex/CrossStoreIdleWorker.h"
#include "crossindex/CrossStoreRowBuilding.h"

#include "core/BookmarkResolution.h"
#include "core/VolumePaths.h"

#include "CrossStoreTesting.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace rc;
using namespace std::chrono_literals;

namespace {

FCPMediaFile mediaFile(const QString &path)
{
    FCPMediaFile file;
    file.url = path;
    file.name = path.section(QLatin1Char('/'), -1);
    file.sizeBytes = 5;
    return file;
}

StoredLibraryData record(QList<FCPMediaFile> originals)
{
    StoredLibraryData data;
    data.libraryModificationDate = QDateTime(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
    data.originalFiles = originals;
    return data;
}

} // namespace

class TestCrossStoreIdleWorker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> m_fx;
    std::unique_ptr<CrossStoreIdleWorker> m_worker;
    QHash<QString, StoredLibraryData> m_records;
    QHash<QString, MediaFolder> m_folders;
    int m_libraryLoads = 0;

    void run(std::chrono::milliseconds total)
    {
        for (auto elapsed = 0ms; elapsed < total; elapsed += 10ms) {
            m_fx->clock.advance(10ms);
            m_fx->settle();
        }
    }
    qint64 count(const QString &sql) { return test::countRows(m_fx->store->db().connection(), sql); }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::StoreFixture>();
        m_records.clear();
        m_folders.clear();
        m_libraryLoads = 0;
        CrossStoreIdleWorker::Sources sources;
        sources.libraries = [this]() -> QCoro::Task<QHash<QString, StoredLibraryData>> {
            ++m_libraryLoads;
            // co_return of a member would move out of it: hand back a copy.
            QHash<QString, StoredLibraryData> copy = m_records;
            co_return copy;
        };
        sources.folderAtPath = [this](const QString &path) -> std::optional<MediaFolder> {
            if (auto it = m_folders.constFind(path); it != m_folders.constEnd())
                return it.value();
            return std::nullopt;
        };
        sources.folderPaths = [this] { return m_folders.keys(); };
        m_worker = std::make_unique<CrossStoreIdleWorker>(*m_fx->queue, *m_fx->store, m_fx->clock, sources);
    }
    void cleanup()
    {
        m_worker.reset();
        m_fx->settle();
        m_fx.reset();
    }

    void burstOfMarksBecomesOneSyncAfterTheDebounce()
    {
        const QString lib = QStringLiteral("/Volumes/M/Wedding.fcpbundle");
        m_records.insert(lib, record({mediaFile(QStringLiteral("/m/a.mov")), mediaFile(QStringLiteral("/m/b.mov"))}));
        m_worker->start();
        m_worker->start();
        for (int i = 0; i < 10; ++i)
            m_fx->queue->mark(CrossStoreDirtyQueue::Kind::library, lib, CrossStoreDirtyQueue::Op::sync);
        run(400ms);
        QCOMPARE(m_libraryLoads, 0);
        run(200ms);
        QCOMPARE(m_libraryLoads, 1);
        QCOMPARE(count(QStringLiteral("SELECT ref_count FROM cross_library_scan")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_scan WHERE library_name = 'Wedding'")), 1);

        // Its record gone, the next sync mark removes the library's rows.
        m_records.clear();
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::library, lib, CrossStoreDirtyQueue::Op::sync);
        run(600ms);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_scan")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 0);
    }

    void backlogIsWorkedOffInPassesOfFour()
    {
        for (int i = 0; i < 9; ++i) {
            const QString path = QStringLiteral("/L%1.fcpbundle").arg(i);
            m_records.insert(path, record({mediaFile(QStringLiteral("/m/%1.mov").arg(i))}));
            m_fx->queue->mark(CrossStoreDirtyQueue::Kind::library, path, CrossStoreDirtyQueue::Op::sync);
        }
        m_worker->start();
        run(520ms);
        QCOMPARE(m_libraryLoads, 4);
        // Each further pass waits its own debounce after a 50 ms pause.
        run(480ms);
        QCOMPARE(m_libraryLoads, 4);
        run(80ms);
        QCOMPARE(m_libraryLoads, 8);
        run(600ms);
        QCOMPARE(m_libraryLoads, 9);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_scan")), 9);
    }

    void removalsRunBeforeSyncs()
    {
        const QString lib = QStringLiteral("/L.fcpbundle");
        m_records.insert(lib, record({mediaFile(QStringLiteral("/m/a.mov"))}));
        QVERIFY(QCoro::waitFor(m_fx->store->syncMediaScan(QStringLiteral("/F"), QStringLiteral("F"), m_fx->clock.now(), {})));
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::folder, QStringLiteral("/F"), CrossStoreDirtyQueue::Op::sync);
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::library, lib, CrossStoreDirtyQueue::Op::sync);
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::folder, QStringLiteral("/F"), CrossStoreDirtyQueue::Op::remove);
        m_worker->start();
        run(600ms);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_scan")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_scan")), 1);
    }

    void stopDuringTheDebounceLeavesTheMarks()
    {
        m_worker->start();
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::folder, QStringLiteral("/F"), CrossStoreDirtyQueue::Op::sync);
        run(100ms);
        m_worker->stop();
        m_fx->settle();
        run(600ms);
        QVERIFY(!m_fx->queue->isEmpty());
        QVERIFY(!m_worker->isRunning());
    }

    void folderSyncWritesTheTreeDepthFirst()
    {
        MediaFolder folder;
        folder.files = {MediaFile{QUuid(), QStringLiteral("/F/root.mov"), QStringLiteral("root.mov"), QString(), 3,
                                  MediaKind::video, false, QStringLiteral("root.mov")}};
        MediaSubfolder child;
        child.files = {MediaFile{QUuid(), QStringLiteral("/F/a/b/deep.wav"), QStringLiteral("deep.wav"), QString(), 3,
                                 MediaKind::audio, false, QStringLiteral("a/b/deep.wav")}};
        MediaSubfolder sub;
        sub.files = {MediaFile{QUuid(), QStringLiteral("/F/a/mid.jpg"), QStringLiteral("mid.jpg"), QString(), 3,
                               MediaKind::image, false, QStringLiteral("a/mid.jpg")}};
        sub.subfolders = {child};
        folder.subfolders = {sub};
        const QList<MediaAssetInput> inputs = mediaAssetInputs(folder);
        QCOMPARE(inputs.size(), 3);
        QCOMPARE(inputs[1].absPath, QStringLiteral("/F/a/mid.jpg"));
        QCOMPARE(inputs[2].mediaType, QStringLiteral("audio"));

        m_folders.insert(QStringLiteral("/F"), folder); // no resolvedURL: dated now
        m_worker->start();
        m_fx->queue->mark(CrossStoreDirtyQueue::Kind::folder, QStringLiteral("/F"), CrossStoreDirtyQueue::Op::sync);
        run(600ms);
        QCOMPARE(count(QStringLiteral("SELECT file_count FROM cross_media_scan WHERE folder_name = 'F'")), 3);
        QCOMPARE(count(QStringLiteral("SELECT CAST(folder_mtime AS INTEGER) FROM cross_media_scan")),
                 m_fx->clock.now().toSecsSinceEpoch());
    }

    // After the database was rebuilt empty, every stored library and every
    // registered folder is synced again, with nothing marked one by one.
    void aFullSyncRequestSyncsEveryLibraryAndFolder()
    {
        for (int i = 0; i < 6; ++i)
            m_records.insert(QStringLiteral("/L%1.fcpbundle").arg(i), record({mediaFile(QStringLiteral("/m/%1.mov").arg(i))}));
        MediaFolder folder;
        folder.files = {MediaFile{QUuid(), QStringLiteral("/F/a.mov"), QStringLiteral("a.mov"), QString(), 3,
                                  MediaKind::video, false, QStringLiteral("a.mov")}};
        m_folders.insert(QStringLiteral("/F"), folder);
        m_folders.insert(QStringLiteral("/G"), MediaFolder());
        m_worker->start();
        m_fx->queue->requestFullSync();
        QVERIFY(!m_fx->queue->isEmpty());
        run(1500ms); // two passes: four libraries at a time
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_scan")), 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_scan")), 2);
        QCOMPARE(count(QStringLiteral("SELECT file_count FROM cross_media_scan WHERE folder_path = '/F'")), 1);
        QVERIFY(m_fx->queue->isEmpty());
    }

    void refIDsAndKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("hashedText");
        QTest::newRow("original") << 0 << QStringLiteral("L|orig|/m/a.mov");
        QTest::newRow("link without target") << 1 << QStringLiteral("L|sym|/m/a.mov|");
        QTest::newRow("missing, nothing known") << 2 << QStringLiteral("L|missing||-1||");
    }
    void refIDsAndKeys()
    {
        QFETCH(int, kind);
        QFETCH(QString, hashedText);
        FCPMediaFile file = mediaFile(QStringLiteral("/m/a.mov"));
        file.isSymlink = kind == 1;
        file.isMissingReference = kind == 2;
        QCOMPARE(makeRefStableID(QStringLiteral("L"), file), sha256Hex(hashedText));
        const LibraryAssetRefRow row = makeLibraryAssetRefRow(QStringLiteral("L"), file);
        QCOMPARE(row.role, QStringList({QStringLiteral("original"), QStringLiteral("symlink"), QStringLiteral("missingRef")})[kind]);
    }

    void stableKeysComeOnlyFromTheCache()
    {
        PathCacheQueue::shared().barrierAsync([] {
            setCachedVolumeKey(QStringLiteral("/x/keyed.mov"), QStringLiteral("Media:keyed.mov"));
            setCachedVolumeKey(QStringLiteral("/x/nocolon.mov"), QStringLiteral("plain"));
        });
        const auto input = [](const QString &path) {
            return makeMediaAssetInput(MediaFile{QUuid(), path, QStringLiteral("n"), QString(), 1, MediaKind::video, false, QString()});
        };
        QCOMPARE(input(QStringLiteral("/x/keyed.mov")).volumeName, std::optional(QStringLiteral("Media")));
        QCOMPARE(input(QStringLiteral("/x/nocolon.mov")).stableKey, std::optional(QStringLiteral("plain")));
        QVERIFY(!input(QStringLiteral("/x/nocolon.mov")).volumeName);
        QVERIFY(!input(QStringLiteral("/x/uncached.mov")).stableKey);
        test::clearPathCachesNow();
    }
};

QTEST_GUILESS_MAIN(TestCrossStoreIdleWorker)
#include "tst_crossstoreidleworker.moc"

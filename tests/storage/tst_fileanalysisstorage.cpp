#include "storage/FileAnalysisStorageManager.h"

#include "PerFileStoreFixture.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

using namespace rc;
using rc::test::at;
using rc::test::kClipA;
using rc::test::kNameless;
using rc::test::kOther;
using namespace std::chrono_literals;

namespace {

const QString kClipB = QStringLiteral("/Volumes/Media/Clips/sub/b.mov");
const QString kClip2 = QStringLiteral("/Volumes/Media/Clips2/c.mov");

const QString kFailedLoad = QStringLiteral("파일 분석 저장소 로드 실패: ");
const QString kFailedBackgroundLoad = QStringLiteral("파일 분석 저장소 비동기 로드 실패: ");
const QString kFailedWrite = QStringLiteral("파일 분석 저장소 저장 실패: ");
const QString kMigrated = QStringLiteral("🔄 파일 분석 저장소 마이그레이션 완료: ");

FolderAnalysisResult resultOf(qint64 totalFiles)
{
    FolderAnalysisResult r;
    r.totalFiles = totalFiles;
    r.reusableFilePaths = {QStringLiteral("/Volumes/Media/Clips/a.mov")};
    r.reusableFiles = 1;
    return r;
}

QJsonObject recordJson(qint64 version, const QString &filePath, const char *modified, const char *stored,
                       qint64 totalFiles = 1)
{
    QJsonObject o = test::fileRecordJson(version, filePath, modified, stored);
    o.insert(QStringLiteral("analysisResult"), resultOf(totalFiles).toJson());
    return o;
}

StoredFileAnalyses loadNow(FileAnalysisStorageManager &store)
{
    return QCoro::waitFor(store.loadAsync());
}

} // namespace

class FileAnalysisStorageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::PerFileStoreEnvironment> m_env;
    test::FakeClock m_clock{at("2026-01-01T12:00:00.000Z")};
    std::optional<QDateTime> m_libraryStamp; // what the library store holds, for the stores under test
    QList<QThread *> m_stampReaderThreads;

    std::unique_ptr<FileAnalysisStorageManager> makeStore()
    {
        return std::make_unique<FileAnalysisStorageManager>(m_clock, [this] {
            m_stampReaderThreads.append(QThread::currentThread());
            return m_libraryStamp;
        });
    }
    QString filePath() const { return storageFileURL(FileAnalysisStorageManager::storageFileName()); }

private slots:
    void init()
    {
        m_env = std::make_unique<test::PerFileStoreEnvironment>();
        m_clock.setNow(at("2026-01-01T12:00:00.000Z"));
        m_libraryStamp.reset();
        m_stampReaderThreads.clear();
    }
    void cleanup() { m_env.reset(); }

    // ---- persistence ------------------------------------------------------------

    void restartGivesTheSameRecords()
    {
        {
            auto store = makeStore();
            loadNow(*store);
            store->saveAnalysis(kClipA, at("2026-01-01T10:00:00.700Z"), resultOf(3));
            store->saveAnalysis(kNameless, at("2026-01-01T09:00:00.000Z"), resultOf(4));
            store->waitForPendingWrites();
        }
        const QJsonObject file = test::readJsonFile(filePath());
        QCOMPARE(file.keys(), (QStringList{kNameless, QStringLiteral("Media:Clips/a.mov")}));
        QVERIFY(!file.value(kNameless).toObject().contains(QStringLiteral("volumeName")));

        auto restarted = makeStore();
        QVERIFY(!restarted->validAnalysis(kClipA, at("2026-01-01T10:00:00.700Z"))); // nothing before a load
        const StoredFileAnalyses loaded = loadNow(*restarted);
        QCOMPARE(loaded.size(), 2);
        const StoredFileAnalysis a = loaded.value(QStringLiteral("Media:Clips/a.mov"));
        QCOMPARE(a.version, 2);
        QCOMPARE(a.volumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(a.relativePath, std::optional<QString>(QStringLiteral("Clips/a.mov")));
        QCOMPARE(a.filePath, kClipA);
        QCOMPARE(a.fileModificationDate, at("2026-01-01T10:00:00.000Z")); // whole seconds on disk
        QCOMPARE(a.storedAt, at("2026-01-01T12:00:00.000Z"));
        QCOMPARE(a.analysisResult.toJson(), resultOf(3).toJson());
        const StoredFileAnalysis nameless = loaded.value(kNameless);
        QCOMPARE(nameless.volumeName, std::nullopt);
        QCOMPARE(nameless.relativePath, std::optional<QString>(QStringLiteral("e.mov")));
        // The fraction lost on disk does not make the file look changed.
        QVERIFY(restarted->validAnalysis(kClipA, at("2026-01-01T10:00:00.700Z")));
        QVERIFY(restarted->validAnalysis(kNameless, at("2026-01-01T09:00:00.000Z")));
    }

    void oneBadRecordCostsThatRecord()
    {
        QJsonObject bad = recordJson(2, kClipB, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z");
        bad.remove(QStringLiteral("filePath"));
        test::writeJsonFile(filePath(),
                            {{QStringLiteral("Media:Clips/a.mov"),
                              recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
                             {QStringLiteral("Media:Clips/sub/b.mov"), bad}});
        const QByteArray original = test::readBytes(filePath());
        test::LogCapture log;
        auto store = makeStore();
        const StoredFileAnalyses loaded = loadNow(*store);
        QCOMPARE(loaded.keys(), QStringList{QStringLiteral("Media:Clips/a.mov")});
        QCOMPARE(log.linesContaining(QStringLiteral("Media:Clips/sub/b.mov")).size(), 1);
        QVERIFY(log.linesContaining(kFailedBackgroundLoad).isEmpty());
        QCOMPARE(test::skippedCountLines(log, 1), 1);
        QVERIFY(test::movedAsideFiles(filePath()).isEmpty()); // until a save would replace it

        for (int save = 0; save < 2; ++save) {
            store->saveAnalysis(kOther, at("2026-01-01T10:00:00.000Z"), resultOf(save + 1));
            store->waitForPendingWrites();
            QCOMPARE(test::keptAsideContents(filePath()), QList<QByteArray>{original});
        }
        QCOMPARE(test::readJsonFile(filePath()).keys(),
                 (QStringList{QStringLiteral("Media:Clips/a.mov"), QStringLiteral("Other:d.mov")}));
    }

    void unreadableFileIsMovedAsideBeforeTheFirstWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("background");
        const QByteArray whole = QJsonDocument(QJsonObject{
            {QStringLiteral("Media:Clips/a.mov"), recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}})
                                     .toJson(QJsonDocument::Compact);
        const QByteArray truncated = whole.left(whole.size() / 2);
        QTest::newRow("truncated, first save loads") << truncated << false;
        QTest::newRow("truncated, background load first") << truncated << true;
        QTest::newRow("root is an array") << QByteArray("[1,2]") << false;
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void unreadableFileIsMovedAsideBeforeTheFirstWrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, background);
        test::writeBytes(filePath(), content);
        test::LogCapture log;
        auto store = makeStore();
        if (background) {
            QVERIFY(loadNow(*store).isEmpty());
            QCOMPARE(log.linesContaining(kFailedBackgroundLoad).size(), 1);
            QVERIFY(test::movedAsideFiles(filePath()).isEmpty()); // nothing written yet
        }
        store->saveAnalysis(kOther, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->waitForPendingWrites();
        if (!background)
            QCOMPARE(log.linesContaining(kFailedLoad).size(), 1);
        const QStringList aside = test::movedAsideFiles(filePath());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(test::readBytes(aside.first()), content);
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Other:d.mov")});
        // Only the first write moves a file aside.
        store->saveAnalysis(kClipA, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->waitForPendingWrites();
        QCOMPARE(test::movedAsideFiles(filePath()).size(), 1);
        QCOMPARE(test::readJsonFile(filePath()).size(), 2);
    }

    void unwritableFolderKeepsRecordsInMemory_data() { test::addUnwritableRows(); }
    void unwritableFolderKeepsRecordsInMemory()
    {
        QFETCH(test::UnwritableBy, how);
        if (!test::makeStorageUnwritable(m_env->storageFolder(), how))
            QSKIP("a read-only folder does not stop this user's writes");
        test::LogCapture log;
        auto store = makeStore();
        store->saveAnalysis(kClipA, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->waitForPendingWrites();
        QCOMPARE(log.linesContaining(kFailedWrite).size(), 1);
        QVERIFY(store->validAnalysis(kClipA, at("2026-01-01T10:00:00Z")));
        // The next write carries every record again.
        test::makeStorageWritableAgain(m_env->storageFolder());
        store->saveAnalysis(kOther, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).size(), 2);
    }

    // A first save or removal while the background load reads the file waits
    // for that load; the load's result must not undo it afterwards.
    void changeBeforeTheLoadFinished_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("save") << false;
        QTest::newRow("removal") << true;
    }
    void changeBeforeTheLoadFinished()
    {
        test::writeJsonFile(filePath(), {{QStringLiteral("Media:Clips/a.mov"),
                                          recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
                                         {QStringLiteral("Other:d.mov"),
                                          recordJson(2, kOther, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        test::GlobalPoolBlocker pool;
        QCoro::Task<StoredFileAnalyses> load = store->loadAsync(); // its read waits in the pool
        QFETCH(bool, remove);
        if (remove)
            store->removeAnalysis(kClipA);
        else
            store->saveAnalysis(kClipB, at("2026-01-01T10:00:00Z"), resultOf(1));
        pool.release();
        const StoredFileAnalyses loaded = QCoro::waitFor(std::move(load));
        store->waitForPendingWrites();
        const QStringList expected = remove ? QStringList{QStringLiteral("Other:d.mov")}
                                            : QStringList{QStringLiteral("Media:Clips/a.mov"),
                                                          QStringLiteral("Media:Clips/sub/b.mov"),
                                                          QStringLiteral("Other:d.mov")};
        QStringList keys = loaded.keys();
        keys.sort();
        QCOMPARE(keys, expected);
        QStringList onDisk = test::readJsonFile(filePath()).keys();
        QCOMPARE(onDisk, expected);
        keys = loadNow(*store).keys();
        keys.sort();
        QCOMPARE(keys, expected);
    }

    void overlappingLoadsShareOneRead()
    {
        test::writeJsonFile(filePath(), {{QStringLiteral("legacy"),
                                          recordJson(1, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        test::LogCapture log;
        auto store = makeStore();
        test::GlobalPoolBlocker pool;
        QCoro::Task<StoredFileAnalyses> first = store->loadAsync();
        QCoro::Task<StoredFileAnalyses> second = store->loadAsync();
        pool.release();
        QCOMPARE(QCoro::waitFor(std::move(first)).keys(), QStringList{QStringLiteral("Media:Clips/a.mov")});
        QCOMPARE(QCoro::waitFor(std::move(second)).keys(), QStringList{QStringLiteral("Media:Clips/a.mov")});
        QCOMPARE(log.linesContaining(kMigrated).size(), 1); // one read, one migration
        QCOMPARE(loadNow(*store).size(), 1);
        QCOMPARE(log.linesContaining(kMigrated).size(), 1); // loaded: memory, no read
    }

    // ---- migration ----------------------------------------------------------------

    void legacyRecordsMoveToVolumeKeys_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("background load leaves the file") << true;
        QTest::newRow("first removal loads and rewrites") << false;
    }
    void legacyRecordsMoveToVolumeKeys()
    {
        QFETCH(bool, background);
        test::writeJsonFile(filePath(), test::legacyStoreFile(
                                            [](qint64 version, const QString &path) {
                                                return recordJson(version, path, "2026-01-01T10:00:00Z",
                                                                  "2026-01-01T11:00:00Z");
                                            },
                                            QStringLiteral("/old/form/of/a.mov")));
        test::LogCapture log;
        auto store = makeStore();
        if (background)
            loadNow(*store);
        else
            store->removeAnalysis(QStringLiteral("/Volumes/Media/unrelated.mov"));
        store->waitForPendingWrites();
        QCOMPARE(log.linesContaining(kMigrated), QStringList{kMigrated + QStringLiteral("2개 항목")});

        const StoredFileAnalyses loaded = loadNow(*store);
        QStringList keys = loaded.keys();
        keys.sort();
        // Two old keys of one file end as one record; the nameless volume's
        // record stays as it was; a version 2 record keeps its path key.
        QCOMPARE(keys, (QStringList{kNameless, kOther, QStringLiteral("Media:Clips/a.mov")}));
        const StoredFileAnalysis a = loaded.value(QStringLiteral("Media:Clips/a.mov"));
        QCOMPARE(a.version, 2);
        QCOMPARE(a.volumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(a.relativePath, std::optional<QString>(QStringLiteral("Clips/a.mov")));
        QCOMPARE(a.storedAt, at("2026-01-01T11:00:00Z"));
        QCOMPARE(loaded.value(kNameless).version, 1);
        QVERIFY(!store->isRecordValid(loaded.value(kNameless), at("2026-01-01T10:00:00Z")));

        QStringList onDisk = test::readJsonFile(filePath()).keys();
        onDisk.sort();
        if (background)
            QCOMPARE(onDisk.size(), 4);
        else
            QCOMPARE(onDisk, keys);
    }

    // ---- validity -----------------------------------------------------------------

    void validityRules_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<int>("dateDeltaMs");    // current date minus the record's
        QTest::addColumn<int>("referenceMs");    // from storedAt; INT_MIN: none
        QTest::addColumn<int>("libraryStampMs"); // from storedAt; INT_MIN: no library records
        QTest::addColumn<bool>("valid");
        constexpr int none = INT_MIN;
        QTest::newRow("same date") << qint64(2) << 0 << none << none << true;
        QTest::newRow("0.999 s later") << qint64(2) << 999 << none << none << true;
        QTest::newRow("0.999 s earlier") << qint64(2) << -999 << none << none << true;
        QTest::newRow("exactly 1 s later") << qint64(2) << 1000 << none << none << false;
        QTest::newRow("exactly 1 s earlier") << qint64(2) << -1000 << none << none << false;
        QTest::newRow("version 1") << qint64(1) << 0 << none << none << false;
        QTest::newRow("stored at the reference date") << qint64(2) << 0 << 0 << none << true;
        QTest::newRow("stored before the reference date") << qint64(2) << 0 << 1 << none << false;
        QTest::newRow("reference wins over the libraries") << qint64(2) << 0 << -1 << 500 << true;
        QTest::newRow("a library stored 0.5 s later") << qint64(2) << 0 << none << 500 << false;
        QTest::newRow("a library stored at the same instant") << qint64(2) << 0 << none << 0 << true;
        QTest::newRow("a library stored earlier") << qint64(2) << 0 << none << -60000 << true;
    }
    void validityRules()
    {
        QFETCH(qint64, version);
        QFETCH(int, dateDeltaMs);
        QFETCH(int, referenceMs);
        QFETCH(int, libraryStampMs);
        QFETCH(bool, valid);
        StoredFileAnalysis record;
        record.version = version;
        record.filePath = kClipA;
        record.fileModificationDate = at("2026-01-01T10:00:00.300Z");
        record.storedAt = at("2026-01-01T11:00:00.250Z");
        if (libraryStampMs != INT_MIN)
            m_libraryStamp = record.storedAt.addMSecs(libraryStampMs);
        const std::optional<QDateTime> reference =
            referenceMs == INT_MIN ? std::nullopt : std::optional(record.storedAt.addMSecs(referenceMs));
        auto store = makeStore();
        QCOMPARE(store->isRecordValid(record, record.fileModificationDate.addMSecs(dateDeltaMs), reference), valid);
    }

    // Off the main thread the library store is not read; the date last read
    // on the main thread answers, and a new read is asked for there.
    void isRecordValidFromAWorkerThread()
    {
        auto store = makeStore();
        StoredFileAnalysis record;
        record.filePath = kClipA;
        record.fileModificationDate = at("2026-01-01T10:00:00Z");
        record.storedAt = at("2026-01-01T11:00:00Z");
        // A thread of its own: a pool task waited for may run on the waiter.
        const auto onWorker = [&](const StoredFileAnalysis &r) {
            bool valid = false;
            std::unique_ptr<QThread> worker(
                QThread::create([&] { valid = store->isRecordValid(r, r.fileModificationDate); }));
            worker->start();
            worker->wait();
            return valid;
        };
        m_libraryStamp = at("2026-01-01T10:30:00Z");
        QVERIFY(!onWorker(record)); // the library store has not been read yet
        QVERIFY(m_stampReaderThreads.isEmpty());
        test::drainEvents(); // the read asked for runs on the main thread
        QCOMPARE(m_stampReaderThreads, QList<QThread *>{QThread::currentThread()});
        QVERIFY(onWorker(record));
        StoredFileAnalysis older = record;
        older.storedAt = at("2026-01-01T10:00:00Z");
        QVERIFY(!onWorker(older));
        // A library stored later reaches the workers through the main thread.
        m_libraryStamp = at("2026-01-01T11:30:00Z");
        test::drainEvents();
        QVERIFY(!onWorker(record));
        for (QThread *reader : std::as_const(m_stampReaderThreads))
            QCOMPARE(reader, QThread::currentThread());
    }

    // Without a reader of its own the store reads the library store.
    void theLibraryStoreIsReadByDefault()
    {
        FileAnalysisStorageManager store(m_clock);
        StoredFileAnalysis record;
        record.filePath = kClipA;
        record.fileModificationDate = at("2026-01-01T10:00:00Z");
        record.storedAt = at("2026-01-01T11:00:00Z");
        StoredLibraryData library;
        library.info.url = QStringLiteral("/Volumes/Media/A.fcpbundle");
        library.storedAt = at("2026-01-01T11:00:01Z");
        FCPLibraryStorageManager &libraries = FCPLibraryStorageManager::shared();
        libraries.saveLibraryData(library.info.url, library); // waits for the hydration
        QVERIFY(!store.isRecordValid(record, record.fileModificationDate));
        record.storedAt = library.storedAt;
        QVERIFY(store.isRecordValid(record, record.fileModificationDate));
        test::drainEvents();
        libraries.prepareForFactoryReset(); // no termination write into a folder that is gone
    }

    // ---- removal ------------------------------------------------------------------

    void removingAFileTakesBothKeysAndWrites()
    {
        test::writeJsonFile(filePath(), {{QStringLiteral("Media:Clips/a.mov"),
                                          recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
                                         {kClipA, recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
                                         {QStringLiteral("Other:d.mov"),
                                          recordJson(2, kOther, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        store->removeAnalysis(kClipA); // loads first
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Other:d.mov")});
        QFile::remove(filePath());
        store->removeAnalysis(kClipA); // found nothing: still written
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Other:d.mov")});
    }

    void removingAFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("plain") << QStringLiteral("/Volumes/Media/Clips") << true;
        QTest::newRow("trailing slash") << QStringLiteral("/Volumes/Media/Clips/") << true;
        QTest::newRow("dot-dot piece") << QStringLiteral("/Volumes/Media/Clips2/../Clips") << true;
        QTest::newRow("before any load") << QStringLiteral("/Volumes/Media/Clips") << false;
    }
    void removingAFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, loadFirst);
        test::writeJsonFile(
            filePath(),
            {{QStringLiteral("Media:Clips/a.mov"), recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
             {kClipB, recordJson(2, kClipB, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}, // under its path
             {QStringLiteral("folder itself"),
              recordJson(2, QStringLiteral("/Volumes/Media/Clips"), "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
             {QStringLiteral("Media:Clips2/c.mov"),
              recordJson(2, kClip2, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        if (loadFirst)
            loadNow(*store);
        store->removeAnalyses(folder);
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Media:Clips2/c.mov")});
        QCOMPARE(loadNow(*store).keys(), QStringList{QStringLiteral("Media:Clips2/c.mov")});
    }

    void removingAFolderAsynchronously()
    {
        const QJsonObject fileContent{
            {QStringLiteral("Media:Clips/a.mov"), recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
            {QStringLiteral("Media:Clips2/c.mov"), recordJson(2, kClip2, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}};
        test::writeJsonFile(filePath(), fileContent);
        const QByteArray before = test::readBytes(filePath());
        auto store = makeStore();
        // Before any load: neither memory nor the file is touched.
        QCoro::waitFor(store->removeAnalysesAsync(QStringLiteral("/Volumes/Media/Clips")));
        store->waitForPendingWrites();
        QCOMPARE(test::readBytes(filePath()), before);
        QCOMPARE(loadNow(*store).size(), 2);
        // Loaded: removes and writes; nothing matched: no write.
        QCoro::waitFor(store->removeAnalysesAsync(QStringLiteral("/Volumes/Media/Clips")));
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Media:Clips2/c.mov")});
        QFile::remove(filePath());
        QCoro::waitFor(store->removeAnalysesAsync(QStringLiteral("/Volumes/Media/Nothing")));
        store->waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(filePath()));
    }

    // The asynchronous removal looks through the records away from the
    // caller's thread (a refreshed 50,000-file folder held the main thread
    // for 40 to 60 ms), and the caller resumes only once they are gone and
    // their write is asked for. The removal is held inside its filter.
    void removingAFolderAsynchronouslyLeavesTheCallersThreadFree()
    {
        test::writeJsonFile(
            filePath(),
            {{QStringLiteral("Media:Clips/a.mov"), recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
             {kClipB, recordJson(2, kClipB, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
             {QStringLiteral("Media:Clips2/c.mov"),
              recordJson(2, kClip2, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        loadNow(*store);
        QThread *const caller = QThread::currentThread();
        QSemaphore entered;
        QSemaphore proceed;
        std::atomic<QThread *> ranOn{nullptr};
        std::atomic<bool> first{true};
        QCoro::Task<> removing =
            store->removeAnalysesAsync(QStringLiteral("/Volumes/Media/Clips"), [&](const QString &) {
                if (first.exchange(false)) {
                    ranOn.store(QThread::currentThread());
                    if (QThread::currentThread() != caller) {
                        entered.release();
                        proceed.acquire();
                    }
                }
                return false;
            });
        QVERIFY2(ranOn.load() != caller, "the removal ran on the caller's thread");
        QVERIFY(entered.tryAcquire(1, 30000)); // the removal is under way, elsewhere
        QVERIFY(!removing.isReady());
        proceed.release();
        QCoro::waitFor(std::move(removing));
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Media:Clips2/c.mov")});
        QCOMPARE(loadNow(*store).keys(), QStringList{QStringLiteral("Media:Clips2/c.mov")});
    }

    // ---- batch saves ------------------------------------------------------------------

    void batchRecordsCarryTheirOwnVolumeAndDate()
    {
        auto store = makeStore();
        loadNow(*store);
        m_clock.setNow(at("2026-01-01T12:30:00.000Z"));
        store->saveAnalysesBatch({
            {kClipA, QStringLiteral("Media:Clips/a.mov"), resultOf(1), at("2026-01-01T10:00:00.400Z")},
            {kOther, QStringLiteral("Other:d.mov"), resultOf(2), at("2026-01-01T09:00:00Z")},
            {kNameless, kNameless, resultOf(3), at("2026-01-01T08:00:00Z")},
            {kClip2, QStringLiteral("Media:"), resultOf(4), std::nullopt},
            {kOther, QStringLiteral("Other:d.mov"), resultOf(5), at("2026-01-01T09:00:00Z")},
        });
        QVERIFY(!QFileInfo::exists(filePath())); // memory only
        const StoredFileAnalyses all = loadNow(*store);
        QCOMPARE(all.size(), 4);
        const StoredFileAnalysis a = all.value(QStringLiteral("Media:Clips/a.mov"));
        QCOMPARE(a.volumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(a.relativePath, std::optional<QString>(QStringLiteral("Clips/a.mov")));
        QCOMPARE(a.fileModificationDate, at("2026-01-01T10:00:00.400Z"));
        QCOMPARE(a.storedAt, at("2026-01-01T12:30:00.000Z"));
        const StoredFileAnalysis d = all.value(QStringLiteral("Other:d.mov"));
        QCOMPARE(d.volumeName, std::optional<QString>(QStringLiteral("Other")));
        QCOMPARE(d.fileModificationDate, at("2026-01-01T09:00:00Z"));
        QCOMPARE(d.analysisResult.totalFiles, 5); // the later item under one key wins
        QCOMPARE(all.value(kNameless).volumeName, std::nullopt);
        QCOMPARE(all.value(kNameless).relativePath, std::nullopt); // no ":" in the key
        QCOMPARE(all.value(QStringLiteral("Media:")).relativePath, std::nullopt); // nothing after ":"
        QCOMPARE(all.value(QStringLiteral("Media:")).fileModificationDate, at("2026-01-01T12:30:00.000Z"));
        QVERIFY(store->validAnalysis(kClipA, at("2026-01-01T10:00:00.400Z")));
    }

    // A batch before the first load leaves memory ahead of the file: the
    // first write must bring the file's records in, not drop them.
    void batchBeforeTheLoadKeepsTheFilesRecords_data()
    {
        QTest::addColumn<int>("next"); // 0 load, 1 save, 2 asynchronous folder removal
        QTest::newRow("load") << 0;
        QTest::newRow("save") << 1;
        QTest::newRow("asynchronous folder removal") << 2;
    }
    void batchBeforeTheLoadKeepsTheFilesRecords()
    {
        QFETCH(int, next);
        test::writeJsonFile(filePath(),
                            {{QStringLiteral("Media:Clips/a.mov"),
                              recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z", 7)},
                             {QStringLiteral("Media:Clips2/c.mov"),
                              recordJson(2, kClip2, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        store->saveAnalysesBatch({{kClipA, QStringLiteral("Media:Clips/a.mov"), resultOf(1), std::nullopt}});
        QVERIFY(!store->validAnalysis(kClipA, m_clock.now())); // batch only: not loaded
        QStringList expected{QStringLiteral("Media:Clips/a.mov"), QStringLiteral("Media:Clips2/c.mov")};
        if (next == 0) {
            const StoredFileAnalyses all = loadNow(*store);
            QCOMPARE(all.value(QStringLiteral("Media:Clips/a.mov")).analysisResult.totalFiles, 1); // batch wins
        } else if (next == 1) {
            store->saveAnalysis(kOther, at("2026-01-01T10:00:00Z"), resultOf(1));
            expected.append(QStringLiteral("Other:d.mov"));
        } else {
            QCoro::waitFor(store->removeAnalysesAsync(QStringLiteral("/Volumes/Media/Clips")));
            expected.removeFirst();
        }
        store->waitForPendingWrites();
        QStringList keys = loadNow(*store).keys();
        keys.sort();
        QCOMPARE(keys, expected);
        if (next != 0)
            QCOMPARE(test::readJsonFile(filePath()).keys(), expected);
    }

    // ---- clearing and factory reset --------------------------------------------------

    void deletingEmptiesTheStoreAndRemovesTheFile()
    {
        auto store = makeStore();
        store->saveAnalysis(kClipA, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->deleteStorageFile(); // the write queued just before must not bring the file back
        store->waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(filePath()));
        QVERIFY(!store->validAnalysis(kClipA, at("2026-01-01T10:00:00Z")));
        QVERIFY(loadNow(*store).isEmpty());
    }

    void factoryResetStopsTheWriters_data() { test::addFactoryResetRows(); }
    void factoryResetStopsTheWriters()
    {
        QFETCH(bool, storeReset);
        auto store = makeStore();
        loadNow(*store);
        test::LogCapture log;
        if (storeReset)
            store->prepareForFactoryReset();
        else
            setGlobalFactoryResetInProgress();
        store->saveAnalysis(kClipA, at("2026-01-01T10:00:00Z"), resultOf(1));
        store->removeAnalysis(kOther);
        store->removeAnalyses(QStringLiteral("/Volumes/Media"));
        store->waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(filePath()));
        QVERIFY(!QFileInfo::exists(m_env->storageFolder()));
        QVERIFY(log.linesContaining(kFailedWrite).isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileAnalysisStorageTest)
#include "tst_fileanalysisstorage.moc"

#include "storage/DuplicateFileStorageManager.h"

#include "PerFileStoreFixture.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;
using rc::test::at;
using rc::test::kClipA;
using rc::test::kNameless;
using rc::test::kOther;

namespace {

const QString kClipB = QStringLiteral("/Volumes/Media/Clips/b.mov");

const QString kKeyLine = QStringLiteral("📦 중복 파일 저장소 키 생성: ");
const QString kFailedLoad = QStringLiteral("중복 파일 저장소 로드 실패: ");
const QString kFailedBackgroundLoad = QStringLiteral("중복 파일 저장소 비동기 로드 실패: ");
const QString kFailedWrite = QStringLiteral("중복 파일 저장소 저장 실패: ");
const QString kMigrated = QStringLiteral("🔄 중복 파일 저장소 마이그레이션 완료: ");

QList<DuplicateFileInfo> duplicatesOf(const QString &path, int count = 1)
{
    QList<DuplicateFileInfo> list;
    for (int i = 0; i < count; ++i) {
        DuplicateFileInfo d;
        d.id = QUuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964F%1}").arg(i));
        d.url = QStringLiteral("/Volumes/Backup/copy%1/").arg(i) + QFileInfo(path).fileName();
        d.fileName = QFileInfo(path).fileName();
        d.folderPath = QStringLiteral("/Volumes/Backup/copy%1").arg(i);
        d.sizeBytes = 2048;
        d.mediaType = MediaKind::video;
        d.size = QStringLiteral("2 KB");
        list.append(d);
    }
    return list;
}

QJsonValue duplicatesJson(const QList<DuplicateFileInfo> &list)
{
    return json::encodeValue(list);
}

QJsonObject recordJson(qint64 version, const QString &filePath, const char *modified, const char *stored)
{
    QJsonObject o = test::fileRecordJson(version, filePath, modified, stored);
    o.insert(QStringLiteral("duplicates"), duplicatesJson(duplicatesOf(filePath)));
    return o;
}

QStringList sortedKeys(const StoredDuplicateFiles &records)
{
    QStringList keys = records.keys();
    keys.sort();
    return keys;
}

} // namespace

class DuplicateFileStorageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::PerFileStoreEnvironment> m_env;
    test::FakeClock m_clock{at("2026-01-01T12:00:00.000Z")};

    std::unique_ptr<DuplicateFileStorageManager> makeStore()
    {
        return std::make_unique<DuplicateFileStorageManager>(m_clock);
    }
    QString filePath() const { return storageFileURL(DuplicateFileStorageManager::storageFileName()); }
    static StoredDuplicateFiles loadNow(DuplicateFileStorageManager &store)
    {
        return QCoro::waitFor(store.loadAsync());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<test::PerFileStoreEnvironment>();
    }
    void cleanup() { m_env.reset(); }

    // ---- persistence ------------------------------------------------------------

    void restartGivesTheSameRecords()
    {
        {
            test::LogCapture log;
            auto store = makeStore();
            store->saveDuplicates(kClipA, at("2026-01-01T10:00:00.700Z"), duplicatesOf(kClipA, 2));
            store->saveDuplicates(kNameless, at("2026-01-01T09:00:00Z"), duplicatesOf(kNameless));
            store->waitForPendingWrites();
            QCOMPARE(log.linesContaining(kKeyLine),
                     (QStringList{kKeyLine + QStringLiteral("Media:Clips/a.mov"), kKeyLine + kNameless}));
        }
        const QJsonObject file = test::readJsonFile(filePath());
        QVERIFY(!file.value(kNameless).toObject().contains(QStringLiteral("volumeName")));

        auto restarted = makeStore();
        QVERIFY(!restarted->storedDuplicates(kClipA, at("2026-01-01T10:00:00.700Z"))); // nothing before a load
        QCOMPARE(sortedKeys(loadNow(*restarted)), (QStringList{kNameless, QStringLiteral("Media:Clips/a.mov")}));
        // The fraction lost on disk does not make the file look changed.
        const auto a = restarted->storedDuplicates(kClipA, at("2026-01-01T10:00:00.700Z"));
        QVERIFY(a);
        QCOMPARE(a->version, 2);
        QCOMPARE(a->volumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(a->relativePath, std::optional<QString>(QStringLiteral("Clips/a.mov")));
        QCOMPARE(a->filePath, kClipA);
        QCOMPARE(a->fileModificationDate, at("2026-01-01T10:00:00Z"));
        QCOMPARE(a->storedAt, at("2026-01-01T12:00:00Z"));
        QCOMPARE(duplicatesJson(a->duplicates), duplicatesJson(duplicatesOf(kClipA, 2)));
        const auto nameless = restarted->storedDuplicates(kNameless, at("2026-01-01T09:00:00Z"));
        QVERIFY(nameless);
        QCOMPARE(nameless->volumeName, std::nullopt);
    }

    void oneBadRecordCostsThatRecord()
    {
        QJsonObject bad = recordJson(2, kClipB, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z");
        bad.insert(QStringLiteral("storedAt"), QStringLiteral("yesterday"));
        test::writeJsonFile(filePath(),
                            {{QStringLiteral("Media:Clips/a.mov"),
                              recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")},
                             {QStringLiteral("Media:Clips/b.mov"), bad}});
        const QByteArray original = test::readBytes(filePath());
        test::LogCapture log;
        auto store = makeStore();
        QCOMPARE(sortedKeys(loadNow(*store)), QStringList{QStringLiteral("Media:Clips/a.mov")});
        QCOMPARE(log.linesContaining(QStringLiteral("Media:Clips/b.mov")).size(), 1);
        QVERIFY(log.linesContaining(kFailedBackgroundLoad).isEmpty());
        QCOMPARE(test::skippedCountLines(log, 1), 1);

        // The first save keeps the file with the skipped record beside the
        // new one; later saves keep nothing more.
        for (const QString &clip : {kOther, kClipB}) {
            store->saveDuplicates(clip, at("2026-01-01T10:00:00Z"), duplicatesOf(clip));
            store->waitForPendingWrites();
            QCOMPARE(test::keptAsideContents(filePath()), QList<QByteArray>{original});
        }
        QCOMPARE(test::readJsonFile(filePath()).keys(),
                 (QStringList{QStringLiteral("Media:Clips/a.mov"), QStringLiteral("Media:Clips/b.mov"),
                              QStringLiteral("Other:d.mov")}));
    }

    void unreadableFileIsMovedAsideBeforeTheFirstWrite_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("first save loads") << false;
        QTest::newRow("background load first") << true;
    }
    void unreadableFileIsMovedAsideBeforeTheFirstWrite()
    {
        QFETCH(bool, background);
        const QByteArray whole = QJsonDocument(QJsonObject{{QStringLiteral("Media:Clips/a.mov"),
                                                            recordJson(2, kClipA, "2026-01-01T10:00:00Z",
                                                                       "2026-01-01T11:00:00Z")}})
                                     .toJson(QJsonDocument::Compact);
        const QByteArray truncated = whole.left(whole.size() - 7);
        test::writeBytes(filePath(), truncated);
        test::LogCapture log;
        auto store = makeStore();
        if (background) {
            QVERIFY(loadNow(*store).isEmpty());
            QCOMPARE(log.linesContaining(kFailedBackgroundLoad).size(), 1);
        }
        store->saveDuplicates(kOther, at("2026-01-01T10:00:00Z"), duplicatesOf(kOther));
        store->waitForPendingWrites();
        if (!background)
            QCOMPARE(log.linesContaining(kFailedLoad).size(), 1);
        const QStringList aside = test::movedAsideFiles(filePath());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(test::readBytes(aside.first()), truncated);
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Other:d.mov")});
    }

    void unwritableFolderKeepsRecordsInMemory_data() { test::addUnwritableRows(); }
    void unwritableFolderKeepsRecordsInMemory()
    {
        QFETCH(test::UnwritableBy, how);
        if (!test::makeStorageUnwritable(m_env->storageFolder(), how))
            QSKIP("a read-only folder does not stop this user's writes");
        test::LogCapture log;
        auto store = makeStore();
        store->saveDuplicates(kClipA, at("2026-01-01T10:00:00Z"), duplicatesOf(kClipA));
        store->waitForPendingWrites();
        QCOMPARE(log.linesContaining(kFailedWrite).size(), 1);
        QVERIFY(store->storedDuplicates(kClipA, at("2026-01-01T10:00:00Z")));
        test::makeStorageWritableAgain(m_env->storageFolder());
        store->saveDuplicates(kOther, at("2026-01-01T10:00:00Z"), duplicatesOf(kOther));
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).size(), 2);
    }

    // The first save while the background load reads the file waits for that
    // load; the load's result must not replace the saved record afterwards.
    void saveBeforeTheLoadFinished()
    {
        test::writeJsonFile(filePath(), {{QStringLiteral("Media:Clips/a.mov"),
                                          recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        test::GlobalPoolBlocker pool;
        QCoro::Task<StoredDuplicateFiles> load = store->loadAsync(); // its read waits in the pool
        store->saveDuplicates(kClipB, at("2026-01-01T10:00:00Z"), duplicatesOf(kClipB));
        pool.release();
        const QStringList expected{QStringLiteral("Media:Clips/a.mov"), QStringLiteral("Media:Clips/b.mov")};
        QCOMPARE(sortedKeys(QCoro::waitFor(std::move(load))), expected);
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), expected);
        QVERIFY(store->storedDuplicates(kClipB, at("2026-01-01T10:00:00Z")));
    }

    // ---- migration ----------------------------------------------------------------

    void legacyRecordsMoveToVolumeKeys_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("background load leaves the file") << true;
        QTest::newRow("first save loads and rewrites") << false;
    }
    void legacyRecordsMoveToVolumeKeys()
    {
        QFETCH(bool, background);
        test::writeJsonFile(filePath(), test::legacyStoreFile(
                                            [](qint64 version, const QString &path) {
                                                return recordJson(version, path, "2026-01-01T10:00:00Z",
                                                                  "2026-01-01T11:00:00Z");
                                            },
                                            QStringLiteral("old")));
        test::LogCapture log;
        auto store = makeStore();
        if (background)
            loadNow(*store);
        else
            store->saveDuplicates(kClipB, at("2026-01-01T10:00:00Z"), duplicatesOf(kClipB));
        store->waitForPendingWrites();
        QCOMPARE(log.linesContaining(kMigrated), QStringList{kMigrated + QStringLiteral("2개 항목")});

        QStringList expected{kNameless, kOther, QStringLiteral("Media:Clips/a.mov")};
        if (!background)
            expected.append(QStringLiteral("Media:Clips/b.mov"));
        const StoredDuplicateFiles loaded = loadNow(*store);
        QCOMPARE(sortedKeys(loaded), expected);
        const StoredDuplicateFileInfo a = loaded.value(QStringLiteral("Media:Clips/a.mov"));
        QCOMPARE(a.version, 2);
        QCOMPARE(a.volumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(a.relativePath, std::optional<QString>(QStringLiteral("Clips/a.mov")));
        QCOMPARE(a.storedAt, at("2026-01-01T11:00:00Z"));
        // The nameless volume's record stays as it was and is never returned;
        // a version 2 record keeps its path key and is found under it.
        QCOMPARE(loaded.value(kNameless).version, 1);
        QVERIFY(!store->storedDuplicates(kNameless, at("2026-01-01T10:00:00Z")));
        QVERIFY(store->storedDuplicates(kOther, at("2026-01-01T10:00:00Z")));

        QStringList onDisk = test::readJsonFile(filePath()).keys();
        onDisk.sort();
        if (background)
            QCOMPARE(onDisk.size(), 4);
        else
            QCOMPARE(onDisk, expected);
    }

    // ---- validity -----------------------------------------------------------------

    // (A version 1 record of a known volume is upgraded by the load; one that
    // stays version 1 is never returned: see the migration test.)
    void lookupValidity_data()
    {
        QTest::addColumn<int>("dateDeltaMs"); // current date minus the stored one
        QTest::addColumn<bool>("found");
        QTest::newRow("same date") << 0 << true;
        QTest::newRow("0.9 s later") << 900 << true;
        QTest::newRow("0.999 s earlier") << -999 << true;
        QTest::newRow("1.0 s later") << 1000 << false;
        QTest::newRow("1.0 s earlier") << -1000 << false;
    }
    void lookupValidity()
    {
        QFETCH(int, dateDeltaMs);
        QFETCH(bool, found);
        test::writeJsonFile(filePath(), {{QStringLiteral("Media:Clips/a.mov"),
                                          recordJson(2, kClipA, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00Z")}});
        auto store = makeStore();
        loadNow(*store);
        QCOMPARE(bool(store->storedDuplicates(kClipA, at("2026-01-01T10:00:00Z").addMSecs(dateDeltaMs))), found);
    }

    // ---- clearing and factory reset --------------------------------------------------

    void deletingEmptiesTheStoreAndRemovesTheFile()
    {
        auto store = makeStore();
        store->saveDuplicates(kClipA, at("2026-01-01T10:00:00Z"), duplicatesOf(kClipA));
        store->deleteStorageFile(); // the write queued just before must not bring the file back
        store->waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(filePath()));
        QVERIFY(!store->storedDuplicates(kClipA, at("2026-01-01T10:00:00Z")));
        store->saveDuplicates(kOther, at("2026-01-01T10:00:00Z"), duplicatesOf(kOther));
        store->waitForPendingWrites();
        QCOMPARE(test::readJsonFile(filePath()).keys(), QStringList{QStringLiteral("Other:d.mov")});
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
        store->saveDuplicates(kClipA, at("2026-01-01T10:00:00Z"), duplicatesOf(kClipA));
        store->waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(m_env->storageFolder()));
        QVERIFY(log.linesContaining(kFailedWrite).isEmpty());
        if (storeReset) {
            QVERIFY(log.lines().isEmpty()); // not even the key line
            QVERIFY(!store->storedDuplicates(kClipA, at("2026-01-01T10:00:00Z")));
        }
    }
};

QTEST_GUILESS_MAIN(DuplicateFileStorageTest)
#include "tst_duplicatefilestorage.moc"

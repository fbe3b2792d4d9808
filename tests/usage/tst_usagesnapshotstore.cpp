// The usage snapshot's file: what a load accepts, what a save writes, the
// order of writes, a failed write, and the factory reset.

#include "platform/AtomicFile.h"
#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "usage/GlobalFileUsageStorageManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <cerrno>

using namespace rc;
using namespace rc::test;

namespace {

QJsonObject snapshotJson()
{
    return QJsonObject{{"version", 2},
                       {"libraryCount", 1},
                       {"mediaFolderCount", 2},
                       {"totalFileCount", 30},
                       {"usedFilePaths", QJsonArray{"/Volumes/Media/a.mov", "/Volumes/Media/b.mov"}},
                       {"cachedFolderStatus", QJsonObject{{"/Volumes/Media", true}, {"/Volumes/Old", false}}},
                       {"cachedAt", "2026-01-01T12:00:00Z"}};
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

StoredGlobalFileUsage snapshotOf(QSet<QString> paths)
{
    StoredGlobalFileUsage snapshot;
    snapshot.mediaFolderCount = 1;
    snapshot.usedFilePaths = std::move(paths);
    snapshot.cachedFolderStatus = {{"/Volumes/Media", true}};
    snapshot.storedAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    snapshot.contentHash = QStringLiteral("00112233445566778899aabbccddeeff");
    return snapshot;
}

QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class UsageSnapshotStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_store = std::make_unique<GlobalFileUsageStorageManager>();
    }
    void cleanup()
    {
        m_store.reset();
        platform::setFileWriteCallsForTesting({});
        resetGlobalFactoryResetFlagForTesting();
        m_env.reset();
    }

    void whatALoadAccepts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("version"); // -1: refused
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("failure");
        const QJsonObject v2 = snapshotJson();
        const auto bytes = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
        QTest::newRow("version 2") << bytes(v2) << qint64(2) << 2 << QString();
        QTest::newRow("version 3 reads like 2") << bytes(with(v2, "version", 3)) << qint64(3) << 2 << QString();
        QTest::newRow("no folder states") << bytes(with(v2, "cachedFolderStatus", QJsonValue::Undefined)) << qint64(2)
                                          << 0 << QString();
        QTest::newRow("no version counts as 1") << bytes(with(v2, "version", QJsonValue::Undefined)) << qint64(-1) << 0
                                                << "저장소 버전 불일치: 1 < 2";
        QTest::newRow("version 1") << bytes(with(v2, "version", 1)) << qint64(-1) << 0 << "저장소 버전 불일치: 1 < 2";
        QTest::newRow("storedAt in place of cachedAt")
            << bytes(with(with(v2, "cachedAt", QJsonValue::Undefined), "storedAt", "2026-01-01T12:00:00Z"))
            << qint64(-1) << 0 << "cachedAt";
        QByteArray cut = bytes(v2);
        cut.chop(1);
        QTest::newRow("cut short by one byte") << cut << qint64(-1) << 0 << QString("");
        QTest::newRow("no file") << QByteArray() << qint64(-1) << 0 << QString("");
    }
    void whatALoadAccepts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, version);
        QFETCH(int, folders);
        QFETCH(QString, failure);
        if (!bytes.isEmpty()) {
            QDir().mkpath(QFileInfo(m_store->storagePath()).path());
            QFile file(m_store->storagePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        LogCapture log;
        const std::optional<StoredGlobalFileUsage> loaded = QCoro::waitFor(m_store->loadAsync());
        if (version < 0) {
            QVERIFY(!loaded);
            QVERIFY(!m_store->memoryStorage());
            const QStringList lines = log.linesContaining("⚠️ [GlobalFileUsageStorageManager] 저장소 파일 로드 실패 (async): ");
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(failure), qPrintable(lines.first()));
            return;
        }
        QVERIFY(loaded);
        QCOMPARE(loaded->version, version);
        QCOMPARE(loaded->cachedFolderStatus.size(), folders);
        QCOMPARE(loaded->usedFilePaths, (QSet<QString>{"/Volumes/Media/a.mov", "/Volumes/Media/b.mov"}));
        QCOMPARE(log.linesContaining("📁 [GlobalFileUsageStorageManager] 파일 저장소 히트 (async)").size(), 1);

        // The second load is served from memory, even with the file gone.
        QFile::remove(m_store->storagePath());
        log.clear();
        QCOMPARE(QCoro::waitFor(m_store->loadAsync()), loaded);
        QCOMPARE(log.linesContaining("⚡️ [GlobalFileUsageStorageManager] 메모리 저장소 히트 (async)").size(), 1);
    }

    void aSaveWritesEveryKeyAndItsSize()
    {
        LogCapture log;
        m_store->save(snapshotOf({"/Volumes/Media/a.mov"}));
        m_store->waitForPendingWrites();
        const QJsonObject written = fileObject(m_store->storagePath());
        QCOMPARE(written.value("version").toInt(), 2);
        QCOMPARE(written.value("mediaFolderCount").toInt(), 1);
        QVERIFY(written.contains("libraryCount") && written.contains("totalFileCount"));
        QCOMPARE(written.value("usedFilePaths").toArray(), QJsonArray{"/Volumes/Media/a.mov"});
        QCOMPARE(written.value("cachedFolderStatus").toObject(), (QJsonObject{{"/Volumes/Media", true}}));
        QCOMPARE(written.value("cachedAt").toString(), "2026-01-01T12:00:00Z");
        QCOMPARE(written.value("contentHash").toString(), "00112233445566778899aabbccddeeff");
        const qint64 size = QFileInfo(m_store->storagePath()).size();
        QTRY_COMPARE(log.linesContaining(QStringLiteral("저장소 파일 저장 완료: %1 KB").arg(size / 1024)).size(), 1);
    }

    void manyPathsWithEscapesRoundTrip()
    {
        QSet<QString> paths;
        for (int i = 0; i < 20000; ++i)
            paths.insert(QStringLiteral("/Volumes/Media/Folder %1/Clip \"%2\" é.mov").arg(i / 50).arg(i));
        // Texts that look like the array's own punctuation, read by the
        // threads that share the paths out.
        for (const char *odd : {"/Volumes/Media/a\\", "/Volumes/Media/\",\"", ",", "/Volumes/Media/]", "[", "",
                                "/Volumes/Media/tab\there", "/Volumes/Media/日本語 \u00e9\u0301.mov"})
            paths.insert(QString::fromUtf8(odd));
        m_store->save(snapshotOf(paths));
        m_store->waitForPendingWrites();
        const auto read = GlobalFileUsageStorageManager::readSnapshot(m_store->storagePath());
        QVERIFY(read);
        QCOMPARE(*read, snapshotOf(paths));
    }

    // A large file written another way (indented, keys in another order)
    // reads the same; one whose path array holds anything but texts, or a
    // version too old, fails as a small one does.
    void aLargeFileOfAnotherFormReadsTheSame_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("numberAmongPaths");
        QTest::addColumn<bool>("readable");
        QTest::newRow("indented") << 2 << false << true;
        QTest::newRow("a number among the paths") << 2 << true << false;
        QTest::newRow("version 1") << 1 << false << false;
    }
    void aLargeFileOfAnotherFormReadsTheSame()
    {
        QFETCH(int, version);
        QFETCH(bool, numberAmongPaths);
        QFETCH(bool, readable);
        QJsonArray array;
        QSet<QString> paths;
        for (int i = 0; i < 20000; ++i) {
            const QString path = QStringLiteral("/Volumes/Media/Folder %1/Clip, \\%2].mov").arg(i / 50).arg(i);
            array.append(path);
            paths.insert(path);
        }
        if (numberAmongPaths)
            array.insert(12345, 7);
        QJsonObject object = with(snapshotJson(), "usedFilePaths", array);
        object.insert("version", version);
        const QString path = m_env->storageFolder() + "/other-form.json";
        QDir().mkpath(m_env->storageFolder());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
        file.close();
        const auto read = GlobalFileUsageStorageManager::readSnapshot(path);
        QCOMPARE(bool(read), readable);
        if (readable) {
            QCOMPARE(read->usedFilePaths, paths);
            QCOMPARE(read->cachedFolderStatus, (QHash<QString, bool>{{"/Volumes/Media", true}, {"/Volumes/Old", false}}));
            QCOMPARE(read->totalFileCount, 30);
        }
    }

    void savesLandInTheOrderTheyWereMade()
    {
        for (int i = 0; i < 20; ++i)
            m_store->save(snapshotOf({QStringLiteral("/Volumes/Media/%1.mov").arg(i)}));
        m_store->waitForPendingWrites();
        QCOMPARE(fileObject(m_store->storagePath()).value("usedFilePaths").toArray(), QJsonArray{"/Volumes/Media/19.mov"});
    }

    void aSaveMadeDuringALoadIsKept()
    {
        m_store->save(snapshotOf({"/Volumes/Media/old.mov"}));
        m_store->waitForPendingWrites();
        GlobalFileUsageStorageManager fresh; // the next run, memory empty
        auto load = fresh.loadAsync(); // reading the old file
        fresh.save(snapshotOf({"/Volumes/Media/new.mov"}));
        const auto loaded = QCoro::waitFor(std::move(load));
        QVERIFY(loaded);
        QCOMPARE(fresh.memoryStorage()->usedFilePaths, QSet<QString>{"/Volumes/Media/new.mov"});
        QCOMPARE(loaded->usedFilePaths, QSet<QString>{"/Volumes/Media/new.mov"});
        fresh.waitForPendingWrites();
    }

    void aFailedWriteKeepsMemoryAndTheOldFile()
    {
        m_store->save(snapshotOf({"/Volumes/Media/old.mov"}));
        m_store->waitForPendingWrites();
        platform::FileWriteCalls calls;
        calls.fsync = [](int) {
            errno = EIO;
            return -1;
        };
        platform::setFileWriteCallsForTesting(calls);
        LogCapture log;
        m_store->save(snapshotOf({"/Volumes/Media/new.mov"}));
        m_store->waitForPendingWrites();
        QTRY_COMPARE(log.linesContaining("❌ [GlobalFileUsageStorageManager] 저장소 파일 저장 실패: ").size(), 1);
        QCOMPARE(m_store->memoryStorage()->usedFilePaths, QSet<QString>{"/Volumes/Media/new.mov"});
        QCOMPARE(fileObject(m_store->storagePath()).value("usedFilePaths").toArray(), QJsonArray{"/Volumes/Media/old.mov"});

        platform::setFileWriteCallsForTesting({});
        m_store->save(*m_store->memoryStorage());
        m_store->waitForPendingWrites();
        QCOMPARE(fileObject(m_store->storagePath()).value("usedFilePaths").toArray(), QJsonArray{"/Volumes/Media/new.mov"});
    }

    void theFactoryResetStopsSaves()
    {
        m_store->save(snapshotOf({"/Volumes/Media/a.mov"}));
        m_store->waitForPendingWrites();
        m_store->prepareForFactoryReset();
        QVERIFY(!m_store->memoryStorage());
        m_store->save(snapshotOf({"/Volumes/Media/b.mov"}));
        m_store->waitForPendingWrites();
        QVERIFY(!m_store->memoryStorage());
        QCOMPARE(fileObject(m_store->storagePath()).value("usedFilePaths").toArray(), QJsonArray{"/Volumes/Media/a.mov"});
        // Loading still reads the file.
        QVERIFY(QCoro::waitFor(m_store->loadAsync()));
    }

    void theProcessWideResetStopsTheWriteButNotMemory()
    {
        setGlobalFactoryResetInProgress();
        LogCapture log;
        m_store->save(snapshotOf({"/Volumes/Media/a.mov"}));
        m_store->waitForPendingWrites();
        QVERIFY(m_store->memoryStorage());
        QVERIFY(!QFile::exists(m_store->storagePath()));
        QVERIFY(log.linesContaining("GlobalFileUsageStorageManager").isEmpty());
    }

    void deletingWithoutAFile()
    {
        LogCapture log;
        m_store->deleteStorage();
        QVERIFY(!m_store->memoryStorage());
        QCOMPARE(log.linesContaining("🗑️ [GlobalFileUsageStorageManager] 저장소 삭제 완료").size(), 1);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<GlobalFileUsageStorageManager> m_store;
};

QTEST_GUILESS_MAIN(UsageSnapshotStoreTest)
#include "tst_usagesnapshotstore.moc"

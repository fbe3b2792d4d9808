#include "storage/GlobalFileMetadataCache.h"

#include "KeptOriginalTesting.h"
#include "core/JsonCoding.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace rc;

namespace {

const QString kLoaded = QStringLiteral("개 파일 메타데이터 로드 완료");
const QString kLoadFailed = QStringLiteral("⚠️ [GlobalFileMetadataCache] 저장소 로드 실패 (빈 상태로 시작)");
const QString kStoreFailed = QStringLiteral("❌ [GlobalFileMetadataCache] 파일 저장 실패: ");

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Paths under a folder that does not exist resolve to themselves, so they are
// their own record keys.
QString clip(const QString &name)
{
    return QStringLiteral("/nonexistent-media/") + name;
}

MediaMetadata video()
{
    return MediaMetadata::video(VideoMetadata({.width = 1920, .height = 1080, .frameRate = 25.0, .duration = 8.0}));
}

StoredFileMetadata fixtureRecord(const QString &path, const QDateTime &date)
{
    return StoredFileMetadata{1, path, 100, date, video(), date, date};
}

struct Fixture {
    test::TestEnvironment env;
    test::FakeClock clock;
    std::unique_ptr<GlobalFileMetadataCache> cache = std::make_unique<GlobalFileMetadataCache>(clock);

    QString filePath() const { return env.storageFolder() + QStringLiteral("/global_file_metadata_cache.json"); }

    void load() { QCoro::waitFor(cache->loadAsync()); }

    // A new instance on the same storage folder, as after a restart. The old
    // one ends without its termination write.
    void restart()
    {
        cache->waitUntilWritten();
        cache = std::make_unique<GlobalFileMetadataCache>(clock);
        load();
    }

    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList fileKeys() const
    {
        const QJsonObject files = QJsonDocument::fromJson(fileBytes()).object().value("files").toObject();
        QStringList keys = files.keys();
        keys.sort();
        return keys;
    }

    void writeFile(const QByteArray &bytes) const
    {
        QDir().mkpath(env.storageFolder());
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeRecords(const QList<StoredFileMetadata> &records) const
    {
        StoredGlobalFileMetadataCache content;
        content.storedAt = utc(2025, 1, 1, 0, 0, 0);
        for (const StoredFileMetadata &r : records)
            content.files.insert(r.filePath, r);
        writeFile(*content.encodeFile());
    }

    QStringList memoryKeys(const QStringList &candidates) const
    {
        QStringList present;
        for (const QString &key : candidates)
            if (cache->memoryRecord(key))
                present.append(key);
        return present;
    }
};

} // namespace

class TestGlobalFileMetadataCache : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { resetGlobalFactoryResetFlagForTesting(); }

    void restartKeepsRecords()
    {
        Fixture f;
        const QDateTime exact = utc(2024, 5, 1, 9, 30, 0, 640);
        f.cache->storeMetadata(clip("restart/a.mov"), 1000, exact, video());
        f.cache->storeMetadata(clip("restart/b.mov"), 2000, exact, MediaMetadata::error("unreadable"));
        f.cache->storeMetadata(clip("restart/c.mov"), 3000, exact, std::nullopt);
        const QDateTime storedAt = f.clock.now();
        test::LogCapture log;
        f.restart();

        QCOMPARE(log.linesContaining(kLoaded), QStringList{"✅ [GlobalFileMetadataCache] 3개 파일 메타데이터 로드 완료"});
        QCOMPARE(f.cache->memoryCount(), 3);
        const auto a = GlobalFileMetadataCache::lookupRecord(clip("restart/a.mov"));
        QVERIFY(a.has_value());
        QCOMPARE(a->version, 1);
        QCOMPARE(a->filePath, clip("restart/a.mov"));
        QCOMPARE(a->sizeBytes, 1000);
        QCOMPARE(a->modificationDate, json::truncatedToSecond(exact));
        QVERIFY(a->matchesFile(1000, exact));
        QCOMPARE(a->metadata, std::optional<MediaMetadata>(video()));
        QCOMPARE(a->storedAt, json::truncatedToSecond(storedAt));
        QCOMPARE(a->lastAccessedAt, a->storedAt);
        QCOMPARE(f.cache->memoryRecord(clip("restart/b.mov"))->metadata,
                 std::optional<MediaMetadata>(MediaMetadata::error("unreadable")));
        QVERIFY(!f.cache->memoryRecord(clip("restart/c.mov"))->metadata.has_value());
        QVERIFY(!f.fileBytes().contains("\"metadata\":null"));
    }

    void badRecordCostsItself()
    {
        Fixture f;
        QJsonObject files;
        for (const char *name : {"bad/a.mov", "bad/b.mov", "bad/c.mov"})
            files.insert(clip(name), fixtureRecord(clip(name), utc(2024, 1, 1, 0, 0, 0)).toJson());
        QJsonObject b = files.value(clip("bad/b.mov")).toObject();
        b.remove("sizeBytes");
        files.insert(clip("bad/b.mov"), b);
        const QJsonObject root{{"version", 1}, {"files", files}, {"storedAt", "2025-01-01T00:00:00Z"}};
        const QByteArray original = QJsonDocument(root).toJson(QJsonDocument::Compact);
        f.writeFile(original);
        test::LogCapture log;
        f.load();

        QCOMPARE(f.memoryKeys({clip("bad/a.mov"), clip("bad/b.mov"), clip("bad/c.mov")}),
                 (QStringList{clip("bad/a.mov"), clip("bad/c.mov")}));
        const QStringList skipped = log.linesContaining("읽을 수 없는 기록 건너뜀");
        QCOMPARE(skipped.size(), 1);
        QVERIFY(skipped.first().contains(clip("bad/b.mov")));
        QVERIFY(!log.linesContaining("2개 파일 메타데이터 로드 완료").isEmpty());
        QCOMPARE(test::skippedCountLines(log, 1), 1);

        // The first write keeps the file with the skipped record; later
        // writes keep nothing more.
        for (const char *name : {"bad/d.mov", "bad/e.mov"}) {
            f.cache->storeMetadata(clip(name), 1, utc(2024, 1, 2, 0, 0, 0), std::nullopt);
            f.cache->waitUntilWritten();
            QCOMPARE(test::keptAsideContents(f.filePath()), QList<QByteArray>{original});
        }
        QCOMPARE(f.fileKeys(), (QStringList{clip("bad/a.mov"), clip("bad/c.mov"), clip("bad/d.mov"), clip("bad/e.mov")}));
    }

    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QStringList none;
        StoredGlobalFileMetadataCache whole;
        whole.storedAt = utc(2025, 1, 1, 0, 0, 0);
        for (int i = 0; i < 3; ++i)
            whole.files.insert(clip(QStringLiteral("aside/%1.mov").arg(i)),
                               fixtureRecord(clip(QStringLiteral("aside/%1.mov").arg(i)), whole.storedAt));
        const QByteArray bytes = *whole.encodeFile();
        QTest::newRow("truncated") << bytes.left(bytes.size() / 2);
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9);
        QTest::newRow("no storedAt") << QByteArray(R"({"version":1,"files":{}})");
    }

    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        f.writeFile(content);
        test::LogCapture log;
        f.load();
        QCOMPARE(f.cache->memoryCount(), 0);
        QCOMPARE(log.linesContaining(kLoadFailed).size(), 1);
        // Nothing is written yet: the file stays until a write would replace it.
        QCOMPARE(f.fileBytes(), content);

        f.cache->storeMetadata(clip("aside/new.mov"), 5, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        const QStringList aside = QDir(f.env.storageFolder()).entryList({"*.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(f.env.storageFolder() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QCOMPARE(f.fileKeys(), QStringList{clip("aside/new.mov")});

        // Only the first write moves a file aside.
        f.cache->storeMetadata(clip("aside/new2.mov"), 5, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        QCOMPARE(QDir(f.env.storageFolder()).entryList({"*.unreadable-*"}).size(), 1);
    }

    void unwritableFolder_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("a file where the folder should be") << false;
    }

    void unwritableFolder()
    {
        QFETCH(bool, readOnlyFolder);
        Fixture f;
        f.load();
        const QString folder = f.env.storageFolder();
        if (readOnlyFolder) {
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (::access(qPrintable(folder), W_OK) == 0) {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("running as root: a read-only folder does not stop writes");
            }
        } else {
            QDir(folder).removeRecursively();
            QFile squatter(folder);
            QVERIFY(squatter.open(QIODevice::WriteOnly));
        }
        test::LogCapture log;
        f.cache->storeMetadata(clip("unwritable/a.mov"), 7, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        QCOMPARE(log.linesContaining(kStoreFailed).size(), 1);
        QVERIFY(f.cache->memoryRecord(clip("unwritable/a.mov")).has_value());

        // The records stay in memory and go out with the next write.
        if (readOnlyFolder)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        else
            QFile::remove(folder);
        f.cache->flush();
        f.cache->waitUntilWritten();
        QCOMPARE(f.fileKeys(), QStringList{clip("unwritable/a.mov")});
    }

    void saveBeforeLoadFinished_data()
    {
        QTest::addColumn<bool>("loadAsked");
        QTest::newRow("while loadAsync runs") << true;
        QTest::newRow("with no load asked for") << false;
    }

    // A store made before the load has been merged neither loses the file's
    // records nor is lost by the load.
    void saveBeforeLoadFinished()
    {
        QFETCH(bool, loadAsked);
        Fixture f;
        f.writeRecords({fixtureRecord(clip("early/a.mov"), utc(2024, 1, 1, 0, 0, 0)),
                        fixtureRecord(clip("early/b.mov"), utc(2024, 1, 2, 0, 0, 0))});
        const QByteArray before = f.fileBytes();
        std::optional<QCoro::Task<>> load;
        if (loadAsked)
            load.emplace(f.cache->loadAsync());
        f.cache->storeMetadata(clip("early/c.mov"), 9, utc(2024, 1, 3, 0, 0, 0), std::nullopt);
        f.cache->removeMetadata(clip("early/b.mov"));
        // Nothing has been written over the unmerged file.
        QCOMPARE(f.fileBytes(), before);
        if (load)
            QCoro::waitFor(std::move(*load));
        f.cache->waitUntilWritten();

        const QStringList expected{clip("early/a.mov"), clip("early/c.mov")};
        QCOMPARE(f.memoryKeys({clip("early/a.mov"), clip("early/b.mov"), clip("early/c.mov")}), expected);
        QCOMPARE(f.fileKeys(), expected);
        f.restart();
        QCOMPARE(f.memoryKeys({clip("early/a.mov"), clip("early/b.mov"), clip("early/c.mov")}), expected);
    }

    void lookupBeforeLoadFinished()
    {
        Fixture f;
        f.writeRecords({fixtureRecord(clip("lookup/a.mov"), utc(2024, 1, 1, 0, 0, 0))});
        test::LogCapture log;
        auto first = f.cache->loadAsync();
        auto second = f.cache->loadAsync(); // joins the load under way
        f.cache->storeMetadata(clip("lookup/./c.mov"), 9, utc(2024, 1, 3, 0, 0, 0), std::nullopt);
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(clip("lookup/a.mov")));
        const auto offMain = QtConcurrent::run([] { return GlobalFileMetadataCache::lookupRecord(clip("lookup/c.mov")); });
        QVERIFY(offMain.result().has_value());

        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QVERIFY(GlobalFileMetadataCache::lookupRecord(clip("lookup/a.mov")));
        QCOMPARE(GlobalFileMetadataCache::lookupRecord(clip("lookup/c.mov"))->sizeBytes, 9);
        QCOMPARE(log.linesContaining(kLoaded).size(), 1);
    }

    void loadKeepsTheNewest_data()
    {
        QTest::addColumn<int>("inFile");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("12000 records") << 12000
                                       << QStringList{"⚠️ [GlobalFileMetadataCache] 12000개 중 5000개만 메모리에 로드",
                                                      "✅ [GlobalFileMetadataCache] 5000개 파일 메타데이터 로드 완료"};
        QTest::newRow("5000 records") << 5000
                                      << QStringList{"✅ [GlobalFileMetadataCache] 5000개 파일 메타데이터 로드 완료"};
        QTest::newRow("empty files") << 0 << QStringList{kLoadFailed};
        QTest::newRow("no file") << -1 << QStringList{kLoadFailed};
    }

    void loadKeepsTheNewest()
    {
        QFETCH(int, inFile);
        QFETCH(QStringList, messages);
        Fixture f;
        QList<StoredFileMetadata> records;
        const QDateTime base = utc(2020, 1, 1, 0, 0, 0);
        for (int i = 0; i < inFile; ++i)
            records.append(fixtureRecord(clip(QStringLiteral("cut/%1.mov").arg(i)), base.addSecs(i)));
        if (inFile >= 0)
            f.writeRecords(records);
        test::LogCapture log;
        f.load();
        QCOMPARE(log.lines(), messages);
        const int kept = std::min(inFile, 5000);
        QCOMPARE(f.cache->memoryCount(), std::max(kept, 0));
        if (inFile > 0) {
            QVERIFY(f.cache->memoryRecord(clip(QStringLiteral("cut/%1.mov").arg(inFile - 1))));
            QVERIFY(f.cache->memoryRecord(clip(QStringLiteral("cut/%1.mov").arg(inFile - kept))));
            QVERIFY(!f.cache->memoryRecord(clip(QStringLiteral("cut/%1.mov").arg(inFile - kept - 1))));
        }
    }

    void eviction_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("evicted");
        QTest::newRow("5000 in memory") << 5000 << 4001 << 1000;
        QTest::newRow("4999 in memory") << 4999 << 5000 << 0;
    }

    void eviction()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, evicted);
        Fixture f;
        const QDateTime base = utc(2020, 1, 1, 0, 0, 0);
        auto key = [](int i) { return clip(QStringLiteral("evict/%1.mov").arg(i)); };
        f.cache->beginBatchProcessing();
        for (int i = 0; i < before; ++i)
            f.cache->storeMetadata(key(i), i, base.addSecs(i), std::nullopt);
        f.cache->endBatchProcessing();
        f.cache->waitUntilWritten();
        test::LogCapture log;
        f.cache->storeMetadata(key(before), 1, base.addSecs(before), std::nullopt);
        f.cache->waitUntilWritten();

        QCOMPARE(f.cache->memoryCount(), after);
        QCOMPARE(log.linesContaining("memoryStorage 정리").size(), evicted ? 1 : 0);
        if (!evicted)
            return;
        QCOMPARE(log.linesContaining("memoryStorage 정리").first(),
                 QStringLiteral("🧹 [GlobalFileMetadataCache] memoryStorage 정리: 1000개 제거"));
        QVERIFY(!f.cache->memoryRecord(key(999)));
        QVERIFY(f.cache->memoryRecord(key(1000)));
        // Readers still find an evicted record; the file has lost it.
        QVERIFY(GlobalFileMetadataCache::lookupRecord(key(0)));
        QCOMPARE(f.fileKeys().size(), after);
        QVERIFY(!f.fileKeys().contains(key(0)));
    }

    void batchWritesOnce()
    {
        Fixture f;
        f.load();
        QSignalSpy writes(f.cache.get(), &GlobalFileMetadataCache::writeFinished);
        f.cache->beginBatchProcessing();
        for (int i = 0; i < 6000; ++i)
            f.cache->storeMetadata(clip(QStringLiteral("batch/%1.mov").arg(i)), i, utc(2024, 1, 1, 0, 0, 0),
                                   std::nullopt);
        f.cache->writeBatchToDisk(); // the file is written mid-batch on request
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(f.cache->memoryCount(), 6000);
        f.cache->endBatchProcessing();
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), 2);
        QCOMPARE(f.fileKeys().size(), 6000);

        f.cache->beginBatchProcessing();
        f.cache->endBatchProcessing();
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), 2);
    }

    // Stores in quick succession are folded into few writes, the last of
    // which carries every record.
    void rapidStoresEndWithTheNewestState()
    {
        Fixture f;
        f.load();
        QSignalSpy writes(f.cache.get(), &GlobalFileMetadataCache::writeFinished);
        QStringList keys;
        for (int i = 0; i < 50; ++i) {
            keys.append(clip(QStringLiteral("rapid/%1.mov").arg(i, 2, 10, QChar('0'))));
            f.cache->storeMetadata(keys.last(), i, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        }
        f.cache->waitUntilWritten();
        QCOMPARE(f.fileKeys(), keys);
        QVERIFY(writes.size() >= 1 && writes.size() <= 2);
    }

    void symbolicLinks()
    {
        Fixture f;
        const QString target = test::TestEnvironment::writeFile(f.env.root() + "/media/target.mov", 10);
        QVERIFY(QDir().mkpath(f.env.root() + "/links"));
        const QString link = f.env.root() + "/links/clip.mov";
        QVERIFY(QFile::link(target, link));
        const QString resolved = QFileInfo(target).canonicalFilePath();

        f.load();
        f.cache->storeMetadata(link, 10, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        QCOMPARE(f.cache->memoryRecord(resolved)->filePath, resolved);
        QVERIFY(GlobalFileMetadataCache::lookupRecord(link));
        QVERIFY(GlobalFileMetadataCache::lookupRecord(resolved));
        f.restart();
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(link));
        QVERIFY(GlobalFileMetadataCache::lookupRecord(resolved));
    }

    void invalidateLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("removed");
        const QString lib = clip("libs/Film.fcpbundle");
        QTest::newRow("without slash: the path and below") << lib << QStringList{lib, lib + "/Media/a.mov"};
        QTest::newRow("with slash: below only") << lib + "/" << QStringList{lib + "/Media/a.mov"};
        QTest::newRow("matching nothing") << clip("libs/Other.fcpbundle") << QStringList{};
    }

    void invalidateLibrary()
    {
        QFETCH(QString, library);
        QFETCH(QStringList, removed);
        Fixture f;
        f.load();
        const QString lib = clip("libs/Film.fcpbundle");
        const QStringList all{lib, lib + "/Media/a.mov", lib + "2/a.mov", clip("libs/b.mov")};
        for (const QString &key : all)
            f.cache->storeMetadata(key, 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        QSignalSpy writes(f.cache.get(), &GlobalFileMetadataCache::writeFinished);

        QCOMPARE(f.cache->invalidateLibrary(library), removed.size());
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), removed.isEmpty() ? 0 : 1);
        for (const QString &key : all) {
            QCOMPARE(f.cache->memoryRecord(key).has_value(), !removed.contains(key));
            QCOMPARE(GlobalFileMetadataCache::lookupRecord(key).has_value(), !removed.contains(key));
        }
        if (!removed.isEmpty())
            QCOMPARE(f.fileKeys().size(), all.size() - removed.size());
    }

    void removalWritesNothing()
    {
        Fixture f;
        f.load();
        f.cache->storeMetadata(clip("remove/a.mov"), 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        QSignalSpy writes(f.cache.get(), &GlobalFileMetadataCache::writeFinished);
        f.cache->removeMetadata(clip("remove/a.mov"));
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), 0);
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(clip("remove/a.mov")));
        // Without a later write the record comes back from the file.
        f.restart();
        QVERIFY(f.cache->memoryRecord(clip("remove/a.mov")));
    }

    // The termination write is synchronous and also merges a load that has
    // not finished, so the file's records survive it.
    void terminationWritesEverything()
    {
        Fixture f;
        f.writeRecords({fixtureRecord(clip("term/a.mov"), utc(2024, 1, 1, 0, 0, 0))});
        auto load = f.cache->loadAsync();
        f.cache->storeMetadata(clip("term/b.mov"), 2, utc(2024, 1, 2, 0, 0, 0), std::nullopt);
        f.cache->beginBatchProcessing();
        f.cache->storeMetadata(clip("term/c.mov"), 3, utc(2024, 1, 3, 0, 0, 0), std::nullopt);
        TerminationFlush::shared().flushAll();
        QCOMPARE(f.fileKeys(), (QStringList{clip("term/a.mov"), clip("term/b.mov"), clip("term/c.mov")}));
        QCoro::waitFor(std::move(load));
        QCOMPARE(f.cache->memoryCount(), 3);
    }

    void factoryResetStopsWriting()
    {
        Fixture f;
        f.load();
        f.cache->storeMetadata(clip("reset/a.mov"), 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        const QByteArray before = f.fileBytes();
        QSignalSpy writes(f.cache.get(), &GlobalFileMetadataCache::writeFinished);

        f.cache->prepareForFactoryReset();
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(clip("reset/a.mov")));
        f.cache->storeMetadata(clip("reset/b.mov"), 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        QCOMPARE(f.cache->memoryCount(), 0);
        QCOMPARE(f.cache->invalidateLibrary(clip("reset")), 0);
        f.cache->flush();
        TerminationFlush::shared().flushAll();
        f.cache->waitUntilWritten();
        QCOMPARE(writes.size(), 0);
        QCOMPARE(f.fileBytes(), before);
    }

    void deleteStorageFile()
    {
        Fixture f;
        f.load();
        f.cache->storeMetadata(clip("delete/a.mov"), 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->deleteStorageFile();
        f.cache->waitUntilWritten();
        QVERIFY(!QFile::exists(f.filePath()));
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(clip("delete/a.mov")));
        QCOMPARE(f.cache->memoryCount(), 0);

        f.cache->storeMetadata(clip("delete/b.mov"), 1, utc(2024, 1, 1, 0, 0, 0), std::nullopt);
        f.cache->waitUntilWritten();
        QCOMPARE(f.fileKeys(), QStringList{clip("delete/b.mov")});
    }
};

QTEST_GUILESS_MAIN(TestGlobalFileMetadataCache)
#include "tst_globalfilemetadatacache.moc"

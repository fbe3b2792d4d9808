#include "mediafolders/FolderStructureFiles.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/FolderStructureIndexEntry.h"

#include "RegistryTesting.h"
#include "support/GlobalPoolBlocker.h"
#include "support/LogCapture.h"
#include "support/RecordText.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

const QString kTag = QStringLiteral("[MediaFolderStructureStorageManager] ");

CachedMediaFolderStructure structureOf(const QUuid &id, int rootFiles, std::optional<qint64> rootItems = 3,
                                       const QDateTime &scanned = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC))
{
    CachedMediaFolderStructure s;
    s.folderId = id;
    s.volumeName = QStringLiteral("Media");
    s.relativePath = QStringLiteral("Shoot");
    s.folderPath = QStringLiteral("/Volumes/Media/Shoot");
    s.lastScanDate = scanned;
    s.rootItemCount = rootItems;
    for (int i = 0; i < rootFiles; ++i) {
        CachedMediaFile f;
        f.name = QStringLiteral("r%1.mov").arg(i);
        f.filePath = s.folderPath + u'/' + f.name;
        f.relativePath = f.name;
        s.files.append(f);
    }
    CachedMediaSubfolder day;
    day.name = QStringLiteral("Day");
    day.folderPath = s.folderPath + QStringLiteral("/Day");
    CachedMediaFile inner;
    inner.name = QStringLiteral("d.mov");
    inner.filePath = day.folderPath + QStringLiteral("/d.mov");
    day.files.append(inner);
    s.subfolders.append(day);
    return s;
}

QByteArray encoded(const CachedMediaFolderStructure &s)
{
    return *json::sharedJSONEncoder().encode(s);
}

QJsonArray indexArray(const RegistryEnvironment &env)
{
    return readJsonDocument(env.storageFile(QStringLiteral("folder_structure_index.json"))).array();
}

QString fileOf(const RegistryEnvironment &env, const QUuid &id)
{
    return env.storageFile(QStringLiteral("folder_structures/") + json::uuidText(id) + QStringLiteral(".json"));
}

} // namespace

class FolderStructureStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryEnvironment> m_env;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();

private slots:
    void init() { m_env = std::make_unique<RegistryEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // ---- an index entry's text ---------------------------------------------------------------

    void anIndexEntryWritesItsMembersInKeyOrder_data()
    {
        QTest::addColumn<std::optional<qint64>>("rootItems");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("with the root item count") << std::optional<qint64>(0)
            << QByteArrayLiteral(R"({"fileCount":2,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","lastScanDate":"2026-01-02T08:00:00Z","rootItemCount":0})");
        QTest::newRow("without it, left out") << std::optional<qint64>()
            << QByteArrayLiteral(R"({"fileCount":2,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","lastScanDate":"2026-01-02T08:00:00Z"})");
    }

    void anIndexEntryWritesItsMembersInKeyOrder()
    {
        QFETCH(std::optional<qint64>, rootItems);
        QFETCH(QByteArray, text);
        const FolderStructureIndexEntry entry{QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")), 2,
                                              QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC), rootItems};
        QCOMPARE(writtenText(entry), text);
    }

    void anIndexEntryIsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("root item count null reads as absent")
            << QByteArrayLiteral(R"({"rootItemCount":null,"lastScanDate":"2026-01-02T08:00:00Z","folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","fileCount":2})")
            << QStringLiteral(R"({"fileCount":2,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","lastScanDate":"2026-01-02T08:00:00Z"})");
        QTest::newRow("root item count of the wrong type")
            << QByteArrayLiteral(R"({"rootItemCount":"3","lastScanDate":"2026-01-02T08:00:00Z","folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","fileCount":2})")
            << QStringLiteral("error: type mismatch at rootItemCount: expected integer");
        QTest::newRow("the first missing member in reading order is named")
            << QByteArrayLiteral(R"({"rootItemCount":3,"fileCount":2})") << QStringLiteral("error: missing key at folderId");
        QTest::newRow("a folder id that is no UUID")
            << QByteArrayLiteral(R"({"lastScanDate":"2026-01-02T08:00:00Z","folderId":"folder","fileCount":2})")
            << QStringLiteral("error: corrupted value at folderId: attempted to decode UUID from invalid UUID string");
    }

    void anIndexEntryIsRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        QCOMPARE(readBack<FolderStructureIndexEntry>(text), read);
    }

    // The file holds the bytes the tree encoder gives for the record (the
    // form every stored file has), whichever way the writer puts them
    // together, and reads back as the record.
    void theFileTextIsTheRecordsKeyedForm_data()
    {
        QTest::addColumn<int>("subfolders");
        QTest::addColumn<int>("filesEach");
        QTest::addColumn<QString>("trickyName");
        QTest::newRow("no subfolders") << 0 << 1 << QStringLiteral("plain");
        QTest::newRow("one") << 1 << 1 << QStringLiteral("plain");
        QTest::newRow("one, empty") << 1 << 0 << QStringLiteral("plain");
        QTest::newRow("many, nested") << 7 << 3 << QStringLiteral("plain");
        QTest::newRow("more subfolders than workers") << 67 << 2 << QStringLiteral("plain");
        // Texts of several megabytes, pieces larger than any write buffer.
        QTest::newRow("large subfolders") << 3 << 9000 << QStringLiteral("plain");
        QTest::newRow("a value holding the splice marker") << 3 << 1 << QStringLiteral("\"subfolders\":[]");
        QTest::newRow("quotes and non-Latin text") << 2 << 2 << QStringLiteral("\"촬영\" \\ 1");
        QTest::newRow("controls, an emoji and a lone surrogate")
            << 2 << 2 << (QStringLiteral("a\tb\n\u0001 🎬 ") + QChar(0xD800) + QStringLiteral(" é"));
        QTest::newRow("a path URL-like and with percent") << 2 << 2 << QStringLiteral("//host/100% ~x");
    }
    void theFileTextIsTheRecordsKeyedForm()
    {
        QFETCH(int, subfolders);
        QFETCH(int, filesEach);
        QFETCH(QString, trickyName);
        const QDateTime scanned(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        CachedMediaFolderStructure structure;
        structure.folderId = QUuid::createUuid();
        structure.volumeName = trickyName;
        structure.relativePath = trickyName;
        structure.volumeIdentity = QStringLiteral("uuid:") + trickyName;
        structure.folderPath = QStringLiteral("/Volumes/Media/") + trickyName;
        structure.lastScanDate = scanned;
        structure.rootItemCount = 4;
        const auto filesIn = [&](const QString &folder, int count) {
            QList<CachedMediaFile> files;
            for (int i = 0; i < count; ++i) {
                CachedMediaFile file;
                file.name = trickyName + QString::number(i) + QStringLiteral(".mov");
                file.filePath = folder + u'/' + file.name;
                file.relativePath = trickyName + u'/' + file.name;
                file.sizeBytes = i % 3 == 0 ? 0 : Q_INT64_C(4000000000) + i;
                file.mediaType = std::array{MediaKind::video, MediaKind::audio, MediaKind::image}[i % 3];
                file.isUsed = i % 2 == 1;
                if (i % 4 == 1)
                    file.sizeDisplay = trickyName;
                if (i % 5 != 2) {
                    file.modificationDate = scanned.addSecs(-i);
                    // Before 1970, and far ahead.
                    file.creationDate = i % 2 ? QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                              : QDateTime(QDate(2100, 2, 28), QTime(0, 0), Qt::UTC);
                }
                files.append(file);
            }
            return files;
        };
        structure.files = filesIn(structure.folderPath, 2);
        for (int i = 0; i < subfolders; ++i) {
            CachedMediaSubfolder sub;
            sub.name = trickyName + QString::number(i);
            sub.folderPath = structure.folderPath + u'/' + sub.name;
            sub.isExpanded = i % 2 == 0;
            if (i % 3 != 1)
                sub.modificationDate = scanned.addDays(-i);
            if (i % 3 == 0)
                sub.creationDate = scanned.addDays(-2 * i);
            sub.files = filesIn(sub.folderPath, filesEach);
            CachedMediaSubfolder inner = sub;
            inner.name += QStringLiteral(" inner");
            inner.folderPath += QStringLiteral(" inner");
            inner.files = filesIn(inner.folderPath, filesEach > 0 ? 1 : 0);
            inner.subfolders = {CachedMediaSubfolder{}};
            sub.subfolders.append(inner);
            structure.subfolders.append(sub);
        }
        const QByteArray expected = encoded(structure);

        const std::optional<QByteArray> bytes = structurefiles::encodeStructure(structure);
        QVERIFY(bytes.has_value());
        QVERIFY(*bytes == expected);

        QVERIFY(QDir().mkpath(m_env->storageFolder()));
        const QString path = m_env->storageFile(QStringLiteral("structure.json"));
        // Whole: a large tree is stored in pieces (tst_folderstructurepieces),
        // each of this same form.
        const auto written = structurefiles::writeWholeStructure(path, structure);
        QVERIFY2(written, qPrintable(written ? QString() : written.error()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == expected);
        const auto read = structurefiles::readStructure(path);
        QVERIFY(read && *read);
        // "isExpanded" is written, not read back.
        std::function<void(QList<CachedMediaSubfolder> &)> collapse = [&](QList<CachedMediaSubfolder> &list) {
            for (CachedMediaSubfolder &sub : list) {
                sub.isExpanded = false;
                collapse(sub.subfolders);
            }
        };
        collapse(structure.subfolders);
        QVERIFY(encoded(**read) == encoded(structure));
    }

    // ---- saving, the index, loading back ------------------------------------------------

    void savedStructuresComeBackThroughTheIndex()
    {
        {
            MediaFolderStructureStorageManager store;
            store.save(a, structureOf(a, 2));
            store.save(b, structureOf(b, 0, std::nullopt));
            store.waitForPendingWrites();
        }
        // Only the top level counts in "fileCount"; "rootItemCount" only when known.
        const QJsonArray index = indexArray(*m_env);
        QCOMPARE(index.size(), 2);
        for (const QJsonValue &entry : index) {
            const QJsonObject o = entry.toObject();
            const bool isA = o.value(QStringLiteral("folderId")).toString() == json::uuidText(a);
            QCOMPARE(o.value(QStringLiteral("fileCount")).toInteger(), isA ? 2 : 0);
            QCOMPARE(o.contains(QStringLiteral("rootItemCount")), isA);
            QCOMPARE(o.value(QStringLiteral("lastScanDate")).toString(), QStringLiteral("2026-01-02T08:00:00Z"));
        }
        QVERIFY(QFile::exists(fileOf(*m_env, a)));

        MediaFolderStructureStorageManager restarted;
        LogCapture log;
        QVERIFY(!restarted.hasLoadedFromDisk());
        await(restarted.loadAllInBackground()); // no list: the index names the folders
        QVERIFY(restarted.hasLoadedFromDisk());
        QCOMPARE(restarted.memoryStorage().size(), 2);
        QCOMPARE(restarted.memoryStorage().value(a).files.size(), 2);
        QCOMPARE(restarted.memoryStorage().value(a).subfolders.at(0).files.at(0).name, QStringLiteral("d.mov"));
        QCOMPARE(restarted.lastScanDate(b), std::optional(QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC)));
        QCOMPARE(log.linesContaining(QStringLiteral("백그라운드 로딩 완료")),
                 QStringList{kTag + QStringLiteral("백그라운드 로딩 완료: 2개 (2개 요청)")});
    }

    void nothingToLoad_data()
    {
        QTest::addColumn<bool>("emptyList");
        QTest::newRow("an empty list") << true;
        QTest::newRow("no list and no index") << false;
    }
    void nothingToLoad()
    {
        QFETCH(bool, emptyList);
        MediaFolderStructureStorageManager store;
        LogCapture log;
        await(store.loadAllInBackground(emptyList ? std::optional(QList<QUuid>()) : std::nullopt));
        QVERIFY(store.hasLoadedFromDisk());
        QVERIFY(store.memoryStorage().isEmpty());
        QCOMPARE(log.linesContaining(QStringLiteral("로드 대상 없음")).size(), 1);
    }

    void aDamagedFileCostsItsFolderAloneInTheBackgroundLoad()
    {
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1)));
        writeBytes(fileOf(*m_env, b), "{\"folderId\":");
        const QUuid missing = QUuid::createUuid();
        MediaFolderStructureStorageManager store;
        LogCapture log;
        await(store.loadAllInBackground(QList<QUuid>{a, b, missing}));
        QCOMPARE(store.memoryStorage().keys(), QList<QUuid>{a});
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로드 실패")).size(), 1); // the missing one says nothing
        QVERIFY(log.linesContaining(QStringLiteral("폴더 로드 실패"))
                    .at(0)
                    .startsWith(QStringLiteral("❌ ") + kTag + QStringLiteral("폴더 로드 실패 ") + json::uuidText(b)
                                + QStringLiteral(": ")));
        QVERIFY(log.linesContaining(QStringLiteral("백그라운드 로딩 완료: 1개 (3개 요청)")).size() == 1);
    }

    void aStructureSavedWhileTheLoadReadsStaysTheNewerOne()
    {
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1, 1)));
        MediaFolderStructureStorageManager store;
        QCoro::Task<> load;
        {
            GlobalPoolBlocker blocker; // the load waits at its first read
            load = store.loadAllInBackground(QList<QUuid>{a});
            // The newer structure reaches memory, but not the file (the reset
            // flag holds the write back), so the load reads the older one.
            setGlobalFactoryResetInProgress();
            store.save(a, structureOf(a, 5, 9));
            store.waitForPendingWrites();
            resetGlobalFactoryResetFlagForTesting();
        }
        await(std::move(load));
        QCOMPARE(store.memoryStorage().value(a).rootItemCount, std::optional<qint64>(9));
        QCOMPARE(store.memoryStorage().value(a).files.size(), 5);
    }

    // A folder the store holds already is not read from its file again,
    // whatever the file holds by then: a later background load would
    // otherwise decode every structure once more, put back one deleted
    // since, or put an older file over a structure saved since.
    void aFolderHeldAlreadyIsNotReadAgain_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("read by an earlier load") << "read";
        QTest::newRow("saved since, its file not yet written") << "saved";
        QTest::newRow("deleted since, its file left behind") << "deleted";
    }
    void aFolderHeldAlreadyIsNotReadAgain()
    {
        QFETCH(QString, held);
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1, 1)));
        writeBytes(fileOf(*m_env, b), encoded(structureOf(b, 1, 1)));
        MediaFolderStructureStorageManager store;
        if (held == QLatin1String("read")) {
            await(store.loadAllInBackground(QList<QUuid>{a}));
            writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 5, 9)));
        } else {
            // The change reaches memory but not the file (the reset flag
            // holds the writer back), as when the writer has not got to it.
            setGlobalFactoryResetInProgress();
            if (held == QLatin1String("saved"))
                store.save(a, structureOf(a, 2, 2));
            else
                store.deleteStructure(a);
            store.waitForPendingWrites();
            resetGlobalFactoryResetFlagForTesting();
            // A removal that failed leaves the file as it was.
            if (held == QLatin1String("deleted"))
                writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1, 1)));
        }
        await(store.loadAllInBackground(QList<QUuid>{a, b}));
        QCOMPARE(store.memoryStorage().value(b).files.size(), 1); // the other one is read
        if (held == QLatin1String("deleted")) {
            QVERIFY(!store.memoryStorage().contains(a));
        } else {
            QCOMPARE(store.memoryStorage().value(a).files.size(), held == QLatin1String("read") ? 1 : 2);
        }
    }

    // Two loads asking for the same folders at once read each file once:
    // the second waits for the first's reads and ends after them.
    void aLoadWaitsForTheReadsOfALoadUnderWay()
    {
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1, 1)));
        writeBytes(fileOf(*m_env, b), "{\"folderId\":"); // each read of it says so once
        MediaFolderStructureStorageManager store;
        LogCapture log;
        QCoro::Task<> first, second;
        {
            GlobalPoolBlocker blocker; // both wait at their first step
            first = store.loadAllInBackground(QList<QUuid>{a, b});
            second = store.loadAllInBackground(QList<QUuid>{b, a});
        }
        await(std::move(second));
        QCOMPARE(store.memoryStorage().keys(), QList<QUuid>{a});
        await(std::move(first));
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로드 실패")).size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("백그라운드 로딩 완료")).size(), 2);
        // A file that could not be read is tried again by a later load.
        await(store.loadAllInBackground(QList<QUuid>{b}));
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로드 실패")).size(), 2);
    }

    void aStructureSavedBeforeTheSynchronousLoadStaysTheNewerOne_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("saved again") << false;
        QTest::newRow("deleted") << true;
    }

    void aStructureSavedBeforeTheSynchronousLoadStaysTheNewerOne()
    {
        QFETCH(bool, deleted);
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1, 1)));
        writeBytes(fileOf(*m_env, b), encoded(structureOf(b, 1, 1)));
        MediaFolderStructureStorageManager store;
        // The change reaches memory but not the files (the reset flag holds
        // the writes back), as when the writer has not got to them yet.
        setGlobalFactoryResetInProgress();
        if (deleted)
            store.deleteStructure(a);
        else
            store.save(a, structureOf(a, 5, 9));
        store.waitForPendingWrites();
        resetGlobalFactoryResetFlagForTesting();
        store.loadSynchronously();
        if (deleted) {
            QVERIFY(!store.memoryStorage().contains(a));
        } else {
            QCOMPARE(store.memoryStorage().value(a).rootItemCount, std::optional<qint64>(9));
            QCOMPARE(store.memoryStorage().value(a).files.size(), 5);
        }
        QCOMPARE(store.memoryStorage().value(b).rootItemCount, std::optional<qint64>(1)); // untouched: read
    }

    void theBackgroundLoadCachesUnderTheRequestedIdAndTheSynchronousOneUnderTheInnerId()
    {
        const QUuid inner = QUuid::createUuid();
        writeBytes(fileOf(*m_env, a), encoded(structureOf(inner, 1)));
        {
            MediaFolderStructureStorageManager store;
            await(store.loadAllInBackground(QList<QUuid>{a}));
            QCOMPARE(store.memoryStorage().keys(), QList<QUuid>{a});
        }
        MediaFolderStructureStorageManager store;
        store.loadSynchronously();
        QCOMPARE(store.memoryStorage().keys(), QList<QUuid>{inner});
        // loadStructure asks for the folder's own file and keeps it under a.
        QVERIFY(store.loadStructure(a));
        QVERIFY(store.memoryStorage().contains(a));
    }

    void theSynchronousLoadTakesOnlyFilesEndingInJson()
    {
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1)));
        const QString folder = m_env->storageFile(QStringLiteral("folder_structures/"));
        writeBytes(folder + json::uuidText(b) + QStringLiteral(".JSON"), encoded(structureOf(b, 1)));
        const QUuid c = QUuid::createUuid();
        writeBytes(folder + json::uuidText(c) + QStringLiteral(".json.bak"), encoded(structureOf(c, 1)));
        MediaFolderStructureStorageManager store;
        LogCapture log;
        QCOMPARE(store.lastScanDate(a).has_value(), true); // loads first
        QCOMPARE(store.memoryStorage().keys(), QList<QUuid>{a});
        QCOMPARE(log.linesContaining(QStringLiteral("동기 로드 완료")),
                 QStringList{QStringLiteral("✅ ") + kTag + QStringLiteral("동기 로드 완료: 1개")});
    }

    void aDamagedFileEndsTheSynchronousPassButTheStoreCountsAsLoaded()
    {
        writeBytes(fileOf(*m_env, a), encoded(structureOf(a, 1)));
        writeBytes(fileOf(*m_env, b), "not json");
        MediaFolderStructureStorageManager store;
        LogCapture log;
        store.loadSynchronously();
        QVERIFY(store.hasLoadedFromDisk());
        QCOMPARE(log.linesContaining(QStringLiteral("동기 로드 실패")).size(), 1);
        QVERIFY(!store.memoryStorage().contains(b));
        // The pass may have stopped before a; its own file still answers.
        QVERIFY(store.loadStructure(a));
        QVERIFY(!store.lastScanDate(b));
    }

    // ---- the legacy single file ----------------------------------------------------------

    void theLegacyFileIsConvertedOnceAndThenRemoved()
    {
        const QString legacy = m_env->storageFile(QStringLiteral("media_folder_structure_storage.json"));
        writeBytes(legacy, *json::sharedJSONEncoder().encode(QList<CachedMediaFolderStructure>{
                               structureOf(a, 1), structureOf(b, 2)}));
        MediaFolderStructureStorageManager store;
        LogCapture log;
        await(store.loadAllInBackground()); // the index it writes names both
        QVERIFY(!QFile::exists(legacy));
        QVERIFY(QFile::exists(fileOf(*m_env, a)));
        QVERIFY(QFile::exists(fileOf(*m_env, b)));
        QCOMPARE(indexArray(*m_env).size(), 2);
        QCOMPARE(store.memoryStorage().size(), 2);
        QCOMPARE(store.memoryStorage().value(b).files.size(), 2);
        QCOMPARE(log.linesContaining(QStringLiteral("마이그레이션 완료: 2개")).size(), 1);
    }

    void withoutTheFolderTheLegacyFileIsReadAsItIs()
    {
        const QString legacy = m_env->storageFile(QStringLiteral("media_folder_structure_storage.json"));
        writeBytes(legacy, *json::sharedJSONEncoder().encode(QList<CachedMediaFolderStructure>{structureOf(a, 1)}));
        // During a reset the folder is not made, so it stays missing.
        setGlobalFactoryResetInProgress();
        MediaFolderStructureStorageManager store;
        QVERIFY(store.loadStructure(a));
        QVERIFY(store.hasLoadedFromDisk());
        QVERIFY(QFile::exists(legacy)); // nothing converted
        QVERIFY(!QFileInfo::exists(m_env->storageFile(QStringLiteral("folder_structures"))));
    }

    // ---- deleting and the factory reset --------------------------------------------------

    void deletingAnIdNeverStoredStillRewritesTheIndex()
    {
        MediaFolderStructureStorageManager store;
        store.save(a, structureOf(a, 1));
        store.waitForPendingWrites();
        LogCapture log;
        store.deleteStructure(b);
        store.waitForPendingWrites();
        QCOMPARE(indexArray(*m_env).size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("저장소 삭제: ") + json::uuidText(b)).size(), 1);
        store.deleteStructure(a);
        store.waitForPendingWrites();
        QVERIFY(!QFile::exists(fileOf(*m_env, a)));
        QCOMPARE(indexArray(*m_env).size(), 0);
    }

    void deleteAllLeavesAnEmptyLoadedStore()
    {
        MediaFolderStructureStorageManager store;
        store.save(a, structureOf(a, 1));
        store.deleteAll();
        store.waitForPendingWrites();
        QVERIFY(store.hasLoadedFromDisk());
        QVERIFY(!store.lastScanDate(a));
        QVERIFY(!QFileInfo::exists(m_env->storageFile(QStringLiteral("folder_structures"))));
        QVERIFY(!QFile::exists(m_env->storageFile(QStringLiteral("folder_structure_index.json"))));
    }

    void afterTheFactoryResetSavesDoNothingButDeletionsStillRun()
    {
        MediaFolderStructureStorageManager store;
        store.save(a, structureOf(a, 1));
        store.waitForPendingWrites();
        const QByteArray indexBefore = readBytes(m_env->storageFile(QStringLiteral("folder_structure_index.json")));
        store.prepareForFactoryReset();
        LogCapture log;
        store.save(b, structureOf(b, 1));
        QVERIFY(store.memoryStorage().isEmpty());
        QVERIFY(log.lines().isEmpty());
        store.deleteStructure(a);
        store.waitForPendingWrites();
        QVERIFY(!QFile::exists(fileOf(*m_env, b)));
        QVERIFY(!QFile::exists(fileOf(*m_env, a)));
        QCOMPARE(readBytes(m_env->storageFile(QStringLiteral("folder_structure_index.json"))), indexBefore);
        QCOMPARE(log.linesContaining(QStringLiteral("저장소 삭제")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(FolderStructureStoreTest)
#include "tst_folderstructurestore.moc"

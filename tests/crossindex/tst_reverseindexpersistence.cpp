#include "core/JsonCoding.h"
#include "core/JsonStreamCodec.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "crossindex/ReverseIndexPersistence.h"
#include "crossindex/StoredCrossAnalysisIndex.h"
#include "storage/FCPLibraryStorageManager.h"
#include "core/StoreFile.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include "ReverseIndexFixture.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;
using namespace rc::test;

namespace {

const QString kLibA = QStringLiteral("/Volumes/Work/Alpha.fcpbundle");
const QString kLibB = QStringLiteral("/Volumes/Work/Beta.fcpbundle");

CrossAnalysisService::Libraries fixtureLibraries()
{
    return {
        {kLibA, indexRecord({original("/Volumes/Media/shared.mov", 500), link("l1.mov", "/Volumes/Media/t.mov", 700)})},
        {kLibB, indexRecord({original("/Volumes/Media/shared.mov", 500), original(kLibB + "/Original Media/b.mov")})},
    };
}

QSet<QString> keysOf(const CrossAnalysisService::Libraries &libraries)
{
    return QSet<QString>(libraries.keyBegin(), libraries.keyEnd());
}

QJsonObject savedObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestReverseIndexPersistence : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<P2RestartProfiler> m_profiler;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    std::unique_ptr<FolderAnalysisStorageManager> m_folders;
    std::unique_ptr<CrossAnalysisService> m_service;

    // A new process on the same storage folder: a new library store holding
    // `libraries` and a new, empty index.
    void restart(const CrossAnalysisService::Libraries &libraries)
    {
        drainEvents();
        m_service.reset();
        m_folders.reset();
        m_store.reset();
        m_profiler = std::make_unique<P2RestartProfiler>(*m_clock);
        m_store = std::make_unique<FCPLibraryStorageManager>(*m_clock, *m_profiler);
        m_store->replaceAllLibraryData(libraries);
        m_folders = std::make_unique<FolderAnalysisStorageManager>(*m_clock, *m_profiler);
        m_service = std::make_unique<CrossAnalysisService>(*m_clock, *m_store, *m_folders);
    }
    bool load(const CrossAnalysisService::Libraries &libraries)
    {
        return QCoro::waitFor(
            m_service->loadIndexFromDisk(QtFuture::makeReadyFuture(LibrarySnapshotID::compute(libraries).hash),
                                         keysOf(libraries)));
    }
    void buildAndSave(const CrossAnalysisService::Libraries &libraries)
    {
        QCoro::waitFor(m_service->buildIndexAsync(libraries));
        QCoro::waitFor(m_service->persistIndex());
        m_service->waitForWrites();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<FakeClock>();
        restart(fixtureLibraries());
    }
    void cleanup()
    {
        drainEvents();
        m_service.reset();
        m_folders.reset();
        m_store.reset();
        m_profiler.reset();
        m_clock.reset();
        m_env.reset();
    }

    void savedIndexIsAdoptedAfterRestart()
    {
        const auto libraries = fixtureLibraries();
        buildAndSave(libraries);
        const auto before = m_service->primaryIndex();
        QVERIFY(QFile::exists(m_service->indexFilePath()));
        QCOMPARE(m_service->indexFilePath(), m_env->storageFolder() + "/cross_analysis_index.json");

        restart(libraries);
        LogCapture log;
        QVERIFY(load(libraries));
        QVERIFY(m_service->isIndexReady());
        QVERIFY(m_service->hasMeaningfulIndex());
        QVERIFY(!m_service->hasPendingPersist()); // loading schedules no save
        QCOMPARE(m_service->currentSnapshotID(), LibrarySnapshotID::compute(libraries));
        QCOMPARE(m_service->primaryIndex().keys().size(), before.size());
        QCOMPARE(m_service->references("/Volumes/Media/shared.mov")->size(), 2);
        QCOMPARE(m_service->references("/Volumes/Media/t.mov")->first().matchType, MatchType::symlink);
        QCOMPARE(m_service->indexedLibraryPaths(), keysOf(libraries));
        // Name-size keys come from the stored libraries, not from the file.
        QCOMPARE(m_service->libraryRefKeys().size(), 3);
        QCOMPARE(m_service->libraryUsages("SHARED.mov", 500).size(), 2);
        QCOMPARE(log.linesContaining(QStringLiteral("📇 [CrossAnalysis:Phase-C] 디스크 인덱스 로드 성공: 3개 경로, 4개 참조 (snapshot=") +
                                     LibrarySnapshotID::compute(libraries).hash.left(8) + "...)")
                     .size(),
                 1);

        // The adopted index goes on updating one library at a time.
        QCoro::waitFor(m_service->updateIndex(kLibA, indexRecord({})));
        QCOMPARE(m_service->references("/Volumes/Media/shared.mov")->size(), 1);
        QCOMPARE(m_service->libraryRefKeys().size(), 2);
    }

    // The file's dictionaries are adopted as the build would make them, and
    // hold no copies of what the library store and the name-size index hold
    // already: a key is the store's own path text, and the list of a file
    // used by one library is the one its name-size entry holds.
    void anAdoptedIndexIsTheBuildsAndSharesItsTexts()
    {
        const auto libraries = fixtureLibraries();
        buildAndSave(libraries);
        const MediaSourceReferenceIndex built = m_service->primaryIndex();
        restart(libraries);
        QVERIFY(load(libraries));
        const MediaSourceReferenceIndex adopted = m_service->primaryIndex();
        QCOMPARE(adopted.size(), built.size());
        for (auto it = built.cbegin(); it != built.cend(); ++it) {
            QVERIFY2(adopted.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(json::encodeValue(adopted.value(it.key())), json::encodeValue(it.value()));
        }

        const QString single = kLibB + "/Original Media/b.mov";
        const QString twice = QStringLiteral("/Volumes/Media/shared.mov");
        const QString &storedSingle = libraries.value(kLibB).originalFiles->at(1).url;
        const QString &storedTwice = libraries.value(kLibA).originalFiles->at(0).url;
        QCOMPARE(storedSingle, single);
        for (auto it = adopted.cbegin(); it != adopted.cend(); ++it) {
            if (it.key() == single)
                QCOMPARE(it.key().constData(), storedSingle.constData());
            if (it.key() == twice)
                QVERIFY(it.key().constData() == storedTwice.constData()
                        || it.key().constData() == libraries.value(kLibB).originalFiles->at(0).url.constData());
        }
        QCOMPARE(adopted.value(single).constData(), m_service->libraryUsages("b.mov", 1000).constData());
        QCOMPARE(adopted.value(twice).size(), 2);

        // Shared, the lists still change one library at a time.
        QCoro::waitFor(m_service->updateIndex(kLibB, indexRecord({original(twice, 500)})));
        QVERIFY(!m_service->references(single));
        QCOMPARE(m_service->references(twice)->size(), 2);
        QCOMPARE(m_service->libraryUsages("b.mov", 1000).size(), 0);
    }

    // The adoption makes the primary dictionary from the records and takes
    // the saved stable keys, but only from a file whose primary dictionary
    // names exactly the keys the records give: otherwise its stable keys
    // cannot be shown to be those of these files, and the index is built.
    void theSavedFileIsAdoptedOnlyWhenItNamesTheRecordsKeys_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("as written") << "none" << true;
        QTest::newRow("a saved reference the records no longer give") << "reference" << true;
        QTest::newRow("a key of the records missing") << "missing" << false;
        QTest::newRow("a key no record gives") << "extra" << false;
        QTest::newRow("a key one character short") << "short" << false;
        QTest::newRow("a name in its decomposed form") << "decomposed" << false;
        QTest::newRow("a link's target as its relative text") << "relative" << false;
    }
    void theSavedFileIsAdoptedOnlyWhenItNamesTheRecordsKeys()
    {
        QFETCH(QString, change);
        QFETCH(bool, adopted);
        const QString composed = QStringLiteral("/Volumes/Media/Caf") + QChar(0xE9) + QStringLiteral(".mov");
        CrossAnalysisService::Libraries libraries = fixtureLibraries();
        libraries.insert("/Volumes/Work/Gamma.fcpbundle",
                         indexRecord({original(composed, 300), link("rel.mov", "../Media/r.mov", 400)}));
        restart(libraries);
        buildAndSave(libraries);
        const QString relative = m_service->primaryIndex().keys().filter("/r.mov").value(0);
        QVERIFY(!relative.isEmpty());

        QJsonObject saved = savedObject(m_service->indexFilePath());
        QJsonObject primary = saved.value("primaryIndex").toObject();
        QJsonObject stable = saved.value("stableKeyIndex").toObject();
        // A stable key no lookup here makes: it can only come from the file.
        stable.insert("Elsewhere:planted.mov", primary.value("/Volumes/Media/t.mov"));
        if (change == "reference") {
            QJsonArray refs = primary.value("/Volumes/Media/t.mov").toArray();
            QJsonObject ref = refs.at(0).toObject();
            ref.insert("sizeBytes", 1);
            refs.replace(0, ref);
            primary.insert("/Volumes/Media/t.mov", refs);
        } else if (change == "missing") {
            primary.remove("/Volumes/Media/t.mov");
        } else if (change == "extra") {
            primary.insert("/Volumes/Media/gone.mov", primary.value("/Volumes/Media/t.mov"));
        } else if (change == "short") {
            primary.insert("/Volumes/Media/t.mo", primary.take("/Volumes/Media/t.mov"));
        } else if (change == "decomposed") {
            primary.insert(composed.normalized(QString::NormalizationForm_D), primary.take(composed));
        } else if (change == "relative") {
            primary.insert("../Media/r.mov", primary.take(relative));
        }
        saved.insert("primaryIndex", primary);
        saved.insert("stableKeyIndex", stable);
        QVERIFY(writeFileAtomically(m_service->indexFilePath(), QJsonDocument(saved).toJson(QJsonDocument::Compact)));

        restart(libraries);
        QCOMPARE(load(libraries), adopted);
        if (!adopted) {
            QVERIFY(!m_service->isIndexReady());
            return;
        }
        QVERIFY(m_service->stableKeyIndex().contains("Elsewhere:planted.mov"));
        // The references are the records' own.
        QCOMPARE(m_service->references("/Volumes/Media/t.mov")->first().sizeBytes, 700);
        QCOMPARE(m_service->references(composed)->first().sizeBytes, 300);
        QVERIFY(m_service->references(relative));
        // The planted key is the library's own: it leaves with the library.
        QCoro::waitFor(m_service->updateIndex(kLibA, indexRecord({})));
        QVERIFY(!m_service->stableKeyIndex().contains("Elsewhere:planted.mov"));
    }

    // The saved stable keys are adopted with each reference under its own
    // library, whatever the order of the libraries in the file: two
    // libraries of one name, references of several libraries under one key,
    // a reference that names its library otherwise (another library's name
    // among them) and one of a library the records no longer hold. Each reference takes the record's texts for
    // its library's path and name where they are the same.
    void adoptedStableReferencesKeepTheirLibraries_data()
    {
        QTest::addColumn<QStringList>("stable"); // "key=library[:name],..."
        QTest::newRow("one library") << QStringList{"k1=A", "k2=A", "k3=A"};
        QTest::newRow("two libraries of one name by turns") << QStringList{"k1=A", "k2=B", "k3=A", "k4=B"};
        QTest::newRow("two libraries under one key") << QStringList{"k1=A", "k2=A,B", "k3=B,A", "k4=B", "k5=A,A"};
        QTest::newRow("a library named otherwise") << QStringList{"k1=A", "k2=A:Other", "k3=A", "k4=A:lib", "k5=A"};
        QTest::newRow("an empty name") << QStringList{"k1=A:", "k2=A", "k3=A:", "k4=B:"};
        QTest::newRow("a library the records lack") << QStringList{"k1=A", "k2=G", "k3=A,G", "k4=G:Lib", "k5=B"};
        QTest::newRow("first a library the records lack") << QStringList{"k1=G", "k2=A", "k3=G"};
        QTest::newRow("another library's name") << QStringList{"k1=A", "k2=C:Lib", "k3=C", "k4=A:Other", "k5=A"};
    }
    void adoptedStableReferencesKeepTheirLibraries()
    {
        QFETCH(QStringList, stable);
        const QHash<QString, QString> paths{{"A", "/Volumes/One/Lib.fcpbundle"},
                                            {"B", "/Volumes/Two/Lib.fcpbundle"},
                                            {"C", "/Volumes/One/Other.fcpbundle"},
                                            {"G", "/Volumes/One/Gone.fcpbundle"}};
        QList<LibraryContribution> contributions{
            ReverseIndexBuilder::contribution(paths["A"], indexRecord({original("/Volumes/Media/a.mov")}), false),
            ReverseIndexBuilder::contribution(paths["B"], indexRecord({original("/Volumes/Media/b.mov")}), false),
            ReverseIndexBuilder::contribution(paths["C"], indexRecord({original("/Volumes/Media/c.mov")}), false)};

        QByteArray text = "{\"primaryIndex\":{\"/Volumes/Media/a.mov\":[],\"/Volumes/Media/b.mov\":[],\"/Volumes/Media/c.mov\":[]},"
                          "\"snapshotHash\":\"H\",\"storedAt\":\"2026-01-01T00:00:00Z\",\"stableKeyIndex\":{";
        int file = 0;
        for (const QString &entry : stable) {
            text += (file == 0 ? "\"" : ",\"") + entry.section(u'=', 0, 0).toUtf8() + "\":[";
            const QStringList refs = entry.section(u'=', 1).split(u',');
            for (qsizetype r = 0; r < refs.size(); ++r) {
                const QString &ref = refs.at(r);
                const QString &path = paths[ref.section(u':', 0, 0)];
                const QString name =
                    ref.contains(u':') ? ref.section(u':', 1) : ReverseIndexBuilder::libraryDisplayName(path);
                text += (r == 0 ? "" : ",") + QStringLiteral(
                            "{\"fileName\":\"f%1.mov\",\"libraryName\":\"%2\",\"libraryPath\":\"%3\","
                            "\"matchType\":\"original\",\"mediaType\":{\"video\":{}},\"sizeBytes\":%1}")
                            .arg(++file).arg(name, path).toUtf8();
            }
            text += "]";
        }
        text += "}}";
        json::PullReader in(text);
        SavedIndexForAdoption saved;
        QVERIFY(SavedIndexForAdoption::readJson(in, saved) && in.atEnd());
        const auto tree = json::sharedJSONDecoder().decode<StoredCrossAnalysisIndex>(text);
        QVERIFY(tree);

        const auto adopted = ReverseIndexData::adopt(saved.primaryIndex, saved.stableKeyIndex.index, contributions);
        QVERIFY(adopted);
        const MediaSourceReferenceIndex &index = adopted->stableKeyIndex();
        QCOMPARE(index.size(), tree->stableKeyIndex.size());
        for (auto it = tree->stableKeyIndex.cbegin(); it != tree->stableKeyIndex.cend(); ++it)
            QCOMPARE(json::encodeValue(index.value(it.key())), json::encodeValue(it.value()));
        for (const LibraryContribution &c : contributions) {
            const QString &name = c.pathPairs.constFirst().second().libraryName;
            for (const auto &references : index) {
                for (const MediaSourceReference &ref : references) {
                    if (ref.libraryPath != c.libraryPath)
                        continue;
                    QCOMPARE(ref.libraryPath.constData(), c.libraryPath.constData());
                    if (ref.libraryName == name)
                        QCOMPARE(ref.libraryName.constData(), name.constData());
                }
            }
        }
        // Each library's keys are its own: dropping it takes exactly its
        // references along, and the keys no other library shares.
        for (const QString &library : paths) {
            ReverseIndexData dropped = *adopted;
            dropped.removeLibrary(library);
            MediaSourceReferenceIndex expected;
            for (auto it = index.cbegin(); it != index.cend(); ++it) {
                QList<MediaSourceReference> others = *it;
                others.removeIf([&](const MediaSourceReference &ref) { return ref.libraryPath == library; });
                if (!others.isEmpty())
                    expected.insert(it.key(), others);
            }
            QCOMPARE(json::encodeValue(dropped.stableKeyIndex()), json::encodeValue(expected));
        }
    }

    // The start-up reads the file ahead, while the stores load: the load
    // then adopts that read, unless the index was emptied meanwhile.
    void aReadAheadIsAdoptedUnlessTheIndexWasClearedMeanwhile_data()
    {
        QTest::addColumn<bool>("clearedMeanwhile");
        QTest::newRow("read ahead, then loaded") << false;
        QTest::newRow("read ahead, cleared, then loaded") << true;
    }
    void aReadAheadIsAdoptedUnlessTheIndexWasClearedMeanwhile()
    {
        QFETCH(bool, clearedMeanwhile);
        const auto libraries = fixtureLibraries();
        buildAndSave(libraries);
        restart(libraries);
        m_service->prefetchSavedIndex();
        if (clearedMeanwhile) {
            m_service->clearIndex();
            m_service->waitForWrites();
        }
        QCOMPARE(load(libraries), !clearedMeanwhile);
        QCOMPARE(m_service->references("/Volumes/Media/shared.mov").has_value(), !clearedMeanwhile);
    }

    void unusableFileIsNotAdopted_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"primaryIndex\":{\"/a\":[{\"libraryPath\":");
        QTest::newRow("not JSON") << QByteArray("garbage");
        QTest::newRow("storedAt missing")
            << QByteArray("{\"primaryIndex\":{},\"stableKeyIndex\":{},\"snapshotHash\":\"HASH\"}");
        QTest::newRow("reference without sizeBytes")
            << QByteArray("{\"primaryIndex\":{\"/a\":[{\"libraryPath\":\"/l\",\"libraryName\":\"l\","
                          "\"matchType\":\"original\",\"fileName\":\"a\",\"mediaType\":{\"video\":{}}}]},"
                          "\"stableKeyIndex\":{},\"snapshotHash\":\"HASH\",\"storedAt\":\"2026-01-01T00:00:00Z\"}");
    }
    void unusableFileIsNotAdopted()
    {
        QFETCH(QByteArray, content);
        const auto libraries = fixtureLibraries();
        const QString hash = LibrarySnapshotID::compute(libraries).hash;
        if (!content.isEmpty()) {
            QVERIFY(QDir().mkpath(m_env->storageFolder()));
            QVERIFY(writeFileAtomically(m_service->indexFilePath(), content.replace("HASH", hash.toUtf8())));
        }
        QVERIFY(!load(libraries));
        QVERIFY(!m_service->isIndexReady());
        // The caller then builds, and the next save replaces the bad file.
        buildAndSave(libraries);
        restart(libraries);
        QVERIFY(load(libraries));
    }

    // The file is written and read without a tree; what it holds and what a
    // read gives stay what the tree coder writes and gives, text by text.
    void savedFileIsTheTreeCodersText()
    {
        const auto libraries = fixtureLibraries();
        QCoro::waitFor(m_service->buildIndexAsync(libraries));
        const auto snapshot = ReverseIndexPersistence::Snapshot{m_service->primaryIndex(), m_service->stableKeyIndex(),
                                                                libraries, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC)};
        const auto bytes = ReverseIndexPersistence::encode(snapshot);
        QVERIFY(bytes);
        StoredCrossAnalysisIndex record{snapshot.primaryIndex, snapshot.stableKeyIndex,
                                        LibrarySnapshotID::compute(libraries).hash, snapshot.storedAt};
        QCOMPARE(*bytes, *json::sharedJSONEncoder().encode(record));
    }

    // The start reads the primary dictionary's keys and skips their lists
    // (the records give the references): a reference there that the tree
    // refuses does not keep the file from being read. Everything else reads
    // as the tree reads it.
    void savedFileReadsAsTheTreeReadsIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("primaryUnread"); // read although the tree refuses a primary reference
        const QByteArray ref = "{\"libraryPath\":\"/l\",\"libraryName\":\"l\",\"matchType\":\"original\","
                               "\"fileName\":\"a\",\"sizeBytes\":5,\"mediaType\":{\"video\":{}}}";
        const QByteArray tail = "\"snapshotHash\":\"H\",\"storedAt\":\"2026-01-01T00:00:00Z\"}";
        QTest::newRow("two keys, two references")
            << "{\"primaryIndex\":{\"/a\":[" + ref + "," + ref + "],\"/b\":[" + ref + "]},\"stableKeyIndex\":{\"v:/a\":[" +
                   ref + "]}," + tail << false;
        QTest::newRow("members in another order, spaces")
            << " { \"stableKeyIndex\" : { } , " + tail.chopped(1) + ", \"primaryIndex\":{\"/a\":[ " + ref + " ]} } " << false;
        QTest::newRow("escaped and non-ASCII key")
            << "{\"primaryIndex\":{\"/\\u00e9t\\\"\u00e9\\/x\":[" + ref + "]},\"stableKeyIndex\":{}," + tail << false;
        QTest::newRow("a key put twice") << "{\"primaryIndex\":{\"/a\":[],\"/a\":[" + ref + "]},\"stableKeyIndex\":{}," + tail << false;
        QTest::newRow("a stable key put twice")
            << "{\"primaryIndex\":{},\"stableKeyIndex\":{\"v:/a\":[" + ref + "],\"v:/b\":[],\"v:/a\":[]}," + tail << false;
        QTest::newRow("unknown members") << "{\"x\":[1,{\"y\":null}],\"primaryIndex\":{},\"stableKeyIndex\":{}," + tail << false;
        QTest::newRow("a number only Qt's parser takes")
            << "{\"x\":1.,\"primaryIndex\":{\"/a\":[" + ref + "]},\"stableKeyIndex\":{\"v:/a\":[" + ref + "]}," + tail
            << false;
        QTest::newRow("size as a text")
            << "{\"primaryIndex\":{\"/a\":[" + QByteArray(ref).replace("5", "\"5\"") + "]},\"stableKeyIndex\":{}," + tail << true;
        QTest::newRow("size as a text, stable key")
            << "{\"primaryIndex\":{},\"stableKeyIndex\":{\"v:/a\":[" + QByteArray(ref).replace("5", "\"5\"") + "]}," + tail
            << false;
        QTest::newRow("unknown match type")
            << "{\"primaryIndex\":{\"/a\":[" + QByteArray(ref).replace("original", "copy") + "]},\"stableKeyIndex\":{}," +
                   tail << true;
        QTest::newRow("unknown match type, stable key")
            << "{\"primaryIndex\":{},\"stableKeyIndex\":{\"v:/a\":[" + QByteArray(ref).replace("original", "copy") + "]}," +
                   tail << false;
        QTest::newRow("references not a list") << "{\"primaryIndex\":{\"/a\":" + ref + "},\"stableKeyIndex\":{}," + tail << false;
        QTest::newRow("stableKeyIndex missing") << "{\"primaryIndex\":{}," + tail << false;
        QTest::newRow("trailing text") << "{\"primaryIndex\":{},\"stableKeyIndex\":{}," + tail + "x" << false;
        QTest::newRow("cut short") << "{\"primaryIndex\":{\"/a\":[" + ref.left(40) << false;
    }
    void savedFileReadsAsTheTreeReadsIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, primaryUnread);
        QVERIFY(QDir().mkpath(m_env->storageFolder()));
        QVERIFY(writeFileAtomically(m_service->indexFilePath(), content));
        const auto read = SavedIndexForAdoption::read(m_service->indexFilePath());
        const auto tree = json::sharedJSONDecoder().decode<StoredCrossAnalysisIndex>(content);
        // The whole record's own reader, which the start used before: what
        // it read, the start still reads.
        const auto whole = json::decodeStreamed<StoredCrossAnalysisIndex>(content);
        QCOMPARE(bool(whole), bool(tree));
        QCOMPARE(bool(read), bool(tree) || primaryUnread);
        if (!read || !tree)
            return;
        // The primary dictionary's keys only (a key put twice is read twice).
        QStringList keys;
        for (qsizetype i = 0; i < read->primaryIndex.size(); ++i)
            keys.append(QString::fromUtf8(read->primaryIndex.at(i)));
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()), QSet<QString>(tree->primaryIndex.keyBegin(), tree->primaryIndex.keyEnd()));
        QCOMPARE(json::encodeValue(read->stableKeyIndex.index), json::encodeValue(tree->stableKeyIndex));
        QCOMPARE(read->snapshotHash, tree->snapshotHash);
        QCOMPARE(read->storedAt, tree->storedAt);
    }

    void referenceWithoutNleTypeReadsAsFinalCut()
    {
        const QByteArray json = "{\"libraryPath\":\"/l\",\"libraryName\":\"l\",\"matchType\":\"symlink\","
                                "\"fileName\":\"a\",\"sizeBytes\":5,\"mediaType\":{\"audio\":{}}}";
        const auto ref = json::sharedJSONDecoder().decode<MediaSourceReference>(json);
        QVERIFY(ref);
        QCOMPARE(ref->nleType, NLEType::finalCutPro);
        QCOMPARE(ref->mediaType, MediaKind::audio);
    }

    void fileOfAnotherLibrarySetIsRebuilt()
    {
        buildAndSave(fixtureLibraries());
        auto changed = fixtureLibraries();
        changed.insert("/Volumes/Work/Gamma.fcpbundle", indexRecord({original("/Volumes/Media/g.mov")}));
        restart(changed);
        QVERIFY(!load(changed));
        QCoro::waitFor(m_service->buildIndexAsync(changed));
        QVERIFY(m_service->references("/Volumes/Media/g.mov"));
    }

    // The saved hash describes what the index holds: after an update that
    // the store's snapshot id has not caught up with, the file carries the
    // hash of the updated set, so a store still holding the old records does
    // not adopt it, and a store holding the new ones does.
    void savedHashDescribesTheIndexContent()
    {
        const auto libraries = fixtureLibraries();
        QCoro::waitFor(m_service->buildIndexAsync(libraries));
        auto updated = libraries;
        updated[kLibA] = indexRecord({original("/Volumes/Media/new.mov", 321)});
        QCoro::waitFor(m_service->updateIndex(kLibA, updated[kLibA]));
        QCOMPARE(m_service->currentSnapshotID(), LibrarySnapshotID::compute(libraries)); // not recomputed
        QCoro::waitFor(m_service->persistIndex());
        m_service->waitForWrites();
        QCOMPARE(savedObject(m_service->indexFilePath()).value("snapshotHash").toString(),
                 LibrarySnapshotID::compute(updated).hash);

        restart(libraries);
        QVERIFY(!load(libraries));
        restart(updated);
        QVERIFY(load(updated));
        QVERIFY(m_service->references("/Volumes/Media/new.mov"));
    }

    void burstOfUpdatesWritesOnceAfterFiveSeconds()
    {
        QCoro::waitFor(m_service->buildIndexAsync(fixtureLibraries()));
        for (int i = 0; i < 5; ++i) {
            QCoro::waitFor(m_service->updateIndex(kLibB, indexRecord({original(QStringLiteral("/v/%1.mov").arg(i))})));
            m_clock->advance(std::chrono::milliseconds(1000));
            drainEvents();
            m_service->waitForWrites();
            QVERIFY(!QFile::exists(m_service->indexFilePath()));
        }
        m_clock->advance(std::chrono::milliseconds(3900));
        drainEvents();
        m_service->waitForWrites();
        QVERIFY(!QFile::exists(m_service->indexFilePath()));
        m_clock->advance(std::chrono::milliseconds(200));
        for (int i = 0; i < 50 && !QFile::exists(m_service->indexFilePath()); ++i) {
            drainEvents();
            m_service->waitForWrites();
        }
        QVERIFY(QFile::exists(m_service->indexFilePath()));
        QVERIFY(savedObject(m_service->indexFilePath()).value("primaryIndex").toObject().contains("/v/4.mov"));
    }

    void emptyIndexIsNeverWritten()
    {
        QCoro::waitFor(m_service->buildIndexAsync({}));
        QCoro::waitFor(m_service->persistIndex());
        m_service->flushNow();
        m_service->waitForWrites();
        QVERIFY(!QFile::exists(m_service->indexFilePath()));
    }

    void terminationFlushWritesAtOnce()
    {
        QCoro::waitFor(m_service->buildIndexAsync(fixtureLibraries()));
        QVERIFY(m_service->hasPendingPersist());
        m_service->flushNow();
        QVERIFY(!m_service->hasPendingPersist());
        QVERIFY(QFile::exists(m_service->indexFilePath()));
    }

    void factoryResetStopsEverySave()
    {
        QCoro::waitFor(m_service->buildIndexAsync(fixtureLibraries()));
        m_service->prepareForFactoryReset();
        QVERIFY(!m_service->hasPendingPersist());
        QCoro::waitFor(m_service->updateIndex(kLibB, indexRecord({original("/v/x.mov")})));
        QVERIFY(!m_service->hasPendingPersist());
        m_clock->advance(std::chrono::milliseconds(6000));
        drainEvents();
        QCoro::waitFor(m_service->persistIndex());
        m_service->waitForWrites();
        QVERIFY(!QFile::exists(m_service->indexFilePath()));
    }

    void clearIndexDeletesTheFile()
    {
        buildAndSave(fixtureLibraries());
        m_service->clearIndex();
        m_service->waitForWrites();
        QVERIFY(!QFile::exists(m_service->indexFilePath()));
        QVERIFY(m_service->primaryIndex().isEmpty());
        QVERIFY(m_service->libraryRefKeys().isEmpty());
        QVERIFY(m_service->currentSnapshotID().hash.isEmpty());
        QVERIFY(m_service->isIndexReady());
        QVERIFY(!m_service->hasMeaningfulIndex());
        QVERIFY(!m_service->hasPendingPersist());
    }

    void writeFailureIsLogged()
    {
        // A directory squatting on the file's path makes the rename fail,
        // also for root.
        QVERIFY(QDir().mkpath(m_service->indexFilePath()));
        QCoro::waitFor(m_service->buildIndexAsync(fixtureLibraries()));
        LogCapture log;
        QCoro::waitFor(m_service->persistIndex());
        QCOMPARE(log.linesContaining(QStringLiteral("❌ [CrossAnalysis:Phase-C] persist 실패: ")).size(), 1);
        m_service->flushNow();
        QCOMPARE(log.linesContaining(QStringLiteral("❌ [CrossAnalysis:Phase-C] willTerminate flush 실패: ")).size(), 1);
        QVERIFY(m_service->references("/Volumes/Media/shared.mov")); // memory unaffected
    }
};

QTEST_GUILESS_MAIN(TestReverseIndexPersistence)
#include "tst_reverseindexpersistence.moc"

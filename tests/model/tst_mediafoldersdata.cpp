#include "RecordJsonTesting.h"
#include "core/JsonCoding.h"
#include "model/CachedSubfolderAnalysisData.h"
#include "model/MediaFoldersData.h"
#include "model/MediaFoldersUIStateData.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::parsed;

namespace {

QString folderJson(int n, const QString &addedAt = QStringLiteral("2024-01-0%1T00:00:00Z"))
{
    return QStringLiteral(R"({"id":"00000000-0000-4000-8000-00000000000%1","bookmarkData":"Ym0=","addedAt":"%2",)"
                          R"("lastKnownPath":"/Volumes/V/F%1","savedTotalFileCount":%1,"savedVideoCount":%1,)"
                          R"("savedAudioCount":0,"savedImageCount":0,"isLocalVolume":true})")
        .arg(n)
        .arg(addedAt.contains(QLatin1String("%1")) ? addedAt.arg(n) : addedAt);
}

MediaFolder folder(int n)
{
    auto f = MediaFolder::fromJson(parsed(folderJson(n)), {});
    if (!f)
        qFatal("fixture folder does not read");
    return *f;
}

const QString kFolderId = QStringLiteral("9E8D7C6B-5A49-4382-9170-6F5E4D3C2B1A");

QString analysisJson(const QString &summaries)
{
    return QStringLiteral(R"({"version":1,"folderId":"%1","cachedAt":"2024-07-04T12:00:00Z","summaries":[%2]})")
        .arg(kFolderId, summaries);
}

} // namespace

class TestMediaFoldersData : public QObject
{
    Q_OBJECT

private slots:
    void foldersFileHoldsOnlyVersionAndFolders()
    {
        MediaFoldersData data;
        data.folders = {folder(1), folder(2)};
        data.folders[0].loadState = FolderLoadState::usable;
        data.expandedFolderIDs = {data.folders[0].id};
        data.expandedSubfolderPaths = {QStringLiteral("/Volumes/V/F1/Day 1")};

        auto bytes = sharedJSONEncoder().encode(data);
        QVERIFY(bytes);
        QCOMPARE(QJsonDocument::fromJson(*bytes).object(),
                 parsed(QStringLiteral(R"({"version":1,"folders":[%1,%2]})").arg(folderJson(1), folderJson(2))));

        auto back = sharedJSONDecoder().decode<MediaFoldersData>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->version, 1);
        QCOMPARE(back->folders, data.folders); // by id, in order
        QCOMPARE(back->folders[0].lastKnownPath, QStringLiteral("/Volumes/V/F1"));
        QCOMPARE(back->folders[1].cachedTotalFileCount, 2);
        QCOMPARE(back->folders[0].loadState, FolderLoadState::registered);
        QVERIFY(back->expandedFolderIDs.isEmpty());
        QVERIFY(back->expandedSubfolderPaths.isEmpty());
    }

    void foldersFileMembers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("version absent") << R"({"folders":[]})" << false;
        QTest::newRow("version null") << R"({"version":null,"folders":[]})" << false;
        QTest::newRow("version wrong type") << R"({"version":true,"folders":[]})" << false;
        QTest::newRow("folders absent") << R"({"version":1})" << false;
        QTest::newRow("folders null") << R"({"version":1,"folders":null})" << false;
        QTest::newRow("folders wrong type") << R"({"version":1,"folders":"none"})" << false;
        QTest::newRow("extra member from another tool")
            << R"({"version":1,"folders":[],"expandedFolderIDs":["00000000-0000-4000-8000-000000000001"]})" << true;
        QTest::newRow("another version") << R"({"version":3,"folders":[]})" << true;
    }
    void foldersFileMembers()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(bool(MediaFoldersData::fromJson(parsed(json), {})), ok);
        QCOMPARE(bool(MediaFoldersData::fromJsonEachEntry(parsed(json), {})), ok);
        if (ok)
            QVERIFY(MediaFoldersData::fromJson(parsed(json), {})->expandedFolderIDs.isEmpty());
    }

    // The strict reading fails the whole file for one bad folder; the store
    // reads entry by entry so only that folder is lost.
    void oneBadFolderCostsOnlyThatFolder()
    {
        const QString bad = folderJson(2, QStringLiteral("yesterday"));
        const QString noId = QStringLiteral(R"({"bookmarkData":"Ym0=","addedAt":"2024-01-01T00:00:00Z"})");
        const QJsonObject file = parsed(QStringLiteral(R"({"version":1,"folders":[%1,%2,%3,%4]})")
                                            .arg(folderJson(1), bad, noId, folderJson(4)));
        QVERIFY(!MediaFoldersData::fromJson(file, {}));

        QList<DecodeError> skipped;
        auto data = MediaFoldersData::fromJsonEachEntry(file, QStringLiteral("media_folders"), &skipped);
        QVERIFY(data);
        QCOMPARE(data->folders.size(), 2);
        QCOMPARE(data->folders[0].lastKnownPath, QStringLiteral("/Volumes/V/F1"));
        QCOMPARE(data->folders[1].lastKnownPath, QStringLiteral("/Volumes/V/F4"));
        QCOMPARE(skipped.size(), 2);
        QCOMPARE(skipped[0].path, QStringLiteral("media_folders.folders[1].addedAt"));
        QCOMPARE(skipped[1].kind, DecodeError::Kind::MissingKey);
        QCOMPARE(skipped[1].path, QStringLiteral("media_folders.folders[2].id"));
    }

    void uiStateFileHoldsOnlyTheVersion()
    {
        MediaFoldersUIStateData state;
        state.expandedFolderIDs = {QUuid::createUuid()};
        state.expandedSubfolderPaths = {QStringLiteral("/a"), QStringLiteral("/b")};
        auto bytes = sharedJSONEncoder().encode(state);
        QVERIFY(bytes);
        QCOMPARE(*bytes, QByteArray(R"({"version":1})"));
        auto back = sharedJSONDecoder().decode<MediaFoldersUIStateData>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->version, 1);
        QVERIFY(back->expandedFolderIDs.isEmpty());
        QVERIFY(back->expandedSubfolderPaths.isEmpty());

        QVERIFY(!MediaFoldersUIStateData::fromJson(parsed("{}"), {}));
        QVERIFY(!MediaFoldersUIStateData::fromJson(parsed(R"({"version":null})"), {}));
        QVERIFY(!MediaFoldersUIStateData::fromJson(parsed(R"({"version":"1"})"), {}));
        QVERIFY(MediaFoldersUIStateData::fromJson(parsed(R"({"version":1,"expandedFolderIDs":[]})"), {}));
    }

    void subfolderAnalysisGolden()
    {
        CachedSubfolderAnalysisData data;
        data.folderId = QUuid::fromString(kFolderId);
        data.cachedAt = QDateTime(QDate(2024, 7, 4), QTime(12, 0, 0, 345), Qt::UTC);
        data.summaries = {{QStringLiteral("/Volumes/V/F1/Day 1"), 40, 12, false},
                          {QStringLiteral("/Volumes/V/F1/Day 2"), 3, 3, true}};
        const QJsonObject golden = parsed(analysisJson(
            R"({"path":"/Volumes/V/F1/Day 1","totalFiles":40,"filesAnalyzed":12,"isCompleted":false},)"
            R"({"path":"/Volumes/V/F1/Day 2","totalFiles":3,"filesAnalyzed":3,"isCompleted":true})"));
        QCOMPARE(data.toJson().toObject(), golden);

        auto back = CachedSubfolderAnalysisData::fromJson(golden, {});
        QVERIFY(back);
        QCOMPARE(back->folderId, data.folderId);
        QCOMPARE(back->cachedAt, QDateTime(QDate(2024, 7, 4), QTime(12, 0), Qt::UTC));
        QCOMPARE(back->summaries.size(), 2);
        QCOMPARE(back->summaries[0].filesAnalyzed, 12);
        QCOMPARE(back->summaries[1].isCompleted, true);

        CachedSubfolderAnalysisData empty = data;
        empty.summaries.clear();
        QCOMPARE(empty.toJson().toObject().value("summaries"), QJsonValue(QJsonArray{}));
        QVERIFY(CachedSubfolderAnalysisData::fromJson(empty.toJson(), {})->summaries.isEmpty());
    }

    void subfolderAnalysisDecoding_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        const QString good = QStringLiteral(R"({"path":"/p","totalFiles":1,"filesAnalyzed":0,"isCompleted":false})");
        QTest::newRow("good") << analysisJson(good) << true;
        QTest::newRow("another version reads") << analysisJson(good).replace(R"("version":1)", R"("version":2)") << true;
        QTest::newRow("summary without isCompleted")
            << analysisJson(R"({"path":"/p","totalFiles":1,"filesAnalyzed":0})") << false;
        QTest::newRow("summary isCompleted null")
            << analysisJson(R"({"path":"/p","totalFiles":1,"filesAnalyzed":0,"isCompleted":null})") << false;
        QTest::newRow("summary totalFiles wrong type")
            << analysisJson(R"({"path":"/p","totalFiles":"1","filesAnalyzed":0,"isCompleted":true})") << false;
        QTest::newRow("summary extra member")
            << analysisJson(R"({"path":"/p","totalFiles":1,"filesAnalyzed":0,"isCompleted":true,"eta":5})") << true;
        QTest::newRow("folderId not a UUID") << analysisJson(good).replace(kFolderId, "F1") << false;
        QTest::newRow("cachedAt absent")
            << QStringLiteral(R"({"version":1,"folderId":"%1","summaries":[]})").arg(kFolderId) << false;
        QTest::newRow("summaries absent")
            << QStringLiteral(R"({"version":1,"folderId":"%1","cachedAt":"2024-07-04T12:00:00Z"})").arg(kFolderId)
            << false;
        QTest::newRow("extra member") << analysisJson(good).replace(R"({"version")", R"({"note":"x","version")") << true;
    }
    void subfolderAnalysisDecoding()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(bool(CachedSubfolderAnalysisData::fromJson(parsed(json), {})), ok);
    }

    void analysisCacheFileIsKeyedByFolderId()
    {
        // The registry's file: an object from upper-case folder id to record.
        CachedSubfolderAnalysisData data;
        data.folderId = QUuid::fromString(kFolderId);
        data.cachedAt = QDateTime(QDate(2024, 7, 4), QTime(12, 0), Qt::UTC);
        QHash<QString, CachedSubfolderAnalysisData> file{{uuidText(data.folderId), data}};
        auto bytes = sharedJSONEncoder().encode(file);
        QVERIFY(bytes);
        QCOMPARE(QJsonDocument::fromJson(*bytes).object(),
                 parsed(QStringLiteral(R"({"%1":%2})").arg(kFolderId, analysisJson(QString()))));
        auto back = sharedJSONDecoder().decode<QHash<QString, CachedSubfolderAnalysisData>>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->value(kFolderId).folderId, data.folderId);
    }
};

QTEST_GUILESS_MAIN(TestMediaFoldersData)
#include "tst_mediafoldersdata.moc"

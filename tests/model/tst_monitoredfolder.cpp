#include "FolderDisplayTesting.h"
#include "RecordJsonTesting.h"
#include "core/JsonCoding.h"
#include "core/Localizable.h"
#include "model/MonitoredFoldersData.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::parsed;

namespace {

const QString kId = QStringLiteral("6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8");

MonitoredFolder sampleFolder()
{
    MonitoredFolder f;
    f.id = QUuid::fromString(kId);
    f.bookmarkData = QByteArray("bookmark\x00\x01", 10);
    f.addedAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 6), Qt::UTC);
    f.isExpanded = false;
    f.resolvedURL = QStringLiteral("/Volumes/Projects/Clients");
    f.isAccessible = false;
    f.isOffline = true;
    f.lastKnownVolumeName = QStringLiteral("Projects");
    f.lastKnownPath = QStringLiteral("/Volumes/Projects/Clients");
    return f;
}

QString folderJson(const QString &extra = {})
{
    return QStringLiteral(R"({"id":"%1","bookmarkData":"Ym9va21hcmsAAQ==","addedAt":"2024-03-09T14:05:06Z"%2})")
        .arg(kId, extra);
}

} // namespace

class TestMonitoredFolder : public QObject
{
    Q_OBJECT

private slots:
    void goldenFormWritesOnlyPersistedFields()
    {
        const QJsonObject expected = parsed(folderJson(
            R"(,"isOffline":true,"lastKnownVolumeName":"Projects","lastKnownPath":"/Volumes/Projects/Clients")"));
        QCOMPARE(sampleFolder().toJson().toObject(), expected);

        MonitoredFolder bare = sampleFolder();
        bare.lastKnownPath.reset();
        bare.lastKnownVolumeName.reset();
        bare.isOffline = false;
        QCOMPARE(bare.toJson().toObject(), parsed(folderJson(R"(,"isOffline":false)")));
    }

    void readingStartsRunTimeFieldsFresh()
    {
        auto f = MonitoredFolder::fromJson(sampleFolder().toJson(), {});
        QVERIFY(f);
        QCOMPARE(f->id, sampleFolder().id);
        QCOMPARE(f->bookmarkData, sampleFolder().bookmarkData);
        QCOMPARE(f->addedAt, sampleFolder().addedAt);
        QCOMPARE(f->isOffline, true);
        QCOMPARE(f->lastKnownVolumeName, sampleFolder().lastKnownVolumeName);
        QCOMPARE(f->lastKnownPath, sampleFolder().lastKnownPath);
        QCOMPARE(f->isExpanded, true);
        QCOMPARE(f->isAccessible, true);
        QVERIFY(!f->resolvedURL);
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("path"); // "-" for absent

        QTest::newRow("only the three required keys") << folderJson() << true << false << "-";
        QTest::newRow("id absent") << R"({"bookmarkData":"AA==","addedAt":"2024-03-09T14:05:06Z"})" << false << false << "";
        QTest::newRow("id null") << R"({"id":null,"bookmarkData":"AA==","addedAt":"2024-03-09T14:05:06Z"})" << false
                                 << false << "";
        QTest::newRow("id not a UUID") << R"({"id":"folder-1","bookmarkData":"AA==","addedAt":"2024-03-09T14:05:06Z"})"
                                       << false << false << "";
        QTest::newRow("bookmark absent") << QStringLiteral(R"({"id":"%1","addedAt":"2024-03-09T14:05:06Z"})").arg(kId)
                                         << false << false << "";
        QTest::newRow("bookmark not Base64")
            << QStringLiteral(R"({"id":"%1","bookmarkData":"***","addedAt":"2024-03-09T14:05:06Z"})").arg(kId) << false
            << false << "";
        QTest::newRow("addedAt not ISO-8601")
            << QStringLiteral(R"({"id":"%1","bookmarkData":"AA==","addedAt":731764800})").arg(kId) << false << false
            << "";
        QTest::newRow("isOffline null") << folderJson(R"(,"isOffline":null)") << true << false << "-";
        QTest::newRow("isOffline wrong type") << folderJson(R"(,"isOffline":"yes")") << false << false << "";
        QTest::newRow("lastKnownPath null") << folderJson(R"(,"lastKnownPath":null)") << true << false << "-";
        QTest::newRow("lastKnownPath wrong type") << folderJson(R"(,"lastKnownPath":7)") << false << false << "";
        QTest::newRow("lastKnownVolumeName wrong type") << folderJson(R"(,"lastKnownVolumeName":[])") << false << false
                                                        << "";
        QTest::newRow("extra members, run-time ones included")
            << folderJson(",\"isOffline\":true,\"lastKnownPath\":\"/a\",\"isExpanded\":false,\"isAccessible\":false,"
                          "\"resolvedURL\":\"file:///b\"")
            << true << true << "/a";
    }
    void decoding()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(bool, offline);
        QFETCH(QString, path);
        auto f = MonitoredFolder::fromJson(parsed(json), QStringLiteral("folders[0]"));
        QCOMPARE(bool(f), ok);
        if (!ok)
            return;
        QCOMPARE(f->isOffline, offline);
        QCOMPARE(f->lastKnownPath, path == QLatin1String("-") ? std::nullopt : std::optional<QString>(path));
        QVERIFY(!f->lastKnownVolumeName);
        QVERIFY(f->isExpanded);
        QVERIFY(f->isAccessible);
        QVERIFY(!f->resolvedURL);
    }

    void equalityIsById()
    {
        MonitoredFolder a = sampleFolder();
        MonitoredFolder b = sampleFolder();
        b.lastKnownPath = QStringLiteral("/elsewhere");
        b.isOffline = false;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        MonitoredFolder c = sampleFolder();
        c.id = QUuid::createUuid();
        QVERIFY(a != c);
    }

    void displayTexts_data()
    {
        test::addDisplayTextColumns();
        const QString unknown = localized(QStringLiteral("unknown_folder"));
        QTest::newRow("resolved wins") << "/Volumes/Media/Now" << "/Volumes/Media/Then" << "Now" << "/Volumes/Media/Now";
        QTest::newRow("last known path") << "-" << "/Volumes/Media/Shoot1" << "Shoot1" << "/Volumes/Media/Shoot1";
        QTest::newRow("last known path with trailing slash") << "-" << "/Volumes/Media/Shoot1/" << "Shoot1"
                                                             << "/Volumes/Media/Shoot1/";
        QTest::newRow("volume root") << "/" << "-" << "/" << "/";
        QTest::newRow("nothing known") << "-" << "-" << unknown << unknown;
    }
    void displayTexts() { test::compareDisplayTexts<MonitoredFolder>(); }

    void foldersFileRoundTrips()
    {
        MonitoredFoldersData data;
        data.folders = {sampleFolder(), sampleFolder()};
        data.folders[1].id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        data.folders[1].lastKnownPath.reset();
        auto bytes = sharedJSONEncoder().encode(data);
        QVERIFY(bytes);
        const QJsonObject golden = parsed(QStringLiteral(R"({"version":1,"folders":[%1,%2]})")
                                              .arg(folderJson(R"(,"isOffline":true,"lastKnownVolumeName":"Projects","lastKnownPath":"/Volumes/Projects/Clients")"),
                                                   QStringLiteral(R"({"id":"00000000-0000-4000-8000-000000000001","bookmarkData":"Ym9va21hcmsAAQ==","addedAt":"2024-03-09T14:05:06Z","isOffline":true,"lastKnownVolumeName":"Projects"})")));
        QCOMPARE(QJsonDocument::fromJson(*bytes).object(), golden);
        auto back = sharedJSONDecoder().decode<MonitoredFoldersData>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->version, 1);
        QCOMPARE(back->folders.size(), 2);
        QCOMPARE(back->folders[0].id, data.folders[0].id);
        QVERIFY(!back->folders[1].lastKnownPath);
    }

    void foldersFileMembers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("version 2 decodes") << R"({"version":2,"folders":[]})" << true;
        QTest::newRow("version absent") << R"({"folders":[]})" << false;
        QTest::newRow("version null") << R"({"version":null,"folders":[]})" << false;
        QTest::newRow("version wrong type") << R"({"version":"1","folders":[]})" << false;
        QTest::newRow("folders absent") << R"({"version":1})" << false;
        QTest::newRow("folders wrong type") << R"({"version":1,"folders":{}})" << false;
        QTest::newRow("extra member") << R"({"version":1,"folders":[],"expanded":["x"]})" << true;
    }
    void foldersFileMembers()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(bool(MonitoredFoldersData::fromJson(parsed(json), {})), ok);
        QCOMPARE(bool(MonitoredFoldersData::fromJsonEachEntry(parsed(json), {})), ok);
    }

    // One damaged folder must not cost the user the rest of the list.
    void oneBadFolderCostsOnlyThatFolder()
    {
        const QString good = folderJson(R"(,"lastKnownPath":"/Volumes/A")");
        const QString bad = QStringLiteral(R"({"id":"%1","bookmarkData":"AA==","addedAt":"last week"})").arg(kId);
        const QString good2 = QStringLiteral(
            R"({"id":"00000000-0000-4000-8000-000000000002","bookmarkData":"AA==","addedAt":"2024-01-01T00:00:00Z"})");
        const QJsonObject file = parsed(QStringLiteral(R"({"version":1,"folders":[%1,%2,%3]})").arg(good, bad, good2));

        QVERIFY(!MonitoredFoldersData::fromJson(file, {})); // the strict reading fails the whole file

        QList<DecodeError> skipped;
        auto data = MonitoredFoldersData::fromJsonEachEntry(file, {}, &skipped);
        QVERIFY(data);
        QCOMPARE(data->folders.size(), 2);
        QCOMPARE(data->folders[0].lastKnownPath, QStringLiteral("/Volumes/A"));
        QCOMPARE(data->folders[1].id, QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000002")));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped[0].path, QStringLiteral("folders[1].addedAt"));
    }

    void libraryCache_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("folders");
        QTest::newRow("empty dictionary") << R"({"version":1,"librariesByFolder":{}})" << true << 0;
        QTest::newRow("two folders")
            << QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["/Volumes/P/A.fcpbundle","/Volumes/P/B.fcpbundle"],"00000000-0000-4000-8000-000000000002":[]}})")
                   .arg(kId)
            << true << 2;
        QTest::newRow("dictionary absent") << R"({"version":1})" << false << 0;
        QTest::newRow("dictionary null") << R"({"version":1,"librariesByFolder":null})" << false << 0;
        QTest::newRow("dictionary wrong type") << R"({"version":1,"librariesByFolder":[]})" << false << 0;
        QTest::newRow("path wrong type") << R"({"version":1,"librariesByFolder":{"X":[1]}})" << false << 0;
        QTest::newRow("version absent") << R"({"librariesByFolder":{}})" << false << 0;
        QTest::newRow("extra member") << R"({"version":1,"librariesByFolder":{},"more":true})" << true << 0;
    }
    void libraryCache()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(int, folders);
        auto cache = MonitoredFolderLibraryCacheData::fromJson(parsed(json), {});
        QCOMPARE(bool(cache), ok);
        if (!ok)
            return;
        QCOMPARE(cache->librariesByFolder.size(), folders);
        QCOMPARE(cache->toJson().toObject().value("librariesByFolder").toObject(),
                 parsed(json).value("librariesByFolder").toObject());
    }

    void libraryCacheGolden()
    {
        MonitoredFolderLibraryCacheData cache;
        cache.librariesByFolder.insert(kId, {QStringLiteral("/Volumes/P/Ünïcode.fcpbundle")});
        QCOMPARE(cache.toJson().toObject(),
                 parsed(QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["/Volumes/P/Ünïcode.fcpbundle"]}})").arg(kId)));
    }
};

QTEST_GUILESS_MAIN(TestMonitoredFolder)
#include "tst_monitoredfolder.moc"

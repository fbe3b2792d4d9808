#include "model/RecordJsonTesting.h"
#include "core/JsonCoding.h"
#include "storage/StoredFileDuplicationCache.h"
#include "storage/StoredGlobalFileUsage.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::jsonObject;
using rc::test::withMember;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

const char *usageJson = "{'version':2,'libraryCount':3,'mediaFolderCount':2,'totalFileCount':120,"
                        "'usedFilePaths':['/Volumes/Media/a.mov','/Volumes/Media/b.mov'],"
                        "'cachedFolderStatus':{'/Volumes/Media':true,'/Volumes/Media/Old':false},"
                        "'cachedAt':'2024-06-01T08:00:00Z'}";

FileDuplicationInfo duplication(const QString &name, qint64 size)
{
    FileDuplicationInfo info;
    info.identity = FileIdentity{name, size};
    FileLocation where;
    where.volumeName = "Media";
    where.volumeUUID = "Media";
    where.absolutePath = "/Volumes/Media/" + name;
    where.isAvailable = true;
    where.lastSeen = utc(2024, 5, 1, 9, 0, 0);
    info.locations = {where};
    info.createdAt = utc(2024, 5, 1, 9, 0, 0);
    info.lastUpdated = utc(2024, 5, 2, 9, 0, 0);
    return info;
}

QJsonObject duplicationFile()
{
    return QJsonObject{{"version", 2},
                       {"duplications",
                        QJsonObject{{"clip.mov_100", duplication("Clip.mov", 100).toJson()},
                                    // the older key form: the copy suffix still in the name
                                    {"clip (fcp1).mov_100", duplication("Clip (FCP1).mov", 100).toJson()}}},
                       {"storedAt", "2024-06-01T08:00:00Z"}};
}

} // namespace

class TestStoredUsageRecords : public QObject
{
    Q_OBJECT

private slots:
    void usageEncodesEveryKey()
    {
        StoredGlobalFileUsage usage{2, 3, 2, 120, {"/Volumes/Media/a.mov", "/Volumes/Media/b.mov"},
                                    {{"/Volumes/Media", true}, {"/Volumes/Media/Old", false}},
                                    utc(2024, 6, 1, 8, 0, 0, 500)};
        QJsonObject encoded = usage.toJson().toObject();
        QJsonArray paths = encoded.value("usedFilePaths").toArray();
        QStringList sortedPaths;
        for (const QJsonValue &p : paths)
            sortedPaths.append(p.toString());
        sortedPaths.sort();
        QCOMPARE(sortedPaths, (QStringList{"/Volumes/Media/a.mov", "/Volumes/Media/b.mov"}));
        encoded.remove("usedFilePaths");
        QCOMPARE(encoded, withMember(jsonObject(usageJson), "usedFilePaths", QJsonValue::Undefined));

        auto back = StoredGlobalFileUsage::fromJson(usage.toJson(), {});
        QVERIFY(back.has_value());
        QCOMPARE(back->storedAt, utc(2024, 6, 1, 8, 0, 0));
        back->storedAt = usage.storedAt;
        QCOMPARE(*back, usage);
    }

    void emptyUsageKeepsItsMembers()
    {
        const QJsonObject encoded = StoredGlobalFileUsage{2, 0, 0, 0, {}, {}, utc(2024, 1, 1, 0, 0, 0)}.toJson().toObject();
        QCOMPARE(encoded.value("usedFilePaths"), QJsonValue(QJsonArray{}));
        QCOMPARE(encoded.value("cachedFolderStatus"), QJsonValue(QJsonObject{}));
        QCOMPARE(encoded.size(), 7);
        QVERIFY(!encoded.contains("storedAt"));
    }

    void usageDecodes_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        QTest::addColumn<int>("folders");
        const QJsonObject v2 = jsonObject(usageJson);
        QTest::newRow("version 2") << v2 << QString() << 2;
        QTest::newRow("version 3 decodes") << withMember(v2, "version", 3) << QString() << 2;
        QTest::newRow("no version counts as 1") << withMember(v2, "version", QJsonValue::Undefined)
                                                << "저장소 버전 불일치: 1 < 2" << 0;
        QTest::newRow("null version counts as 1") << withMember(v2, "version", QJsonValue::Null)
                                                  << "저장소 버전 불일치: 1 < 2" << 0;
        QTest::newRow("version 1") << withMember(v2, "version", 1) << "저장소 버전 불일치: 1 < 2" << 0;
        QTest::newRow("version 0") << withMember(v2, "version", 0) << "저장소 버전 불일치: 0 < 2" << 0;
        QTest::newRow("negative version") << withMember(v2, "version", -4) << "저장소 버전 불일치: -4 < 2" << 0;
        QTest::newRow("no folder status") << withMember(v2, "cachedFolderStatus", QJsonValue::Undefined) << QString()
                                          << 0;
        QTest::newRow("null folder status") << withMember(v2, "cachedFolderStatus", QJsonValue::Null) << QString() << 0;
        QTest::newRow("no used paths") << withMember(v2, "usedFilePaths", QJsonValue::Undefined) << "missing key" << 0;
        QTest::newRow("date under storedAt")
            << withMember(withMember(v2, "cachedAt", QJsonValue::Undefined), "storedAt", "2024-06-01T08:00:00Z")
            << "missing key at cachedAt" << 0;
        QTest::newRow("status that is not a boolean") << withMember(v2, "cachedFolderStatus./Volumes/Media", 1)
                                                      << "type mismatch" << 0;
    }

    void usageDecodes()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, error);
        QFETCH(int, folders);
        const auto usage = StoredGlobalFileUsage::fromJson(json, {});
        if (!error.isEmpty()) {
            QVERIFY(!usage.has_value());
            QVERIFY2(usage.error().toString().contains(error), qPrintable(usage.error().toString()));
            return;
        }
        if (!usage)
            QFAIL(qPrintable(usage.error().toString()));
        QCOMPARE(usage->cachedFolderStatus.size(), folders);
        QCOMPARE(usage->version, json.value("version").toInteger());
        QCOMPARE(usage->usedFilePaths.size(), 2);
    }

    void versionMessageIsDataCorrupted()
    {
        const auto usage = StoredGlobalFileUsage::fromJson(withMember(jsonObject(usageJson), "version", 1),
                                                           QStringLiteral("usage"));
        QCOMPARE(usage.error().kind, DecodeError::Kind::DataCorrupted);
        QCOMPARE(usage.error().path, QStringLiteral("usage"));
        QCOMPARE(usage.error().detail, QStringLiteral("저장소 버전 불일치: 1 < 2"));
    }

    void repeatedPathsCollapse()
    {
        QJsonObject json = withMember(jsonObject(usageJson), "usedFilePaths", QJsonArray{"/a.mov", "/a.mov", "/b.mov"});
        QCOMPARE(StoredGlobalFileUsage::fromJson(json, {})->usedFilePaths, (QSet<QString>{"/a.mov", "/b.mov"}));
    }

    void duplicationCacheDecodes_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("entries");
        const QJsonObject file = duplicationFile();
        for (int version : {0, 1, 2, 99})
            QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version)))
                << withMember(file, "version", version) << true << 2;
        QTest::newRow("no version") << withMember(file, "version", QJsonValue::Undefined) << false << 0;
        QTest::newRow("date under cachedAt")
            << withMember(withMember(file, "storedAt", QJsonValue::Undefined), "cachedAt", "2024-06-01T08:00:00Z")
            << false << 0;
        QTest::newRow("empty duplications") << withMember(file, "duplications", QJsonObject{}) << true << 0;
        QTest::newRow("no duplications") << withMember(file, "duplications", QJsonValue::Undefined) << false << 0;
    }

    void duplicationCacheDecodes()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, decodes);
        QFETCH(int, entries);
        const auto cache = StoredFileDuplicationCache::fromJson(json, {});
        QCOMPARE(cache.has_value(), decodes);
        if (decodes) {
            QCOMPARE(cache->duplications.size(), entries);
            QCOMPARE(cache->version, json.value("version").toInteger());
        }
    }

    // Keys of the older form are neither rewritten nor dropped.
    void duplicationCacheRoundTrip()
    {
        StoredFileDuplicationCache cache;
        cache.storedAt = utc(2024, 6, 1, 8, 0, 0, 250);
        cache.duplications.insert("clip.mov_100", duplication("Clip.mov", 100));
        cache.duplications.insert("clip (fcp1).mov_100", duplication("Clip (FCP1).mov", 100));
        const QByteArray bytes = *sharedJSONEncoder().encode(cache);
        const auto back = sharedJSONDecoder().decode<StoredFileDuplicationCache>(bytes);
        QVERIFY(back.has_value());
        QCOMPARE(back->storedAt, utc(2024, 6, 1, 8, 0, 0));
        QCOMPARE(back->version, 2);
        QCOMPARE(sharedJSONEncoder().encode(*back).value(), bytes);
        QCOMPARE(back->duplications.value("clip (fcp1).mov_100").identity.name, QStringLiteral("Clip (FCP1).mov"));
    }

    void badDuplicationEntryCostsItself()
    {
        QJsonObject file = duplicationFile();
        QJsonObject entries = file.value("duplications").toObject();
        QJsonObject broken = entries.value("clip.mov_100").toObject();
        broken.remove("identity");
        entries.insert("clip.mov_100", broken);
        file.insert("duplications", entries);
        test::LogCapture log;
        QList<std::pair<QString, DecodeError>> skipped;
        const auto cache = StoredFileDuplicationCache::fromJson(file, {}, &skipped);
        QVERIFY(cache.has_value());
        QCOMPARE(cache->duplications.keys(), QStringList{"clip (fcp1).mov_100"});
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped.first().first, QStringLiteral("clip.mov_100"));
        QCOMPARE(skipped.first().second.path, QStringLiteral("duplications.clip.mov_100.identity"));
        QCOMPARE(log.linesContaining("[FileDuplicationCache]").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStoredUsageRecords)
#include "tst_storedusagerecords.moc"

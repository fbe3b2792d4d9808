#include "LibraryRecordFixture.h"

#include "core/JsonCoding.h"
#include "storage/StoredLibraryData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace rc;

namespace {

const QDateTime kStoredAt(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

QJsonObject recordObject()
{
    return test::makeLibraryRecord("/Volumes/Media/Feature.fcpbundle", kStoredAt).toJson().toObject();
}

json::Decoded<StoredLibraryData> decode(const QJsonObject &object)
{
    return StoredLibraryData::fromJson(object, "lib");
}

} // namespace

class TestStoredLibraryData : public QObject
{
    Q_OBJECT

private slots:
    void aFullRecordRoundTrips()
    {
        StoredLibraryData record = test::makeLibraryRecord("/Volumes/Media/Feature.fcpbundle", kStoredAt, 3);
        record.brokenSymlinkIds = QSet<QString>{json::uuidText((*record.symbolicLinkFiles)[0].id)};
        record.unmountedVolumeSymlinkIds = QSet<QString>{json::uuidText((*record.symbolicLinkFiles)[1].id)};
        record.unmountedVolumeNames = QHash<QString, QString>{{json::uuidText((*record.symbolicLinkFiles)[1].id), "Media"}};
        FileLocation location;
        location.volumeName = "Media";
        location.volumeUUID = "Media";
        location.absolutePath = "/Volumes/Media/Footage/C0.mov";
        location.lastSeen = kStoredAt;
        record.locationsByFileId = QHash<QString, QList<FileLocation>>{{"C0.mov|1000", {location}}};
        record.originalFingerprintByFileId = QHash<QString, QString>{{"C0.mov|1000", "abc"}};
        record.fileExistenceMap = QHash<QString, FileExistenceState>{{"/Volumes/Media/Footage/C0.mov",
                                                                       FileExistenceState::unmounted}};
        record.nleType = NLEType::premierePro;

        const QJsonObject object = record.toJson().toObject();
        QVERIFY(object.contains("cachedAt"));
        QVERIFY(!object.contains("storedAt"));
        QCOMPARE(object.value("version").toInt(), 9);
        auto back = decode(object);
        if (!back)
            QFAIL(qPrintable(back.error().toString()));
        QCOMPARE(back->toJson().toObject(), object);
        QCOMPARE(back->storedAt, kStoredAt);
        QCOMPARE(back->nleType, NLEType::premierePro);
        QCOMPARE(back->resolutionSummary, record.resolutionSummary);
    }

    void theVersionRuleRejectsOldRecords_data()
    {
        QTest::addColumn<QJsonValue>("version");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("absent reads as 1") << QJsonValue(QJsonValue::Undefined) << false << "저장소 버전 불일치: 1 < 3";
        QTest::newRow("null reads as 1") << QJsonValue(QJsonValue::Null) << false << "저장소 버전 불일치: 1 < 3";
        QTest::newRow("2") << QJsonValue(2) << false << "저장소 버전 불일치: 2 < 3";
        QTest::newRow("3 is the oldest read") << QJsonValue(3) << true << "";
        QTest::newRow("a newer version is read as it is") << QJsonValue(12) << true << "";
        QTest::newRow("not a number") << QJsonValue("9") << false << "";
    }
    void theVersionRuleRejectsOldRecords()
    {
        QFETCH(QJsonValue, version);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QJsonObject object = recordObject();
        if (version.isUndefined())
            object.remove("version");
        else
            object.insert("version", version);
        const auto decoded = decode(object);
        QCOMPARE(bool(decoded), accepted);
        if (accepted)
            QCOMPARE(decoded->version, qint64(version.toInt()));
        else if (!message.isEmpty())
            QVERIFY(decoded.error().toString().contains(message));
    }

    void theVersionFailsBeforeMissingMembers()
    {
        const QJsonObject object{{"version", 2}};
        QVERIFY(decode(object).error().toString().contains("저장소 버전 불일치: 2 < 3"));
    }

    void requiredAndEnumeratedMembers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: remove the key
        QTest::addColumn<bool>("accepted");
        QTest::newRow("storedAt in place of cachedAt fails") << "cachedAt" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("info missing fails") << "info" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("modification date mistyped fails") << "libraryModificationDate" << QJsonValue(5) << false;
        QTest::newRow("nleType absent is finalCutPro") << "nleType" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("nleType premierePro") << "nleType" << QJsonValue("premierePro") << true;
        QTest::newRow("nleType in other letter case fails") << "nleType" << QJsonValue("PremierePro") << false;
        QTest::newRow("existence state in other letter case fails")
            << "fileExistenceMap" << QJsonValue(QJsonObject{{"/a.mov", "Healthy"}}) << false;
        QTest::newRow("existence state by name") << "fileExistenceMap" << QJsonValue(QJsonObject{{"/a.mov", "missing"}})
                                                 << true;
        QTest::newRow("optional member mistyped fails") << "validSymlinkCount" << QJsonValue("3") << false;
        QTest::newRow("unknown members are ignored") << "futureMember" << QJsonValue(1) << true;
    }
    void requiredAndEnumeratedMembers()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QJsonObject object = recordObject();
        if (value.isUndefined()) {
            if (key == "cachedAt")
                object.insert("storedAt", object.value("cachedAt"));
            object.remove(key);
        } else {
            object.insert(key, value);
        }
        const auto decoded = decode(object);
        QCOMPARE(bool(decoded), accepted);
        if (decoded && key == "nleType")
            QCOMPARE(decoded->nleType, value.isUndefined() ? NLEType::finalCutPro : NLEType::premierePro);
        if (decoded && key == "fileExistenceMap")
            QCOMPARE(decoded->fileExistenceMap->value("/a.mov"), FileExistenceState::missing);
    }

    void nullOptionalsReadAsAbsentAndAreLeftOut()
    {
        QJsonObject object = recordObject();
        object.insert("enrichmentVersion", QJsonValue::Null);
        object.insert("symbolicLinkFiles", QJsonValue::Null);
        const auto decoded = decode(object);
        QVERIFY(decoded);
        QVERIFY(!decoded->enrichmentVersion);
        QVERIFY(!decoded->symbolicLinkFiles);
        const QJsonObject again = decoded->toJson().toObject();
        QVERIFY(!again.contains("enrichmentVersion"));
        QVERIFY(!again.contains("symbolicLinkFiles"));
    }

    void anEmptySetIsWrittenAndReadBackAsEmpty()
    {
        const QJsonObject object = recordObject();
        QCOMPARE(object.value("brokenSymlinkIds"), QJsonValue(QJsonArray()));
        QVERIFY(!object.contains("unmountedVolumeSymlinkIds"));
        const auto decoded = decode(object);
        QVERIFY(decoded->brokenSymlinkIds.has_value());
        QVERIFY(decoded->brokenSymlinkIds->isEmpty());
        QVERIFY(!decoded->unmountedVolumeSymlinkIds.has_value());
    }

    void storedAtLosesItsFractionOfASecond()
    {
        StoredLibraryData record = test::makeLibraryRecord("/L.fcpbundle", kStoredAt.addMSecs(750));
        const auto decoded = decode(record.toJson().toObject());
        QCOMPARE(decoded->storedAt, kStoredAt);
        QVERIFY(decoded->storedAt != record.storedAt);
    }

    void existenceStateTexts()
    {
        QCOMPARE(fileExistenceStateText(FileExistenceState::unmounted), QString("unmounted"));
        QCOMPARE(fileExistenceStateFromText("unknown"), std::optional(FileExistenceState::unknown));
        QVERIFY(!fileExistenceStateFromText("Unknown"));
    }
};

QTEST_GUILESS_MAIN(TestStoredLibraryData)
#include "tst_storedlibrarydata.moc"

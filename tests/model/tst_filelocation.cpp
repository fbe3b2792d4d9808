#include "model/FileDuplicationInfo.h"
#include "core/JsonCoding.h"
#include "model/FileIdentity.h"
#include "model/FileLocation.h"

#include "RecordJsonTesting.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace rc;
using rc::test::jsonObject;

namespace {

const QDateTime kSeen(QDate(2024, 5, 1), QTime(9, 30, 0), Qt::UTC);

FileLocation location(const QString &path, bool available = true, std::optional<QString> fingerprint = {})
{
    return FileLocation{"Media", "Media", path, available, kSeen, fingerprint};
}

QJsonObject goldenInfo()
{
    return jsonObject("{'identity':{'name':'A001.mov','sizeBytes':1234},"
                      "'locations':[{'volumeName':'Media','volumeUUID':'Media','absolutePath':'/Volumes/Media/A001.mov',"
                      "  'isAvailable':true,'lastSeen':'2024-05-01T09:30:00Z','contentFingerprint':'abc'},"
                      " {'volumeName':'NAS','volumeUUID':'NAS','absolutePath':'/Volumes/NAS/A001.mov',"
                      "  'isAvailable':false,'lastSeen':'2024-05-01T09:30:00Z'}],"
                      "'createdAt':'2024-01-01T00:00:00Z','lastUpdated':'2024-05-01T09:30:00Z'}");
}

} // namespace

class TestFileLocation : public QObject
{
    Q_OBJECT

private slots:
    void fromURLOnANamedVolume()
    {
        rc::test::TestEnvironment env;
        rc::test::FakeVolumeInfo volumes(env.volumesFolder());
        const QString media = env.makeVolume("Media");
        volumes.setVolume(media, "Media");
        volumes.install();

        // A real link on the path: standardizing is lexical and keeps it.
        QDir().mkpath(media + "/real");
        QVERIFY(QFile::link(media + "/real", media + "/link"));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        auto loc = FileLocation::fromURL(media + "/link/clips/../A001.mov");
        QVERIFY(loc);
        QCOMPARE(loc->volumeName, QStringLiteral("Media"));
        QCOMPARE(loc->volumeUUID, QStringLiteral("Media"));
        QCOMPARE(loc->absolutePath, media + "/link/A001.mov");
        QVERIFY(loc->isAvailable);
        QVERIFY(!loc->contentFingerprint);
        QVERIFY(loc->lastSeen >= before.addSecs(-1) && loc->lastSeen <= QDateTime::currentDateTimeUtc());

        auto withPrint = FileLocation::fromURL(media + "/A001.mov", QStringLiteral("f00d"));
        QVERIFY(withPrint);
        QCOMPARE(withPrint->contentFingerprint, std::optional(QStringLiteral("f00d")));
    }

    void fromURLWithoutAVolumeName()
    {
        rc::test::TestEnvironment env;
        rc::test::FakeVolumeInfo volumes(env.volumesFolder());
        volumes.install(); // no volume set: no name for any root
        QVERIFY(!FileLocation::fromURL(env.volumesFolder() + "/Gone/A001.mov"));
    }

    void equalityAndHash()
    {
        const FileLocation a = location("/Volumes/Media/A.mov");
        QCOMPARE(a, location("/Volumes/Media/A.mov"));
        QCOMPARE(qHash(a), qHash(location("/Volumes/Media/A.mov")));
        FileLocation later = a;
        later.lastSeen = kSeen.addSecs(1);
        QVERIFY(!(a == later));
        QVERIFY(!(a == location("/Volumes/Media/A.mov", true, QString())));
        QVERIFY(!(location("/x", true, QString("1")) == location("/x", true, QString("2"))));
        // Canonically equivalent paths (NFD from a Mac volume, NFC here).
        const QString nfc = QString::fromUtf8("/Volumes/Media/Caf\u00e9.mov");
        const QString nfd = QString::fromUtf8("/Volumes/Media/Cafe\u0301.mov");
        QCOMPARE(location(nfc), location(nfd));
        QCOMPARE(qHash(location(nfc)), qHash(location(nfd)));

        QCOMPARE((FileIdentity{"a.mov", 5}), (FileIdentity{"a.mov", 5}));
        QVERIFY(!(FileIdentity{"a.mov", 5} == FileIdentity{"a.mov", 6}));
        QVERIFY(!(FileIdentity{"a.mov", 5} == FileIdentity{"A.mov", 5}));
        QCOMPARE(qHash(FileIdentity{"a.mov", 5}), qHash(FileIdentity{"a.mov", 5}));
    }

    void upsertReplacesInPlaceOrAppends()
    {
        const QDateTime created(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        FileDuplicationInfo info{{"A.mov", 10},
                                 {location("/a/A.mov"), location("/b/A.mov"), location("/a/A.mov", false)},
                                 created,
                                 created};
        const QDateTime now1 = created.addDays(1);
        const FileLocation replacement = location("/a/A.mov", false, QString("fp"));
        info.upsertLocation(replacement, now1);
        QCOMPARE(info.locations.size(), 3);
        QCOMPARE(info.locations[0], replacement);
        QCOMPARE(info.locations[2], location("/a/A.mov", false)); // a later duplicate stays
        QCOMPARE(info.lastUpdated, now1);
        QCOMPARE(info.createdAt, created);

        const QDateTime now2 = created.addDays(2);
        info.upsertLocation(location("/c/A.mov"), now2);
        QCOMPARE(info.locations.size(), 4);
        QCOMPARE(info.locations.last().absolutePath, QStringLiteral("/c/A.mov"));
        QCOMPARE(info.lastUpdated, now2);
        QCOMPARE(info.identity, (FileIdentity{"A.mov", 10}));
    }

    void goldenAndRoundTrip()
    {
        auto info = FileDuplicationInfo::fromJson(goldenInfo(), {});
        QVERIFY(info);
        QCOMPARE(info->locations.size(), 2);
        QCOMPARE(info->locations[0].contentFingerprint, std::optional(QStringLiteral("abc")));
        QVERIFY(!info->locations[1].contentFingerprint);
        QCOMPARE(info->toJson().toObject(), goldenInfo());

        FileDuplicationInfo empty{{"B.wav", 0}, {}, kSeen, kSeen};
        const QJsonObject written = empty.toJson().toObject();
        QCOMPARE(written.value("locations"), QJsonValue(QJsonArray{}));
        auto bytes = json::sharedJSONEncoder().encode(empty);
        QVERIFY(bytes);
        auto back = json::sharedJSONDecoder().decode<FileDuplicationInfo>(*bytes);
        QVERIFY(back);
        QVERIFY(back->locations.isEmpty());
        QCOMPARE(back->toJson().toObject(), written);
    }

    void decoding_data()
    {
        rc::test::addMemberDecodingColumns();
        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("fingerprint null reads absent") << "locations.0.contentFingerprint" << null << true << absent;
        QTest::newRow("fingerprint absent") << "locations.0.contentFingerprint" << absent << true << absent;
        QTest::newRow("fingerprint wrong type") << "locations.0.contentFingerprint" << QJsonValue(1) << false << absent;
        QTest::newRow("volumeUUID absent") << "locations.0.volumeUUID" << absent << false << absent;
        QTest::newRow("isAvailable null") << "locations.1.isAvailable" << null << false << absent;
        QTest::newRow("lastSeen not a date") << "locations.0.lastSeen" << QJsonValue("2024-05-01") << false << absent;
        QTest::newRow("identity name wrong type") << "identity.name" << QJsonValue(7) << false << absent;
        QTest::newRow("identity size absent") << "identity.sizeBytes" << absent << false << absent;
        QTest::newRow("locations absent") << "locations" << absent << false << absent;
        QTest::newRow("createdAt absent") << "createdAt" << absent << false << absent;
        QTest::newRow("lastUpdated null") << "lastUpdated" << null << false << absent;
        QTest::newRow("extra member in a location") << "locations.0.bookmark" << QJsonValue("x") << true << absent;
        QTest::newRow("extra member at the top") << "tag" << QJsonValue(true) << true << absent;
        QTest::newRow("offset date read as UTC") << "createdAt" << QJsonValue("2024-01-01T09:00:00+09:00") << true
                                                 << QJsonValue("2024-01-01T00:00:00Z");
    }
    void decoding() { rc::test::compareMemberDecoding<FileDuplicationInfo>(goldenInfo(), QStringLiteral("cache")); }
};

QTEST_GUILESS_MAIN(TestFileLocation)
#include "tst_filelocation.moc"

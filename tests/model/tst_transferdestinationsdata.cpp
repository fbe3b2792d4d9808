#include "core/JsonCoding.h"
#include "model/TransferDestinationsData.h"

#include "RecordJsonTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::withMember;

namespace {

QJsonObject goldenFile()
{
    return jsonObject(
        "{'version':1,"
        "'destinations':[{'id':'6F9619FF-8B86-D011-B42D-00C04FC964FF','bookmarkData':'Ym9vaw==','name':'Exports',"
        "'lastKnownPath':'/Volumes/Drive/Exports'},"
        "{'id':'6F9619FF-8B86-D011-B42D-00C04FC96500','bookmarkData':'','name':'Inbox'}],"
        "'externalDestinations':[{'id':'0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5','name':'Clips'}]}");
}

TransferDestinationsData sample()
{
    TransferDestinationsData data;
    TransferDestination a;
    a.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    a.bookmarkData = "book";
    a.name = QStringLiteral("Exports");
    a.lastKnownPath = QStringLiteral("/Volumes/Drive/Exports");
    TransferDestination b;
    b.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC96500"));
    b.name = QStringLiteral("Inbox");
    b.isAccessible = true;
    Page3ExternalDestination c;
    c.id = QUuid::fromString(QStringLiteral("0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5"));
    c.name = QStringLiteral("Clips");
    data.destinations = {a, b};
    data.externalDestinations = {c};
    return data;
}

} // namespace

class TestTransferDestinationsData : public QObject
{
    Q_OBJECT

private slots:
    void writesTheGoldenFile()
    {
        TransferDestinationsData data = sample();
        data.version = 7; // read from a newer file: the next write still says 1
        QCOMPARE(data.toJson().toObject(), goldenFile());

        const QByteArray bytes = data.encodedFile();
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(!bytes.contains(": "));
        QCOMPARE(QJsonDocument::fromJson(bytes).object(), goldenFile());
        // The plain coder and the shared one agree on a file without dates.
        QCOMPARE(QJsonDocument::fromJson(*json::sharedJSONEncoder().encode(data)).object(), goldenFile());

        const auto back = TransferDestinationsData::decodeFile(bytes);
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), goldenFile());
        QCOMPARE(back->destinations.at(1).bookmarkData, QByteArray());
        QVERIFY(!back->destinations.at(1).isAccessible);
    }

    void decode_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<int>("destinations");
        QTest::addColumn<int>("external");
        QTest::addColumn<int>("skipped");
        const QJsonObject g = goldenFile();
        QTest::newRow("complete") << g << true << qint64(1) << 2 << 1 << 0;
        QTest::newRow("externalDestinations absent (older file)")
            << withMember(g, "externalDestinations", QJsonValue::Undefined) << true << qint64(1) << 2 << 0 << 0;
        QTest::newRow("externalDestinations null")
            << withMember(g, "externalDestinations", QJsonValue::Null) << true << qint64(1) << 2 << 0 << 0;
        QTest::newRow("externalDestinations wrong type")
            << withMember(g, "externalDestinations", "none") << false << qint64(0) << 0 << 0 << 0;
        QTest::newRow("version 7 reads like 1") << withMember(g, "version", 7) << true << qint64(7) << 2 << 1 << 0;
        QTest::newRow("version absent") << withMember(g, "version", QJsonValue::Undefined) << false << qint64(0) << 0
                                        << 0 << 0;
        QTest::newRow("version null") << withMember(g, "version", QJsonValue::Null) << false << qint64(0) << 0 << 0 << 0;
        QTest::newRow("version wrong type") << withMember(g, "version", "1") << false << qint64(0) << 0 << 0 << 0;
        QTest::newRow("destinations absent") << withMember(g, "destinations", QJsonValue::Undefined) << false
                                             << qint64(0) << 0 << 0 << 0;
        QTest::newRow("destinations null") << withMember(g, "destinations", QJsonValue::Null) << false << qint64(0)
                                           << 0 << 0 << 0;
        QTest::newRow("destinations wrong type") << withMember(g, "destinations", QJsonObject()) << false << qint64(0)
                                                 << 0 << 0 << 0;
        QTest::newRow("extra member ignored") << withMember(g, "pretty", true) << true << qint64(1) << 2 << 1 << 0;
        // One bad entry costs that entry only, in either list.
        QTest::newRow("destination without name") << withMember(g, "destinations.0.name", QJsonValue::Undefined)
                                                  << true << qint64(1) << 1 << 1 << 1;
        QTest::newRow("destination not an object") << withMember(g, "destinations.1", 5) << true << qint64(1) << 1
                                                   << 1 << 1;
        QTest::newRow("external destination with broken bookmark")
            << withMember(g, "externalDestinations.0.bookmarkData", "**") << true << qint64(1) << 2 << 0 << 1;
        // Neither destination form holds an enumeration, so no case text to reject.
    }
    void decode()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, decodes);
        QFETCH(qint64, version);
        QFETCH(int, destinations);
        QFETCH(int, external);
        QFETCH(int, skipped);
        QList<json::DecodeError> errors;
        const auto data = TransferDestinationsData::fromJson(object, QString(), &errors);
        QCOMPARE(data.has_value(), decodes);
        if (!decodes)
            return;
        QCOMPARE(data->version, version);
        QCOMPARE(data->destinations.size(), destinations);
        QCOMPARE(data->externalDestinations.size(), external);
        QCOMPARE(errors.size(), skipped);
    }

    void survivorsKeepTheirOrder()
    {
        QJsonObject g = goldenFile();
        g = withMember(g, "destinations.0.id", "not-a-uuid");
        QList<json::DecodeError> errors;
        const auto data = TransferDestinationsData::fromJson(g, QString(), &errors);
        QVERIFY(data);
        QCOMPARE(data->destinations.size(), 1);
        QCOMPARE(data->destinations.at(0).name, QStringLiteral("Inbox"));
        QCOMPARE(errors.at(0).path, QStringLiteral("destinations[0].id"));
    }

    void unreadableBytesFail()
    {
        const auto data = TransferDestinationsData::decodeFile("{\"version\":1,");
        QVERIFY(!data);
        QCOMPARE(data.error().kind, json::DecodeError::Kind::InvalidJson);
        QVERIFY(!TransferDestinationsData::decodeFile("[1,2]"));
    }
};

QTEST_GUILESS_MAIN(TestTransferDestinationsData)
#include "tst_transferdestinationsdata.moc"

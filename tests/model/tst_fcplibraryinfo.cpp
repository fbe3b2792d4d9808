#include "model/FCPLibraryInfo.h"
#include "core/JsonCoding.h"
#include "model/NLEType.h"

#include "RecordJsonTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::jsonValue;

namespace {

QJsonObject goldenLibrary()
{
    return jsonObject(
        "{'id':'11111111-2222-3333-4444-555555555555','name':'Wedding',"
        "'url':'file:///Volumes/Media/Wedding.fcpbundle',"
        "'events':[{'id':'AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE','name':'Day 1',"
        "  'url':'file:///Volumes/Media/Wedding.fcpbundle/Day%201','mediaCount':3,'videoCount':2,"
        "  'audioCount':1,'imageCount':0,'originalMediaSize':'12 MB',"
        "  'renderStats':{'renderFilesBytes':1,'transcodedMediaBytes':2,'proxyMediaBytes':3,'analysisFilesBytes':4},"
        "  'creationDate':'2024-01-02T03:04:05Z'}],"
        "'totalSize':'1.5 GB','totalSizeBytes':1500000000,'originalMediaSize':'12 MB',"
        "'renderStats':{'renderFilesBytes':10,'transcodedMediaBytes':20,'proxyMediaBytes':30,'analysisFilesBytes':40},"
        "'modificationDate':'2024-05-01T09:30:00Z',"
        "'mediaInfo':{'videoCount':2,'audioCount':1,'imageCount':0,'videoFormats':{'MOV':2},"
        "  'audioFormats':{'WAV':1},'imageFormats':{}},"
        "'projectCount':4,"
        "'cacheLocation':{'type':'external','url':'file:///Volumes/Cache/Wedding'}}");
}

QJsonObject goldenBasic()
{
    return jsonObject("{'totalSizeBytes':5,'originalMediaSizeBytes':4,'eventCount':3,'projectCount':2,"
                      "'modificationDate':'2024-05-01T09:30:00Z'}");
}

// Decodes `value` as the named record and writes it again; nothing when the
// reading fails.
std::optional<QJsonValue> reencoded(const QString &record, const QJsonValue &value)
{
    if (record == "library") {
        auto r = FCPLibraryInfo::fromJson(value, {});
        return r ? std::optional(r->toJson()) : std::nullopt;
    }
    if (record == "basic") {
        auto r = FCPBasicInfo::fromJson(value, {});
        return r ? std::optional(r->toJson()) : std::nullopt;
    }
    if (record == "nleType") {
        auto r = json::decodeValue<NLEType>(value);
        return r ? std::optional(json::encodeValue(*r)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

class TestFCPLibraryInfo : public QObject
{
    Q_OBJECT

private slots:
    void libraryGoldenAndRoundTrip()
    {
        auto library = FCPLibraryInfo::fromJson(goldenLibrary(), {});
        QVERIFY2(library, library ? "" : qPrintable(library.error().toString()));
        QCOMPARE(library->url, QStringLiteral("/Volumes/Media/Wedding.fcpbundle"));
        QCOMPARE(library->events.size(), 1);
        QCOMPARE(library->events[0].url, QStringLiteral("/Volumes/Media/Wedding.fcpbundle/Day 1"));
        QCOMPARE(library->events[0].renderStats, (FCPRenderStats{1, 2, 3, 4}));
        QVERIFY(!library->events[0].modificationDate);
        QVERIFY(!library->creationDate);
        QCOMPARE(library->mediaInfo.videoFormats.value("MOV"), qint64(2));
        QCOMPARE(library->cacheLocation, FCPCacheLocation::external("/Volumes/Cache/Wedding"));
        QCOMPARE(library->toJson().toObject(), goldenLibrary());

        auto bytes = json::sharedJSONEncoder().encode(*library);
        QVERIFY(bytes);
        auto back = json::sharedJSONDecoder().decode<FCPLibraryInfo>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), goldenLibrary());
    }

    void folderURLFromTheMacReadsWithoutTrailingSlash()
    {
        auto library = FCPLibraryInfo::fromJson(
            rc::test::withMember(goldenLibrary(), "url", "file:///Volumes/Media/Wedding.fcpbundle/"), {});
        QVERIFY(library);
        QCOMPARE(library->url, QStringLiteral("/Volumes/Media/Wedding.fcpbundle"));
    }

    void basicGoldenAndEquality()
    {
        auto basic = FCPBasicInfo::fromJson(goldenBasic(), {});
        QVERIFY(basic);
        QCOMPARE(basic->toJson().toObject(), goldenBasic());

        FCPBasicInfo undated = *basic;
        undated.modificationDate.reset();
        QVERIFY(!(undated == *basic));
        FCPBasicInfo otherUndated = undated;
        QVERIFY(otherUndated == undated);
        otherUndated.eventCount = 9;
        QVERIFY(!(otherUndated == undated));
    }

    void cacheLocationEquality()
    {
        QCOMPARE(FCPCacheLocation::external("/a"), FCPCacheLocation::external("/a"));
        QVERIFY(!(FCPCacheLocation::external("/a") == FCPCacheLocation::external("/b")));
        QVERIFY(!(FCPCacheLocation::external("/a") == FCPCacheLocation::inLibrary()));
        QCOMPARE(FCPCacheLocation::inLibrary(), FCPCacheLocation::inLibrary());
        QCOMPARE(FCPCacheLocation::inLibrary().toJson().toObject(), jsonObject("{'type':'inLibrary'}"));
    }

    void nleTypeRawTexts()
    {
        QCOMPARE(allNLETypes(), (QList<NLEType>{NLEType::finalCutPro, NLEType::premierePro}));
        QCOMPARE(nleTypeRawText(NLEType::premierePro), QStringLiteral("premierePro"));
        QCOMPARE(nleTypeFromRawText("finalCutPro"), std::optional(NLEType::finalCutPro));
        QVERIFY(!nleTypeFromRawText("PremierePro"));
        QCOMPARE(json::encodeValue(NLEType::premierePro), QJsonValue("premierePro"));
    }

    // Each row changes one member of a valid record; when the record still
    // reads, `readBack` is what writing it again gives at that member
    // (undefined: left out).
    void decoding_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QJsonValue>("readBack");

        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        const QString ev = "events.0.";
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        row("library: dates absent read none, stay out") << "library" << "modificationDate" << absent << true << absent;
        row("library: date null reads none") << "library" << "modificationDate" << null << true << absent;
        row("library: cacheLocation absent") << "library" << "cacheLocation" << absent << false << absent;
        row("library: mediaInfo absent") << "library" << "mediaInfo" << absent << false << absent;
        row("library: projectCount absent") << "library" << "projectCount" << absent << false << absent;
        row("library: projectCount null") << "library" << "projectCount" << null << false << absent;
        row("library: totalSize wrong type") << "library" << "totalSize" << QJsonValue(5) << false << absent;
        row("library: events not an array") << "library" << "events" << QJsonValue(QJsonObject{}) << false << absent;
        row("library: url not a URL") << "library" << "url" << QJsonValue("") << false << absent;
        row("library: extra member ignored") << "library" << "color" << QJsonValue("red") << true << absent;
        row("event: per-kind count absent reads 0") << "library" << ev + "videoCount" << absent << true << QJsonValue(0);
        row("event: per-kind count null reads 0") << "library" << ev + "imageCount" << null << true << QJsonValue(0);
        row("event: per-kind count wrong type") << "library" << ev + "audioCount" << QJsonValue("1") << false << absent;
        row("event: mediaCount absent") << "library" << ev + "mediaCount" << absent << false << absent;
        row("event: renderStats absent") << "library" << ev + "renderStats" << absent << false << absent;
        row("render stats: a total absent") << "library" << "renderStats.proxyMediaBytes" << absent << false << absent;
        row("media info: imageFormats absent") << "library" << "mediaInfo.imageFormats" << absent << false << absent;
        row("media info: empty table written as {}") << "library" << "mediaInfo.videoFormats" << QJsonValue(QJsonObject{})
                                                     << true << QJsonValue(QJsonObject{});
        row("media info: table value wrong type") << "library" << "mediaInfo.audioFormats"
                                                  << jsonValue("{'WAV':'one'}") << false << absent;
        row("cache: inLibrary ignores a url") << "library" << "cacheLocation" << jsonValue("{'type':'inLibrary','url':'file:///x'}")
                                              << true << jsonValue("{'type':'inLibrary'}");
        row("cache: external without url") << "library" << "cacheLocation" << jsonValue("{'type':'external'}") << false << absent;
        row("cache: external with a non-URL") << "library" << "cacheLocation" << jsonValue("{'type':'external','url':3}") << false << absent;
        row("cache: unknown type reads inLibrary") << "library" << "cacheLocation" << jsonValue("{'type':'cloud','url':'file:///x'}")
                                                   << true << jsonValue("{'type':'inLibrary'}");
        row("cache: unknown type without url") << "library" << "cacheLocation" << jsonValue("{'type':'cloud'}")
                                               << true << jsonValue("{'type':'inLibrary'}");
        row("cache: url but no type") << "library" << "cacheLocation" << jsonValue("{'url':'file:///x'}") << false << absent;
        row("cache: type null") << "library" << "cacheLocation" << jsonValue("{'type':null}") << false << absent;
        row("basic: date absent") << "basic" << "modificationDate" << absent << true << absent;
        row("basic: eventCount absent") << "basic" << "eventCount" << absent << false << absent;
        row("basic: count wrong type") << "basic" << "projectCount" << QJsonValue(true) << false << absent;
        row("basic: extra member") << "basic" << "x" << QJsonValue(1) << true << absent;
        row("nle: raw text") << "nleType" << "" << QJsonValue("premierePro") << true << QJsonValue("premierePro");
        row("nle: other letter case names no case") << "nleType" << "" << QJsonValue("PremierePro") << false << absent;
        row("nle: not a text") << "nleType" << "" << QJsonValue(1) << false << absent;
        row("nle: null") << "nleType" << "" << null << false << absent;
    }
    void decoding()
    {
        QFETCH(QString, record);
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QFETCH(QJsonValue, readBack);

        QJsonValue input;
        if (member.isEmpty())
            input = value;
        else
            input = rc::test::withMember(record == "basic" ? goldenBasic() : goldenLibrary(), member, value);
        const auto again = reencoded(record, input);
        QCOMPARE(again.has_value(), decodes);
        if (again)
            QCOMPARE(member.isEmpty() ? *again : rc::test::memberAt(*again, member), readBack);
    }
};

QTEST_GUILESS_MAIN(TestFCPLibraryInfo)
#include "tst_fcplibraryinfo.moc"

#include "core/JsonCoding.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace rc::json;

namespace {

enum class Fruit { apple, pear };
enum class Mode { all, originalsOnly };

struct Sample {
    QString name;
    qint64 size = 0;
    std::optional<QDateTime> when;
    std::optional<QUuid> id;
    QList<double> numbers;

    QJsonValue toJson() const
    {
        return ObjectWriter().put("name", name).put("size", size).put("when", when).put("id", id).put("numbers", numbers);
    }
    static Decoded<Sample> fromJson(const QJsonValue &value, const QString &path)
    {
        ObjectReader r(value, path);
        Sample s{r.required<QString>("name"), r.required<qint64>("size"), r.optional<QDateTime>("when"),
                 r.optional<QUuid>("id"), r.withDefault<QList<double>>("numbers", {})};
        return r.finish(std::move(s));
    }
};

} // namespace

template<>
struct rc::json::EnumTexts<Fruit> {
    static constexpr std::array<std::pair<Fruit, const char *>, 2> values{{{Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};
};
template<>
struct rc::json::EnumCases<Mode> {
    static constexpr std::array<std::pair<Mode, const char *>, 2> values{
        {{Mode::all, "all"}, {Mode::originalsOnly, "originalsOnly"}}};
};

class TestJsonCoding : public QObject
{
    Q_OBJECT

private slots:
    void datesAreWholeSecondsInUtc()
    {
        const QDateTime withFraction = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 750), Qt::UTC);
        QCOMPARE(dateText(withFraction), QStringLiteral("2024-05-01T09:30:00Z"));
        const QDateTime inSeoul(QDate(2024, 5, 1), QTime(18, 30, 0), QTimeZone("Asia/Seoul"));
        QCOMPARE(dateText(inSeoul), QStringLiteral("2024-05-01T09:30:00Z"));

        auto bytes = sharedJSONEncoder().encode(QList<QDateTime>{withFraction});
        QVERIFY(bytes);
        auto back = sharedJSONDecoder().decode<QList<QDateTime>>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->at(0), truncatedToSecond(withFraction));
        QCOMPARE(back->at(0).toMSecsSinceEpoch() % 1000, 0);
    }

    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("asUtc");
        QTest::newRow("zulu") << "2024-05-01T09:30:00Z" << true << "2024-05-01T09:30:00Z";
        QTest::newRow("offset") << "2024-05-01T18:30:00+09:00" << true << "2024-05-01T09:30:00Z";
        QTest::newRow("negative offset") << "2024-05-01T04:30:00-0500" << true << "2024-05-01T09:30:00Z";
        QTest::newRow("fraction refused") << "2024-05-01T09:30:00.5Z" << false << "";
        QTest::newRow("no zone refused") << "2024-05-01T09:30:00" << false << "";
        QTest::newRow("epoch seconds refused") << "1714555800" << false << "";
        QTest::newRow("impossible day") << "2024-02-30T09:30:00Z" << false << "";
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, asUtc);
        const auto date = parseDateText(text);
        QCOMPARE(date.has_value(), valid);
        if (valid)
            QCOMPARE(dateText(*date), asUtc);
    }

    void uuidsAreUpperCaseWithoutBraces()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
        QCOMPARE(encodeValue(id).toString(), QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
        QCOMPARE(*decodeValue<QUuid>(QJsonValue(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"))), id);
        QVERIFY(!decodeValue<QUuid>(QJsonValue(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"))));
        QVERIFY(!decodeValue<QUuid>(QJsonValue(QStringLiteral("not-a-uuid"))));
    }

    void dataIsBase64()
    {
        QCOMPARE(encodeValue(QByteArray("\x00\xff", 2)).toString(), QStringLiteral("AP8="));
        QCOMPARE(*decodeValue<QByteArray>(QJsonValue(QStringLiteral("AP8="))), QByteArray("\x00\xff", 2));
        QVERIFY(!decodeValue<QByteArray>(QJsonValue(QStringLiteral("A*P8="))));
    }

    void nonFiniteNumbersAreRefused_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteNumbersAreRefused()
    {
        QFETCH(double, number);
        Sample s{QStringLiteral("a"), 1, {}, {}, {1.0, number}};
        auto bytes = sharedJSONEncoder().encode(s);
        QVERIFY(!bytes);
        QCOMPARE(bytes.error().path, QStringLiteral("numbers[1]"));
    }

    void optionalsAreLeftOutAndReadAsAbsent()
    {
        Sample s{QStringLiteral("clip"), 42, {}, {}, {}};
        const QJsonObject o = s.toJson().toObject();
        QVERIFY(!o.contains("when"));
        QVERIFY(!o.contains("id"));

        auto fromNull = sharedJSONDecoder().decode<Sample>(R"({"name":"clip","size":42,"when":null,"extra":1})");
        QVERIFY(fromNull);
        QVERIFY(!fromNull->when);
        QVERIFY(fromNull->numbers.isEmpty());
    }

    void requiredMembers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QByteArray(R"({"size":1})") << int(DecodeError::Kind::MissingKey) << "name";
        QTest::newRow("null") << QByteArray(R"({"name":null,"size":1})") << int(DecodeError::Kind::MissingKey) << "name";
        QTest::newRow("wrong type") << QByteArray(R"({"name":"a","size":"1"})") << int(DecodeError::Kind::TypeMismatch)
                                    << "size";
        QTest::newRow("fraction for integer") << QByteArray(R"({"name":"a","size":1.5})")
                                              << int(DecodeError::Kind::DataCorrupted) << "size";
        QTest::newRow("optional of wrong type")
            << QByteArray(R"({"name":"a","size":1,"when":12})") << int(DecodeError::Kind::TypeMismatch) << "when";
        QTest::newRow("not json") << QByteArray("{\"name\":") << int(DecodeError::Kind::InvalidJson) << "";
        QTest::newRow("not an object") << QByteArray("[1]") << int(DecodeError::Kind::TypeMismatch) << "";
    }
    void requiredMembers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, path);
        auto decoded = sharedJSONDecoder().decode<Sample>(json);
        QVERIFY(!decoded);
        QCOMPARE(int(decoded.error().kind), kind);
        QCOMPARE(decoded.error().path, path);
    }

    void integersKeepSixtyFourBits()
    {
        const qint64 big = 9007199254740993LL; // not representable as a double
        auto bytes = sharedJSONEncoder().encode(QList<qint64>{big});
        QCOMPARE(*bytes, QByteArray("[9007199254740993]"));
        QCOMPARE(sharedJSONDecoder().decode<QList<qint64>>(*bytes)->at(0), big);
        QCOMPARE(*decodeValue<qint64>(QJsonValue(5.0)), 5);
    }

    void enumerations()
    {
        QCOMPARE(encodeValue(Fruit::pear).toString(), QStringLiteral("pear"));
        QVERIFY(!decodeValue<Fruit>(QJsonValue(QStringLiteral("plum"))));
        QCOMPARE(QJsonDocument(encodeValue(Mode::originalsOnly).toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"originalsOnly":{}})"));
        const QByteArray all(R"({"all":{}})"), none(R"({"none":{}})");
        QCOMPARE(*sharedJSONDecoder().decode<Mode>(all), Mode::all);
        QVERIFY(!sharedJSONDecoder().decode<Mode>(none));
        QVERIFY(!sharedJSONDecoder().decode<Mode>(R"("all")"));
    }

    void uuidKeyedDictionariesAlternate()
    {
        const QUuid a = QUuid::createUuid();
        QHash<QUuid, qint64> hash{{a, 7}};
        const QJsonArray array = encodeValue(hash).toArray();
        QCOMPARE(array.size(), 2);
        QCOMPARE(array.at(0).toString(), uuidText(a));
        QCOMPARE(array.at(1).toInteger(), 7);
        using Map = QHash<QUuid, qint64>;
        QCOMPARE(*decodeValue<Map>(array), hash);
        QVERIFY(!decodeValue<Map>(QJsonArray{uuidText(a)}));
    }

    void decodeEachSkipsOnlyBadEntries()
    {
        const QJsonArray array = QJsonDocument::fromJson(
            R"([{"name":"a","size":1},{"name":2,"size":1},{"name":"c","size":3}])").array();
        QList<DecodeError> skipped;
        const auto items = decodeEach<Sample>(array, QStringLiteral("folders"), &skipped);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1).name, QStringLiteral("c"));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped.at(0).path, QStringLiteral("folders[1].name"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCoding)
#include "tst_jsoncoding.moc"

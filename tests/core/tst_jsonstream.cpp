// The streaming writer and reader against the tree path they stand in for:
// the same bytes for the same values, the same values and errors for the
// same texts, and no text taken by the pull reader that Qt's parser refuses.

#include "core/JsonStreamCodec.h"
#include "model/MediaKind.h"
#include "model/NLEType.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace rc;
using namespace rc::json;

namespace {

template<typename T>
QByteArray treeBytes(const T &value)
{
    auto bytes = sharedJSONEncoder().encode(value);
    return bytes ? *bytes : QByteArray("<error>");
}

template<typename T>
QByteArray streamedBytes(const T &value)
{
    auto bytes = encodeStreamed(value);
    return bytes ? *bytes : QByteArray("<error>");
}

// Both decodes as one comparable text: the value re-encoded by the tree
// encoder, or the error.
template<typename T>
QString outcome(const Decoded<T> &decoded)
{
    if (!decoded)
        return QStringLiteral("error: ") + decoded.error().toString();
    return QString::fromUtf8(treeBytes(*decoded));
}

// Whether the pull reader takes the text by itself (no fallback).
template<typename T>
bool streamsAlone(const QByteArray &text)
{
    PullReader in(text);
    T value{};
    return StreamCodec<T>::read(in, value) && in.atEnd();
}

// Any JSON value through the reader's public steps, for comparing with Qt's
// parse of the same text.
std::optional<QJsonValue> readAny(PullReader &in)
{
    switch (in.peek()) {
    case PullReader::Kind::Object: {
        if (!in.beginObject())
            return std::nullopt;
        QJsonObject object;
        bool first = true;
        QByteArrayView key;
        while (in.nextMember(first, key)) {
            const QString name = QString::fromUtf8(key.data(), key.size());
            auto value = readAny(in);
            if (!value)
                return std::nullopt;
            object.insert(name, *value);
        }
        if (in.syntaxError())
            return std::nullopt;
        return object;
    }
    case PullReader::Kind::Array: {
        if (!in.beginArray())
            return std::nullopt;
        QJsonArray array;
        bool first = true;
        while (in.nextElement(first)) {
            auto value = readAny(in);
            if (!value)
                return std::nullopt;
            array.append(*value);
        }
        if (in.syntaxError())
            return std::nullopt;
        return array;
    }
    case PullReader::Kind::String: {
        QString text;
        if (!in.readString(text))
            return std::nullopt;
        return text;
    }
    case PullReader::Kind::Number: {
        double d;
        if (!in.readDouble(d))
            return std::nullopt;
        return d;
    }
    case PullReader::Kind::True:
    case PullReader::Kind::False: {
        bool b;
        if (!in.readBool(b))
            return std::nullopt;
        return b;
    }
    case PullReader::Kind::Null:
        in.skipValue();
        if (in.syntaxError())
            return std::nullopt;
        return QJsonValue();
    case PullReader::Kind::Invalid:
        in.skipValue(); // tells the end of the text from a wrong character
        return std::nullopt;
    }
    return std::nullopt;
}

// Numbers compared as the doubles both sides hold.
bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double:
        return a.toDouble() == b.toDouble();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameJson(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

// A member put out of order and one put twice.
struct Unsorted {
    qint64 z = 1;
    QString a = "first";
    QJsonValue toJson() const { return ObjectWriter().put("zeta", z).put("alpha", a).put("mid", 2).put("alpha", a + "!"); }
    void writeJson(StreamWriter &out) const
    {
        StreamObject(out).put("zeta", z).put("alpha", a).put("mid", qint64(2)).put("alpha", a + "!").end();
    }
};

const QString kOddText = QString::fromUtf8("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xe2\x80\xa8 미디어 Café \U0001F3AC end");

} // namespace

class TestJsonStream : public QObject
{
    Q_OBJECT

private slots:
    void writerGivesTheTreeBytes()
    {
        const auto same = [](const auto &value) { QCOMPARE(streamedBytes(value), treeBytes(value)); };
        same(QList<qint64>{0, -1, qint64(1) << 60, std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max()});
        same(QList<double>{0.5, -0.0, 48000.0, 1e300, 0.1, 12.5, 1e-7, 123456789012345678.0, 9007199254740992.0,
                           9007199254740994.0, -9007199254740992.0, 9.2233720368547758e18, 1e21, 5e-324, 23.976});
        same(QList<QString>{QString(), kOddText, QString(QChar(0xD83C)) + u'x' + QChar(0xDFAC), QString(QChar(0xDC00))});
        same(QList<QDateTime>{QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 999), Qt::UTC),
                              QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
                              QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC),
                              QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::LocalTime),
                              QDateTime(QDate(987, 3, 4), QTime(5, 6, 7), Qt::UTC),
                              QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC), QDateTime()});
        // A folder's dates, on a few days: each day's text is kept from one
        // date to the next by one writer.
        same(QList<QDateTime>{QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 999), Qt::UTC),
                              QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59), Qt::UTC),
                              QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC),
                              QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC),
                              QDateTime(QDate(1969, 12, 31), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(10000, 1, 1), QTime(8, 0), Qt::UTC),
                              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
                              QDateTime(),
                              QDateTime(QDate(9999, 12, 31), QTime(1, 2, 3), Qt::UTC),
                              QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime)});
        same(QList<QUuid>{QUuid(), QUuid::createUuid(), QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"))});
        same(QList<QByteArray>{QByteArray(), QByteArray("\x00\xff\x10 binary", 10)});
        QList<FileURL> urls;
        for (const char *p : {"/Volumes/Media/A 001.mov", "/a/b/", "/", "/x%y#z?w", "/미디어/촬영 1.mov", "//server/share",
                              "relative/path", "/tab\there", "/q\"b\\s"})
            urls.append(FileURL{QString::fromUtf8(p)});
        same(urls);
        // QJsonObject's key order: UTF-16 code units, so U+1F3AC sorts before U+E000.
        same(QHash<QString, qint64>{{"Z", 1}, {"z", 2}, {QString::fromUtf8("é"), 3}, {QString::fromUtf8("\U0001F3AC"), 4},
                                    {QString(QChar(0xE000)), 5}, {"", 6}, {"a\"b", 7}, {"ab", 8}, {"a", 9}});
        same(QHash<QUuid, QString>{{QUuid::createUuid(), "one"}, {QUuid::createUuid(), "two"}});
        same(QList<MediaKind>{MediaKind::video, MediaKind::audio, MediaKind::image});
        same(QList<NLEType>{NLEType::finalCutPro, NLEType::premierePro});
    }

    void writerRefusesNonFiniteNumbersLikeTheTree()
    {
        const QList<double> values{1, std::nan(""), std::numeric_limits<double>::infinity()};
        auto streamed = encodeStreamed(values);
        auto tree = sharedJSONEncoder().encode(values);
        QVERIFY(!streamed);
        QVERIFY(!tree);
        QCOMPARE(streamed.error().path, tree.error().path);
        QCOMPARE(streamed.error().detail, tree.error().detail);
    }

    void membersOutOfOrderAreSortedAsTheTreeSortsThem()
    {
        const Unsorted record;
        QByteArray out;
        {
            StreamWriter writer(out);
            record.writeJson(writer);
        }
        QCOMPARE(out, *sharedJSONEncoder().encodeJson(record.toJson()));
        QCOMPARE(out, QByteArray("{\"alpha\":\"first!\",\"mid\":2,\"zeta\":1}"));
    }

    void readerMatchesTheTree_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("streams"); // taken by the pull reader alone
        const auto row = [](const char *name, const char *type, const QByteArray &text, bool streams) {
            QTest::newRow(name) << QString::fromLatin1(type) << text << streams;
        };
        row("integer", "int64", "[1,-0,9223372036854775807,-9223372036854775808]", true);
        row("integral doubles are integers", "int64", "[1.0,1e3,1E2,-0.0,1.5e1]", true);
        row("integer beyond 64 bits", "int64", "[9223372036854775808]", false);
        row("fraction", "int64", "[1.5]", false);
        row("text for an integer", "int64", "[\"1\"]", false);
        row("null element", "int64", "[null]", false);
        row("number out of range", "int64", "[1e400]", false);
        row("leading zero", "int64", "[01]", false);
        row("lenient number forms Qt takes", "int64", "[1.,-0]", false);
        row("doubles", "double", "[0.1,-0.0,1e-5,5e-324,23.976,99999999999999999999,-1]", true);
        row("lenient fraction", "double", "[.5]", false);
        row("escapes", "string", "[\"q\\\"b\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u00e9\"]", true);
        row("surrogate pair escapes", "string", "[\"\\ud83c\\udfac\", \"\\ud800x\", \"\\udc00\"]", true);
        row("UTF-8 text", "string", "[\"caf\xc3\xa9 \xf0\x9f\x8e\xac \xe2\x80\xa8\"]", true);
        row("raw control characters", "string", "[\"a\nb\x01\"]", true);
        row("overlong UTF-8", "string", "[\"\xc0\x80\"]", false);
        row("UTF-8 surrogate", "string", "[\"\xed\xa0\x80\"]", false);
        row("beyond U+10FFFF", "string", "[\"\xf4\x90\x80\x80\"]", false);
        row("truncated UTF-8", "string", "[\"\xe2\x82\"]", false);
        row("noncharacter", "string", "[\"\xef\xbf\xbf\"]", false);
        row("escape Qt takes leniently", "string", "[\"\\q\"]", false);
        row("short \\u escape", "string", "[\"\\u12\"]", false);
        row("unterminated", "string", "[\"abc", false);
        row("byte-order mark", "string", "\xef\xbb\xbf[\"a\"]", false);
        row("trailing comma", "string", "[\"a\",]", false);
        row("garbage after", "string", "[\"a\"] x", false);
        row("dates", "date", "[\"2024-05-01T09:30:00Z\",\"2024-05-01T18:30:00+09:00\",\"2024-02-29T00:00:00Z\",\"0001-01-01T00:00:00Z\"]", true);
        row("invalid day", "date", "[\"2023-02-29T00:00:00Z\"]", false);
        row("year zero", "date", "[\"0000-01-01T00:00:00Z\"]", false);
        row("hour 24", "date", "[\"2024-05-01T24:00:00Z\"]", false);
        row("fraction of a second", "date", "[\"2024-05-01T09:30:00.5Z\"]", false);
        row("escaped date", "date", "[\"2024-05-01T09:30:00\\u005a\"]", true);
        row("uuids", "uuid", "[\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\",\"00000000-0000-0000-0000-000000000000\"]", true);
        row("uuid with braces", "uuid", "[\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\"]", false);
        row("uuid not hex", "uuid", "[\"0G1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"]", false);
        // (URL texts stay out of raw strings: moc skips a class whose file has them there.)
        row("file URLs", "url",
            "[\"file:///Volumes/Media/A%20001.mov\",\"file:///a/b/\",\"file:///\",\"file:///a%2Fb\",\"file:///%EB%AF%B8\"]",
            true);
        row("not a file URL", "url", "[\"http://host/a\"]", false);
        row("bad escape in URL", "url", "[\"file:///a%zz\"]", false);
        row("data", "data", "[\"AP8QIGJpbmFyeQ==\",\"\"]", true);
        row("data not Base64", "data", "[\"*\"]", false);
        row("text-keyed", "hash", "{\"b\":1,\"a\":2,\"b\":3,\"\\u00e9\":4}", true);
        row("text-keyed null", "hash", "{\"a\":null}", false);
        row("uuid-keyed", "uuidHash", "[\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\"x\"]", true);
        row("uuid-keyed odd", "uuidHash", "[\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"]", false);
        row("case enum", "kind", "[{\"video\":{}},{\"image\":{\"x\":1},\"other\":2}]", true);
        row("case enum two cases", "kind", "[{\"video\":{},\"audio\":{}}]", false);
        row("case enum twice the same", "kind", "[{\"video\":1,\"video\":{}}]", true);
        row("case enum not an object", "kind", "[{\"video\":null}]", false);
        row("text enum", "nle", "[\"premierePro\",\"finalCutPro\"]", true);
        row("text enum unknown", "nle", "[\"FinalCutPro\"]", false);
        row("deep nesting", "string", QByteArray(600, '[') + QByteArray(600, ']'), false);
    }
    void readerMatchesTheTree()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, text);
        QFETCH(bool, streams);
        const auto check = [&](auto tag) {
            using T = decltype(tag);
            QCOMPARE(outcome(decodeStreamed<T>(text)), outcome(sharedJSONDecoder().decode<T>(text)));
            QCOMPARE(streamsAlone<T>(text), streams);
        };
        if (type == "int64")
            check(QList<qint64>{});
        else if (type == "double")
            check(QList<double>{});
        else if (type == "string")
            check(QList<QString>{});
        else if (type == "date")
            check(QList<QDateTime>{});
        else if (type == "uuid")
            check(QList<QUuid>{});
        else if (type == "url")
            check(QList<FileURL>{});
        else if (type == "data")
            check(QList<QByteArray>{});
        else if (type == "hash")
            check(QHash<QString, qint64>{});
        else if (type == "uuidHash")
            check(QHash<QUuid, QString>{});
        else if (type == "kind")
            check(QList<MediaKind>{});
        else if (type == "nle")
            check(QList<NLEType>{});
        else
            QFAIL("unknown type");
    }

    void stringsAcrossTheVectorWidth()
    {
        // The plain scan runs 16 bytes at a time: stops in every place of a block.
        for (int n = 0; n < 40; ++n) {
            for (const char *stop : {"\\n", "\xc3\xa9", ""}) {
                const QByteArray body = QByteArray(n, 'a') + stop + QByteArray(n % 7, 'b');
                const QByteArray text = "[\"" + body + "\"]";
                QCOMPARE(outcome(decodeStreamed<QList<QString>>(text)),
                         outcome(sharedJSONDecoder().decode<QList<QString>>(text)));
                QVERIFY(streamsAlone<QList<QString>>(text));
            }
        }
    }

    // Random damage to a valid text: whatever the pull reader takes, Qt's
    // parser takes too, with the same value.
    void neverTakesWhatQtRefuses()
    {
        const QByteArray valid = QByteArray("{\"a\":[1,-2.5e3,true,false,null,\"t\\u00e9xt\\n\"],\"b\":{\"c\":\"") +
                                 "caf\xc3\xa9 \xf0\x9f\x8e\xac" + "\",\"d\":[[],{}],\"e\":0.125},\"f\":\"\\ud83c\\udfac\"}";
        QRandomGenerator random(4242);
        const QByteArray alphabet = QByteArray("{}[]\":,.-+eE0123456789tfnul\\ \n") + "\xc3\xa9\xff\x80";
        {
            PullReader in(valid);
            QVERIFY(readAny(in) && in.atEnd());
        }
        int taken = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray text = valid;
            const int edits = 1 + int(random.bounded(3));
            for (int e = 0; e < edits; ++e) {
                const int at = int(random.bounded(text.size()));
                switch (random.bounded(3)) {
                case 0: text[at] = alphabet[int(random.bounded(alphabet.size()))]; break;
                case 1: text.remove(at, 1); break;
                default: text.insert(at, alphabet[int(random.bounded(alphabet.size()))]); break;
                }
            }
            PullReader in(text);
            const auto mine = readAny(in);
            if (!mine || !in.atEnd() || !(mine->isObject() || mine->isArray()))
                continue; // (Qt takes no bare scalar at the top)
            ++taken;
            QJsonParseError error{};
            const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
            QVERIFY2(error.error == QJsonParseError::NoError, text.constData());
            const QJsonValue qtValue = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
            QVERIFY2(sameJson(*mine, qtValue), text.constData());
        }
        QVERIFY2(taken > 100, QByteArray::number(taken)); // the damage leaves many texts valid
    }

    void truncationIsToldApartFromDamage()
    {
        const QByteArray text = "{\"a\":\"abc\",\"b\":[1,2,3]}";
        for (qsizetype cut = 1; cut < text.size(); ++cut) {
            PullReader in(QByteArrayView(text.constData(), cut));
            readAny(in);
            QVERIFY2(in.syntaxError() && in.truncated(), text.left(cut).constData());
        }
        PullReader damaged(QByteArrayView("{\"a\":\"abc\"x"));
        readAny(damaged);
        QVERIFY(damaged.syntaxError());
        QVERIFY(!damaged.truncated());
    }
};

QTEST_GUILESS_MAIN(TestJsonStream)
#include "tst_jsonstream.moc"

// The shared coder writes and reads its hot value forms by hand; these
// tests hold each hand-written path to the Qt behaviour it stands in for.

#include "core/JsonCoding.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <limits>

using namespace rc::json;

namespace {

QByteArray qtCompact(const QJsonValue &v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact) : wrapped.mid(1, wrapped.size() - 2);
}

// The regular-expression reading that the hand parser replaced.
std::optional<QDateTime> referenceDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|([+-])(\d{2}):?(\d{2}))$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::UTC);
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        result = result.addSecs(-(hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1));
    }
    return result;
}

} // namespace

class TestJsonCodingFastPaths : public QObject
{
    Q_OBJECT

private slots:
    void writerMatchesQt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("integers") << QJsonValue(QJsonArray{0, -1, qint64(1) << 60, std::numeric_limits<qint64>::min(),
                                                           std::numeric_limits<qint64>::max()});
        QTest::newRow("doubles") << QJsonValue(QJsonArray{0.5, -0.0, 48000.0, 1e300, 0.1, 12.5, 1e-7, 123456789012345678.0});
        QTest::newRow("escapes") << QJsonValue(QString::fromUtf8("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f end"));
        QTest::newRow("non-ASCII") << QJsonValue(QString::fromUtf8("미디어 Café \u2205 \U0001F3AC"));
        QTest::newRow("lone surrogates") << QJsonValue(QString(QChar(0xD83C)) + u'x' + QChar(0xDFAC));
        QTest::newRow("nested") << QJsonValue(QJsonObject{{"b", QJsonArray{true, false, QJsonValue()}},
                                                          {"a", QJsonObject{{"z", ""}, {"y", QJsonObject{}}}},
                                                          {QString::fromUtf8("é"), QJsonArray{}}});
        // Plain text is written sixteen characters at a time, what is left
        // with the characters before it, and a text of eight to sixteen in
        // two halves: each kind of character that stops it, at every place
        // of texts of every length up to three blocks.
        const QList<std::pair<const char *, QString>> stops{
            {"quote", QStringLiteral("\"")},
            {"backslash", QStringLiteral("\\")},
            {"control", QString(QChar(0x01))},
            {"unit separator", QString(QChar(0x1F))},
            {"delete", QString(QChar(0x7F))},
            {"first past ASCII", QString(QChar(0x80))},
            {"accented", QString::fromUtf8("é")},
            {"Korean", QString::fromUtf8("미")},
            {"surrogate pair", QString::fromUtf8("\U0001F3AC")},
            {"lone high surrogate", QString(QChar(0xD83C))},
            {"lone low surrogate", QString(QChar(0xDFAC))},
        };
        for (const auto &[kind, stop] : stops) {
            QJsonArray texts;
            for (int length = 1; length <= 48; ++length)
                for (int at = 0; at < length; ++at)
                    texts.append(QString(at, u'a') + stop + QString(length - 1 - at, u'/'));
            QTest::addRow("a %s at every place", kind) << QJsonValue(texts);
        }
        QJsonArray plain;
        for (int n = 0; n < 50; ++n)
            plain.append(QString(n, u'~') + QString(n % 3, u' '));
        QTest::newRow("plain runs of every length") << QJsonValue(plain);
        QTest::newRow("bare scalar") << QJsonValue(true);
        QTest::newRow("bare text") << QJsonValue("x");
    }
    void writerMatchesQt()
    {
        QFETCH(QJsonValue, value);
        auto bytes = sharedJSONEncoder().encodeJson(value);
        QVERIFY(bytes);
        QCOMPARE(*bytes, qtCompact(value));
    }

    void writerStopsAtNonFinite()
    {
        auto bytes = sharedJSONEncoder().encodeJson(QJsonObject{{"a", QJsonArray{1, std::nan("")}}});
        QVERIFY(!bytes);
        QCOMPARE(bytes.error().path, QStringLiteral("a[1]"));
    }

    void fileURLsMatchQUrl()
    {
        QStringList paths{"/Volumes/Media/A 001.mov", "/a/b/", "/", "/x%y#z?w", "/미디어/촬영 1.mov",
                          QString::fromUtf8("/Cafe\u0301"), "//server/share", "relative/path", "/tab\there"};
        QString ascii = "/";
        for (char16_t c = 0x20; c < 0x7F; ++c)
            ascii += QChar(c);
        paths << ascii;
        for (const QString &p : paths) {
            const QString expected = QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
            QCOMPARE(fileURLText(p), expected);
            // Reading goes back to the path (trailing slashes aside).
            const QUrl url(expected, QUrl::StrictMode);
            std::optional<QString> reference;
            if (url.isValid() && url.isLocalFile() && url.toLocalFile().startsWith(u'/')) {
                QString local = url.toLocalFile();
                while (local.size() > 1 && local.endsWith(u'/'))
                    local.chop(1);
                reference = local;
            }
            QCOMPARE(parseFileURLText(expected), reference);
        }
        QCOMPARE(parseFileURLText("file:///a%2Fb"), std::optional<QString>("/a/b"));
        QCOMPARE(parseFileURLText("file:///a%20b/"), std::optional<QString>("/a b"));
        QVERIFY(!parseFileURLText("file:///a%zz"));
        QVERIFY(!parseFileURLText("http://host/a"));
        QVERIFY(!parseFileURLText(""));
    }

    void datesMatchTheReference_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"2024-05-01T09:30:00Z", "2024-05-01T18:30:00+09:00", "2024-05-01T18:30:00+0900",
                              "2024-05-01T01:30:00-08:00", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z",
                              "2024-05-01T09:30:00", "2024-05-01 09:30:00Z", "2024-05-01T09:30:00.5Z",
                              "2024-05-01T09:30:00+24:00", "2024-05-01T09:30:00+09:60", "2024-05-01T09:30:00z",
                              "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "2024-5-01T09:30:00Z",
                              "2024-05-01T09:30:00+09-00", ""})
            QTest::newRow(t) << QString::fromLatin1(t);
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662024-05-01T09:30:00Z");
    }
    void datesMatchTheReference()
    {
        QFETCH(QString, text);
        QCOMPARE(parseDateText(text), referenceDate(text));
    }

    void literalKeys()
    {
        const QJsonObject written = ObjectWriter().put("plain", 1).put("\xeb\xaf\xb8", 2).object();
        QCOMPARE(written, (QJsonObject{{"plain", 1}, {QString::fromUtf8("\xeb\xaf\xb8"), 2}}));
        ObjectReader r(written, "rec");
        QCOMPARE(r.required<qint64>("\xeb\xaf\xb8"), qint64(2));
        QCOMPARE(r.withDefault<qint64>("absent", 7), qint64(7));
        QCOMPARE(r.optional<qint64>("plain"), std::optional<qint64>(1));
        QVERIFY(r.ok());
        // A mistyped member still reports its full path.
        ObjectReader bad(QJsonObject{{"plain", "x"}}, "rec");
        bad.required<qint64>("plain");
        QCOMPARE(bad.error().path, QStringLiteral("rec.plain"));
    }

    void dateAndUuidTexts()
    {
        const QDateTime d(QDate(987, 3, 4), QTime(5, 6, 7, 999), Qt::UTC);
        QCOMPARE(dateText(d), d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z');
        QCOMPARE(dateText(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC)), QStringLiteral("2024-12-31T23:59:59Z"));
        for (int i = 0; i < 20; ++i) {
            const QUuid u = QUuid::createUuid();
            QCOMPARE(uuidText(u), u.toString(QUuid::WithoutBraces).toUpper());
        }
        QCOMPARE(uuidText(QUuid()), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCodingFastPaths)
#include "tst_jsoncodingfastpaths.moc"

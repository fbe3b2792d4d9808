#include "core/TextCatalog.h"

#include <QtTest>

using namespace rc;

namespace {

using Texts = QList<std::pair<QString, QString>>;

// A catalog in the shipped layout: "{", one entry per line, "}".
QByteArray inLines(const QList<QByteArray> &entries, const QByteArray &lineEnd = "\n")
{
    QByteArray bytes = "{" + lineEnd;
    for (qsizetype i = 0; i < entries.size(); ++i)
        bytes += "  " + entries[i] + (i + 1 < entries.size() ? "," : "") + lineEnd;
    return bytes + "}" + lineEnd;
}

// Keys in their UTF-8 order, with neighbours sharing a prefix.
const QList<QByteArray> kOrdered{
    R"("Event": "Event one")",
    R"("Event 2": "Event two")",
    R"("Events": "All events")",
    R"("a\"quoted\" key": "quoted")",
    R"("line\nbreak": "two\nlines")",
    R"("plain": "caf\u00e9 \"bar\"")",
    R"("분석 완료": "Analysis complete")",
    R"("분석 중": "Analysing")",
};

const Texts kOrderedTexts{
    {QStringLiteral("Event"), QStringLiteral("Event one")},
    {QStringLiteral("Event 2"), QStringLiteral("Event two")},
    {QStringLiteral("Events"), QStringLiteral("All events")},
    {QStringLiteral("a\"quoted\" key"), QStringLiteral("quoted")},
    {QStringLiteral("line\nbreak"), QStringLiteral("two\nlines")},
    {QStringLiteral("plain"), QStringLiteral("café \"bar\"")},
    {QStringLiteral("분석 완료"), QStringLiteral("Analysis complete")},
    {QStringLiteral("분석 중"), QStringLiteral("Analysing")},
};

} // namespace

class TestTextCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Whatever the layout, every key reads as the whole file gives it, and a
    // key that is not there (between two that are, before the first, after
    // the last, a prefix of one) reads as missing.
    void eachKeyReadsAsTheFileGivesIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Texts>("present");
        QTest::addColumn<QStringList>("missing");
        const QStringList absent{QStringLiteral("Event 1"), QStringLiteral("Even"), QStringLiteral("A"),
                                 QStringLiteral("힣"), QStringLiteral("plain "), QString()};
        QTest::newRow("one entry per line in key order") << inLines(kOrdered) << kOrderedTexts << absent;
        QTest::newRow("windows line ends") << inLines(kOrdered, "\r\n") << kOrderedTexts << absent;
        QList<QByteArray> reversed(kOrdered.rbegin(), kOrdered.rend());
        QTest::newRow("out of order") << inLines(reversed) << kOrderedTexts << absent;
        QList<QByteArray> shuffled{kOrdered[5], kOrdered[0], kOrdered[7], kOrdered[2],
                                   kOrdered[6], kOrdered[1], kOrdered[4], kOrdered[3]};
        QTest::newRow("shuffled") << inLines(shuffled) << kOrderedTexts << absent;
        QList<QByteArray> paired{kOrdered[0] + ", " + kOrdered[1]};
        paired.append(kOrdered.mid(2));
        QTest::newRow("two entries on one line") << inLines(paired) << kOrderedTexts << absent;
        QTest::newRow("all on one line") << "{" + kOrdered.join(",") + "}" << kOrderedTexts << absent;
        QTest::newRow("the last entry of a key listed twice")
            << inLines({R"("a": "first")", R"("b": "old")", R"("b": "new")", R"("c": "third")"})
            << Texts{{QStringLiteral("a"), QStringLiteral("first")},
                     {QStringLiteral("b"), QStringLiteral("new")},
                     {QStringLiteral("c"), QStringLiteral("third")}}
            << QStringList{QStringLiteral("bb")};
        QTest::newRow("a value that is no text is left out")
            << inLines({R"("a": "first")", R"("b": 2)", R"("c": "third")"})
            << Texts{{QStringLiteral("a"), QStringLiteral("first")}, {QStringLiteral("c"), QStringLiteral("third")}}
            << QStringList{QStringLiteral("b")};
        QTest::newRow("one entry") << inLines({R"("a": "first")"}) << Texts{{QStringLiteral("a"), QStringLiteral("first")}}
                                   << QStringList{QStringLiteral("b"), QStringLiteral("")};
        QTest::newRow("no entry") << QByteArray("{\n}\n") << Texts{} << QStringList{QStringLiteral("a")};
        QTest::newRow("empty file") << QByteArray() << Texts{} << QStringList{QStringLiteral("a")};
        QTest::newRow("not an object") << QByteArray("[\n  \"a\"\n]\n") << Texts{} << QStringList{QStringLiteral("a")};
        QTest::newRow("a text that does not end")
            << QByteArray("{\n  \"a\": \"first\",\n  \"b\": \"sec\n}\n") << Texts{}
            << QStringList{QStringLiteral("b")};
    }

    void eachKeyReadsAsTheFileGivesIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Texts, present);
        QFETCH(QStringList, missing);
        const TextCatalog catalog(bytes);
        for (const auto &[key, text] : present) {
            const std::optional<QString> found = catalog.text(key);
            QVERIFY2(found, qPrintable(key));
            QCOMPARE(*found, text);
        }
        for (const QString &key : missing)
            QVERIFY2(!catalog.text(key), qPrintable(key));
    }

    // Many keys, every one between two others: each step of the halving
    // meets lines it must pass over in both directions.
    void aLongCatalogFindsEveryKey()
    {
        QList<QByteArray> entries;
        for (int i = 0; i < 500; ++i)
            entries.append(QStringLiteral("\"key %1\": \"text %2\"").arg(i * 2, 4, 10, QLatin1Char('0')).arg(i).toUtf8());
        const TextCatalog catalog(inLines(entries));
        for (int i = 0; i < 500; ++i) {
            QCOMPARE(catalog.text(QStringLiteral("key %1").arg(i * 2, 4, 10, QLatin1Char('0'))).value_or(QString()),
                     QStringLiteral("text %1").arg(i));
            QVERIFY(!catalog.text(QStringLiteral("key %1").arg(i * 2 + 1, 4, 10, QLatin1Char('0'))));
        }
    }

    // A line is read alone: in a catalog broken on its last line (which the
    // whole file's decoding reads as empty) the lines the halving meets
    // still give their texts, and none gives a wrong one.
    void aLineIsReadAloneInACatalogBrokenElsewhere()
    {
        const TextCatalog catalog(inLines({R"("a": "first")", R"("b": "second")", R"("c": "third")",
                                           R"("d": "fourth")", R"("e": )"}));
        QCOMPARE(catalog.text(QStringLiteral("a")).value_or(QString()), QStringLiteral("first"));
        QCOMPARE(catalog.text(QStringLiteral("b")).value_or(QString()), QStringLiteral("second"));
        QCOMPARE(catalog.text(QStringLiteral("c")).value_or(QString()), QStringLiteral("third"));
        const std::optional<QString> d = catalog.text(QStringLiteral("d"));
        QVERIFY(!d || *d == QStringLiteral("fourth"));
        QVERIFY(!catalog.text(QStringLiteral("e")));
        QVERIFY(!catalog.text(QStringLiteral("bb")));
    }
};

QTEST_GUILESS_MAIN(TestTextCatalog)
#include "tst_textcatalog.moc"

// Keys for ASCII names made without the collator, held to the collator's
// own order in several locales.
#include "core/FinderOrder.h"
#include "support/DrawnNames.h"

#include <QCollator>
#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <vector>

using namespace rc;

namespace {

QCollator finderCollator(const QString &localeName)
{
    QCollator collator{QLocale(localeName)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int sign(int c)
{
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The neighbours where an order of names goes wrong.
QStringList neighbours()
{
    QStringList names{
        "", " ", "  ", "2", "10", "02", "0", "00", "000", "file 2", "file 10", "File 2", "file 02", "file 002",
        "file2", "file 1", "file 1a", "file 1 a", "file 1.mov", "file 1-2", "file 12", "Event", "Event 2", "Event 10",
        "event 2", "EVENT 2", "Event2", "Event-2", "Event_2", "Event.2", "Event (2)", "Event 2 ", "a", "A", "a b",
        "a-b", "a_b", "ab", "aB", "a.b", "a  b", "a,b", "a~b", "a'b", "a\"b", "a!b", "a#b", "a$b", "a+b", "a=b",
        "a@b", "a[b", "a{b", "a|b", "a\\b", "a/b", "a:b", "a;b", "a<b", "a`b", "a^b", "Clip 007.mov",
        "Clip 7.mov", "Clip 7.MOV", "Clip 70.mov", "Clip 7a.mov", "x", "x0", "x00", "x0a", "x00b", "x1", "x01",
        "1.5", "1,5", "1.10", "1.9", "v1.2.10", "v1.2.9", "v1.2", "ch", "ca", "cz", "c", "h", "aa", "az", "zs",
        "z", "dz", "dzs", "d", "ll", "l", "ly", "ny", "n", "v", "w", "va", "wa", "vb", "wb", "ij", "y", "th",
        "o", "oe", "ae", "ss", "s", "1 2", "1-2", "12", "1_2", QString(100, u'1'), QString(99, u'1') + u'2',
        QString(120, u'9'), QString(121, u'9'), "9" + QString(60, u'0') + "1",
    };
    // Outside the keys: the collator alone orders these.
    names << QString::fromUtf8("\u00e9") << QString::fromUtf8("e\u0301") << QString::fromUtf8("\u00dcber")
          << QString::fromUtf8("Uber") << QString::fromUtf8("\u65e5\u672c") << QString::fromUtf8("\ud55c\uae00")
          << QStringLiteral("\tTab") << QStringLiteral("a\x01") << QString::fromUtf8("\u0663");
    return names;
}

std::optional<std::string> keyOf(const FinderAsciiKeys &keys, const QString &name)
{
    std::string out = "kept";
    if (!keys.append(name, out)) {
        // A name without a key leaves what was there.
        if (out != "kept")
            return std::string("\xff damaged");
        return std::nullopt;
    }
    return out.substr(4);
}

} // namespace

class FinderAsciiKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void keysOrderAsTheCollator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("matches");
        QTest::newRow("English") << "en_US" << true;
        QTest::newRow("German") << "de_DE" << true;
        QTest::newRow("French") << "fr_FR" << true;
        QTest::newRow("Korean") << "ko_KR" << true;
        QTest::newRow("Japanese") << "ja_JP" << true;
        // Locales that join letters: no keys, every name to the collator.
        QTest::newRow("Danish joins aa") << "da_DK" << false;
        QTest::newRow("Hungarian joins dz, cs, ly") << "hu_HU" << false;
        QTest::newRow("Czech joins ch") << "cs_CZ" << false;
        QTest::newRow("Swedish") << "sv_SE" << true;
    }

    // Every pair of the neighbours, and drawn names checked neighbour by
    // neighbour once sorted by key: where both have keys, the keys compare
    // as the collator compares the names, equal exactly where it holds
    // them equal.
    void keysOrderAsTheCollator()
    {
        QFETCH(QString, locale);
        QFETCH(bool, matches);
        const QCollator collator = finderCollator(locale);
        const FinderAsciiKeys keys(collator);
        QCOMPARE(keys.matchesCollator(), matches);

        const QStringList names = neighbours();
        std::vector<std::optional<std::string>> made;
        for (const QString &name : names) {
            made.push_back(keyOf(keys, name));
            QVERIFY2(!made.back() || made.back()->rfind("\xff", 0) != 0, qPrintable(name));
        }
        int keyed = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!made[size_t(i)])
                continue;
            ++keyed;
            for (qsizetype j = 0; j < names.size(); ++j) {
                if (!made[size_t(j)])
                    continue;
                const int byKey = FinderAsciiKeys::compare(*made[size_t(i)], *made[size_t(j)]);
                const int byCollator = sign(collator.compare(names.at(i), names.at(j)));
                if (byKey != byCollator)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": key %3, collator %4")
                                         .arg(names.at(i), names.at(j))
                                         .arg(byKey)
                                         .arg(byCollator)));
            }
        }
        if (!matches) {
            QCOMPARE(keyed, 0);
            return;
        }
        QVERIFY(keyed > 100);

        // Drawn from the characters where places differ most.
        const QStringList drawn = test::drawnNames(65, 20000, QStringLiteral("aAbBcChHzZ0019 -_.,()'vwdsy"));
        std::vector<std::string> drawnKeys;
        for (const QString &name : drawn) {
            std::optional<std::string> key = keyOf(keys, name);
            QVERIFY(key);
            drawnKeys.push_back(*key);
        }
        std::vector<qsizetype> order(drawnKeys.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = qsizetype(i);
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return drawnKeys[size_t(a)] < drawnKeys[size_t(b)]; });
        for (size_t i = 1; i < order.size(); ++i) {
            const QString &a = drawn.at(order[i - 1]);
            const QString &b = drawn.at(order[i]);
            const int byKey = FinderAsciiKeys::compare(drawnKeys[size_t(order[i - 1])], drawnKeys[size_t(order[i])]);
            if (byKey != sign(collator.compare(a, b)))
                QFAIL(qPrintable(QStringLiteral("\"%1\" before \"%2\"").arg(a, b)));
        }
    }

    // What the keys leave to the collator.
    void namesWithoutKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("composed accent") << QString::fromUtf8("caf\u00e9");
        QTest::newRow("decomposed accent") << QString::fromUtf8("cafe\u0301");
        QTest::newRow("Hangul") << QString::fromUtf8("\ud55c\uae00 2");
        QTest::newRow("a control character the collator ignores") << QStringLiteral("a\x01");
        QTest::newRow("a tab") << QStringLiteral("a\tb");
        QTest::newRow("DEL") << QStringLiteral("a\x7f");
        QTest::newRow("a run of digits too long") << QStringLiteral("Clip ") + QString(121, u'1');
        QTest::newRow("an Arabic-Indic digit") << QString::fromUtf8("Clip \u0663");
    }

    void namesWithoutKeys()
    {
        QFETCH(QString, name);
        const FinderAsciiKeys keys(finderCollator(QStringLiteral("en_US")));
        QVERIFY(keys.matchesCollator());
        QCOMPARE(keyOf(keys, name), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(FinderAsciiKeysTest)
#include "tst_finderasciikeys.moc"

// The Finder name order of the page's long lists: the same order as the
// collation, whether the names are keyed by the ASCII table or not.
#include "core/FinderOrder.h"
#include "pages/mediafolders/Page2NameOrder.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace rc;

namespace {

QStringList byCollation(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return finderLess(a, b); });
    return names;
}

QStringList byNameOrder(const QStringList &names, const QList<int> &groups = {})
{
    const QList<QStringView> views(names.cbegin(), names.cend());
    QStringList ordered;
    for (const qsizetype index : finderNameOrder(views, groups))
        ordered.append(names.at(index));
    return ordered;
}

} // namespace

class TestPage2NameOrder : public QObject
{
    Q_OBJECT

private slots:
    void neighboursOrderAsTheCollationDoes_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("numbers by value") << QStringList{"Clip 10.mov", "Clip 9.mov", "Clip 2.mov", "Clip 100.mov"};
        QTest::newRow("leading zeros") << QStringList{"Clip 010.mov", "Clip 9.mov", "Clip 01.mov", "Clip 1.mov",
                                                      "Clip 0.mov", "Clip 00.mov"};
        QTest::newRow("case") << QStringList{"b.mov", "B.mov", "a.mov", "A.MOV", "Ab.mov", "aa.mov"};
        QTest::newRow("prefixes") << QStringList{"Event 2", "Event", "Event 10", "Event2", "Event-2", "Event_2"};
        QTest::newRow("punctuation") << QStringList{"a~b", "a.b", "a b", "a-b", "a_b", "a(b", "a&b", "ab"};
        QTest::newRow("a long number") << QStringList{"x 123456789012345678901234567890", "x 99", "x 1e5"};
        QTest::newRow("an accent: the collation's keys")
            << QStringList{"école.mov", "ecole.mov", "Ecole 2.mov", "Ecole 10.mov", "zèbre.mov"};
        QTest::newRow("non-Latin beside ASCII") << QStringList{"촬영 2.mov", "촬영 10.mov", "Clip 2.mov", "clip 1.mov"};
        QTest::newRow("control character") << QStringList{QStringLiteral("a\tb"), "ab", "a b"};
        QTest::newRow("empty") << QStringList{"", "a", ""};
    }
    void neighboursOrderAsTheCollationDoes()
    {
        QFETCH(QStringList, names);
        QCOMPARE(byNameOrder(names), byCollation(names));
    }

    void randomASCIINamesOrderAsTheCollationDoes()
    {
        QRandomGenerator random(20261217);
        const QString alphabet = QStringLiteral("aAbBzZ09 _-.()1000");
        QStringList names;
        for (int i = 0; i < 3000; ++i) {
            QString name;
            const int length = random.bounded(1, 9);
            for (int c = 0; c < length; ++c)
                name.append(alphabet.at(random.bounded(alphabet.size())));
            names.append(name);
        }
        QCOMPARE(byNameOrder(names), byCollation(names));
    }

    void groupsComeFirstAndEqualNamesKeepTheirOrder()
    {
        const QStringList names{"b 10", "a", "b 2", "A", "b 02"};
        QCOMPARE(byNameOrder(names, {1, 2, 1, 2, 1}), (QStringList{"b 2", "b 02", "b 10", "a", "A"}));
    }
};

QTEST_GUILESS_MAIN(TestPage2NameOrder)
#include "tst_page2nameorder.moc"

#include "mediafolders/SizeTextMemo.h"

#include "model/FileSizeFormat.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace rc;

namespace {

// Counts on both sides of every place where a text changes: a unit's first
// count, the rounding steps of its first and last numbers, the step to the
// next unit.
std::vector<qint64> stepCounts()
{
    std::vector<qint64> counts;
    for (qint64 c : {1, 2, 9, 10, 99, 100, 998, 999})
        counts.push_back(c);
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    qint64 unit = 1000;
    for (int decimals : {0, 1, 2, 2, 2, 2}) {
        const qint64 step = decimals == 0 ? unit : unit / (decimals == 1 ? 10 : 100);
        for (qint64 times : {1, 2, 10, 100, 999, 1000}) {
            if (unit > (kMost - unit) / times)
                continue; // past the largest count
            const qint64 at = unit * times;
            for (qint64 near : {at, at + step / 2, at - step / 2})
                for (qint64 d : {-2, -1, 0, 1, 2})
                    if (near + d >= 1)
                        counts.push_back(near + d);
        }
        if (unit > kMost / 1000)
            break;
        unit *= 1000;
    }
    counts.push_back(kMost);
    return counts;
}

// Camera-like sizes, many to each text, from a fixed seed.
std::vector<qint64> cameraCounts(int n)
{
    QRandomGenerator random(56);
    std::vector<qint64> counts;
    for (int i = 0; i < n; ++i) {
        const qint64 typical = QList<qint64>{4096, 12'000, 2'000, 7'000'000, 25'000'000, 900'000'000, 40'000'000'000}
                                   .at(random.bounded(7));
        counts.push_back(typical + qint64(random.bounded(double(typical) / 3)));
    }
    return counts;
}

// Counts over many units, spread by their order of magnitude.
std::vector<qint64> spreadCounts(int n)
{
    QRandomGenerator random(1156);
    std::vector<qint64> counts;
    for (int i = 0; i < n; ++i)
        counts.push_back(std::max<qint64>(1, qint64(std::pow(10.0, random.bounded(18.9)))));
    return counts;
}

// Every count of a stretch of the gigabytes, one after the other: more
// texts than the memo keeps.
std::vector<qint64> manyTexts()
{
    std::vector<qint64> counts;
    for (qint64 c = 1'000'000'000; c < 1'000'000'000 + 20'000 * 10'000'000LL; c += 10'000'000 - 1)
        counts.push_back(c);
    return counts;
}

} // namespace

class TestSizeTextMemo : public QObject
{
    Q_OBJECT

private slots:
    void givesTheFormattersTextForEveryCount_data();
    void givesTheFormattersTextForEveryCount();
};

void TestSizeTextMemo::givesTheFormattersTextForEveryCount_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("order");
    QTest::addColumn<std::vector<qint64>>("counts");

    const std::vector<qint64> steps = stepCounts();
    const std::vector<qint64> camera = cameraCounts(50'000);
    const std::vector<qint64> spread = spreadCounts(50'000);
    // Arabic-Indic digits take the locale's own number formatting; German
    // writes a decimal comma.
    for (const char *locale : {"en_US", "de_DE", "ar_EG"}) {
        for (const char *order : {"rising", "falling", "shuffled", "twice"}) {
            QTest::addRow("%s, step counts, %s", locale, order) << QString::fromLatin1(locale) << QString::fromLatin1(order) << steps;
            QTest::addRow("%s, camera sizes, %s", locale, order) << QString::fromLatin1(locale) << QString::fromLatin1(order) << camera;
        }
        QTest::addRow("%s, every magnitude, shuffled", locale) << QString::fromLatin1(locale) << QStringLiteral("shuffled") << spread;
    }
    QTest::addRow("more texts than the memo keeps, rising") << QStringLiteral("en_US") << QStringLiteral("rising") << manyTexts();
    QTest::addRow("more texts than the memo keeps, shuffled") << QStringLiteral("en_US") << QStringLiteral("shuffled") << manyTexts();
}

void TestSizeTextMemo::givesTheFormattersTextForEveryCount()
{
    QFETCH(QString, localeName);
    QFETCH(QString, order);
    QFETCH(std::vector<qint64>, counts);
    const QLocale locale(localeName);
    if (order == QLatin1String("rising") || order == QLatin1String("twice"))
        std::sort(counts.begin(), counts.end());
    else if (order == QLatin1String("falling"))
        std::sort(counts.begin(), counts.end(), std::greater<>());
    else
        std::shuffle(counts.begin(), counts.end(), QRandomGenerator(5));
    if (order == QLatin1String("twice")) {
        // Every count again, now between runs the first pass joined.
        const std::vector<qint64> again = counts;
        counts.insert(counts.end(), again.rbegin(), again.rend());
    }
    SizeTextMemo memo(locale);
    for (const qint64 count : counts) {
        const QString expected = formatFileSize(count, locale);
        const QString given = memo.text(count);
        if (given != expected)
            QFAIL(qPrintable(QStringLiteral("%1 bytes: %2, not %3").arg(count).arg(given, expected)));
    }
}

QTEST_GUILESS_MAIN(TestSizeTextMemo)
#include "tst_sizetextmemo.moc"

#include "model/FileSizeFormat.h"

#include <QtTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::NoSizeText)

class TestFileSize : public QObject
{
    Q_OBJECT

private slots:
    void englishTable_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero is the formatter's own word") << qint64(0) << "Zero KB";
        QTest::newRow("one byte is singular") << qint64(1) << "1 byte";
        QTest::newRow("two bytes") << qint64(2) << "2 bytes";
        QTest::newRow("largest byte count") << qint64(999) << "999 bytes";
        QTest::newRow("decimal kilobyte") << qint64(1000) << "1 KB";
        QTest::newRow("KB has no decimals, rounds down") << qint64(1499) << "1 KB";
        QTest::newRow("KB rounds half up") << qint64(1500) << "2 KB";
        QTest::newRow("not binary units") << qint64(1024) << "1 KB";
        QTest::newRow("top of KB") << qint64(999499) << "999 KB";
        QTest::newRow("rounding into MB, not 1000 KB") << qint64(999500) << "1 MB";
        QTest::newRow("MB with one decimal") << qint64(1234567) << "1.2 MB";
        QTest::newRow("MB trailing zero dropped") << qint64(2000000) << "2 MB";
        QTest::newRow("MB rounds to one decimal") << qint64(1250000) << "1.3 MB";
        QTest::newRow("rounding into GB") << qint64(999999999) << "1 GB";
        QTest::newRow("GB with two decimals") << qint64(1234567890) << "1.23 GB";
        QTest::newRow("GB one trailing zero dropped") << qint64(1100000000) << "1.1 GB";
        QTest::newRow("TB") << qint64(2500000000000) << "2.5 TB";
        QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << "9.22 EB";
    }
    void englishTable()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void localeDigitsAndSeparators_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("German decimal comma") << "de_DE" << qint64(1234567) << "1,2 MB";
        QTest::newRow("German zero fraction dropped") << "de_DE" << qint64(3000000000) << "3 GB";
        QTest::newRow("French two decimals") << "fr_FR" << qint64(1234567890) << "1,23 GB";
        QTest::newRow("Korean plain bytes") << "ko_KR" << qint64(532) << "532 bytes";
    }
    void localeDigitsAndSeparators()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes, QLocale(locale)), text);
    }

    void adjustments_data()
    {
        QTest::addColumn<QString>("formatterText");
        QTest::addColumn<QString>("text");
        QTest::newRow("Korean unit word becomes Byte, then a blank") << "532바이트" << "532 Byte";
        QTest::newRow("Korean unit word after a blank") << "532 바이트" << "532 Byte";
        QTest::newRow("digit directly before a Latin unit") << "12KB" << "12 KB";
        QTest::newRow("only the first place gets a blank") << "1KB2MB" << "1 KB2MB";
        QTest::newRow("already apart") << "12 KB" << "12 KB";
        QTest::newRow("no digit before a letter") << "KB12" << "KB12";
        QTest::newRow("non-Latin letter after a digit") << "12Ж" << "12Ж";
        QTest::newRow("empty") << "" << "";
    }
    void adjustments()
    {
        QFETCH(QString, formatterText);
        QFETCH(QString, text);
        QCOMPARE(adjustedByteCountText(formatterText), text);
    }

    // Each record's own text for the counts without a size, with the counts
    // on either side of where its rule turns.
    void eachRecordKeepsItsTextForNoSize_data()
    {
        QTest::addColumn<NoSizeText>("rule");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        const struct {
            NoSizeText rule;
            const char *name;
            const char *belowZero;
            const char *zero;
        } rules[] = {
            {NoSizeText::emptyBelowOne, "empty below one", "", ""},
            {NoSizeText::unknownBelowOne, "unknown below one", "?", "?"},
            {NoSizeText::unknownBelowZero, "unknown below zero", "?", "Zero KB"},
            {NoSizeText::dashBelowOne, "dash below one", "-", "-"},
            {NoSizeText::zeroKBAtZero, "0 KB at zero", "-5 bytes", "0 KB"},
        };
        for (const auto &rule : rules) {
            QTest::addRow("%s: -5", rule.name) << rule.rule << qint64(-5) << QString::fromUtf8(rule.belowZero);
            QTest::addRow("%s: 0", rule.name) << rule.rule << qint64(0) << QString::fromUtf8(rule.zero);
            QTest::addRow("%s: 1", rule.name) << rule.rule << qint64(1) << "1 byte";
            QTest::addRow("%s: 999", rule.name) << rule.rule << qint64(999) << "999 bytes";
            QTest::addRow("%s: 1.2 MB", rule.name) << rule.rule << qint64(1'234'567) << "1.2 MB";
            QTest::addRow("%s: 2.5 GB", rule.name) << rule.rule << qint64(2'500'000'000) << "2.5 GB";
        }
    }
    void eachRecordKeepsItsTextForNoSize()
    {
        QFETCH(NoSizeText, rule);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes, rule, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void theThreadsLocaleIsTheDefaultOne()
    {
        QCOMPARE(threadLocale().name(), QLocale().name());
        QCOMPARE(&threadLocale(), &threadLocale());
    }
};

QTEST_GUILESS_MAIN(TestFileSize)
#include "tst_filesize.moc"

// Counts, sizes and dates of one window follow one convention, the user's
// locale, through the one formatter of each: the catalog texts' numbers are
// grouped as the locale groups them, a list's sizes are written from their
// bytes (not the text a record kept from another locale), and dates are the
// locale's short ones.

#include "core/Localizable.h"
#include "model/DateTimeFormat.h"
#include "model/FileSizeFormat.h"
#include "model/UiText.h"

#include <QtTest>

using namespace rc;

class TestLocaleFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void countsSizesAndDatesFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("items");     // 10000 items
        QTest::addColumn<QString>("oneItem");   // 1 item
        QTest::addColumn<QString>("listSize");  // 91,800,000 bytes kept as "91.8 MB"
        QTest::addColumn<QString>("panelSize"); // 10,340,000,000 bytes
        QTest::newRow("en_US") << "en_US" << "10,000 items" << "1 item" << "91.8 MB" << "10.34 GB";
        QTest::newRow("de_DE") << "de_DE" << "10.000 items" << "1 item" << "91,8 MB" << "10,34 GB";
        QTest::newRow("fr_FR") << "fr_FR" << "10\u202F000 items" << "1 item" << "91,8 MB" << "10,34 GB";
    }
    void countsSizesAndDatesFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, items);
        QFETCH(QString, oneItem);
        QFETCH(QString, listSize);
        QFETCH(QString, panelSize);
        QLocale::setDefault(QLocale(locale));
        const QLocale shown;

        QCOMPARE(UiText::fromKey(QStringLiteral("item_count %lld"), {10000}).text(), items);
        QCOMPARE(UiText::format(QStringLiteral("item_count %lld"), {QStringLiteral("10000")}), items);
        QCOMPARE(UiText::fromKey(QStringLiteral("item_count %lld"), {1}).text(), oneItem);

        QCOMPARE(shownFileSize(91'800'000, QStringLiteral("91.8 MB")), listSize);
        QCOMPARE(formatFileSize(10'340'000'000), panelSize);

        const QDateTime when(QDate(2026, 12, 19), QTime(16, 58), Qt::LocalTime);
        QCOMPARE(formatDateShort(when), shown.toString(when.date(), QLocale::ShortFormat));
        QVERIFY2(formatDateTimeShort(when).startsWith(shown.toString(when.date(), QLocale::ShortFormat)),
                 qPrintable(formatDateTimeShort(when)));
    }

    // What is not a count is left as it is: a text argument, a number given
    // already written, and a record's text where the bytes are unknown.
    void whatIsNotACountStaysAsItIs_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QTest::newRow("a text argument that looks like a number")
            << UiText::format(QStringLiteral("%@"), {QStringLiteral("10000")}) << "10000";
        QTest::newRow("a size given as text")
            << UiText::format(QStringLiteral("delete_unused_summary %lld %@"),
                              {QStringLiteral("2"), QStringLiteral("1.5 MB")})
            << "2 files, 1.5 MB";
        QTest::newRow("a count given already written")
            << UiText::format(QStringLiteral("item_count %lld"), {QStringLiteral("10.000")}) << "10.000 items";
        QTest::newRow("a size still unknown") << shownFileSize(-1, QStringLiteral("?")) << "?";
        QTest::newRow("a folder's dash") << shownFileSize(-1, QStringLiteral("-")) << "-";
        QTest::newRow("an empty file") << shownFileSize(0, QString()) << "Zero KB";
        QTest::newRow("an empty file the record wrote") << shownFileSize(0, QStringLiteral("0 KB")) << "0 KB";
        QLocale::setDefault(QLocale::c());
    }
    void whatIsNotACountStaysAsItIs()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }
};

QTEST_GUILESS_MAIN(TestLocaleFormats)
#include "tst_localeformats.moc"

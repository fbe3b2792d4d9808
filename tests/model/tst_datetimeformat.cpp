// The panels' dates: the locale's short date and time of day, never its
// seconds, whatever the locale's own short time holds (the C locale's has
// them: "15 Jun 2024 09:00:00").

#include "model/DateTimeFormat.h"

#include <QtTest>

using namespace rc;

class TestDateTimeFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void noSecondsInAnyLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time"); // what the time of day reads as
        QTest::newRow("C, whose short time has seconds") << u"C"_qs << u"09:05"_qs;
        QTest::newRow("English (US), a 12-hour clock") << u"en_US"_qs << u"9:05"_qs;
        QTest::newRow("English (UK)") << u"en_GB"_qs << u"09:05"_qs;
        QTest::newRow("German") << u"de_DE"_qs << u"09:05"_qs;
        QTest::newRow("Korean") << u"ko_KR"_qs << u"9:05"_qs;
        QTest::newRow("Finnish, dots between the fields") << u"fi_FI"_qs << u"9.05"_qs;
    }
    void noSecondsInAnyLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, time);
        const QLocale chosen(locale);
        const QDateTime date(QDate(2024, 6, 15), QTime(9, 5, 42), Qt::UTC);
        const QString text = formatDateTimeShort(date, chosen);
        QVERIFY2(text.contains(time), qPrintable(text));
        QVERIFY2(!text.contains(u"42"_qs), qPrintable(text));
        QVERIFY2(text.startsWith(chosen.toString(date.toLocalTime().date(), QLocale::ShortFormat)), qPrintable(text));
        QVERIFY(!shortTimeFormatWithoutSeconds(chosen).contains(u's'));
    }
};

QTEST_GUILESS_MAIN(TestDateTimeFormat)
#include "tst_datetimeformat.moc"

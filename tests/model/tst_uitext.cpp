// The screens' one formatter: specifiers filled in order, each once, and the
// catalog's singular form for a count of one.
#include "core/Localizable.h"
#include "model/UiText.h"

#include <QtTest>

using namespace rc;

class TestUiText : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setLocalizationLanguage(std::nullopt); }

    void format_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        const auto en = QLocale::English;
        const auto ko = QLocale::Korean;
        QTest::newRow("none") << en << "item_count %lld" << QStringList{"0"} << "0 items";
        QTest::newRow("one takes the singular") << en << "item_count %lld" << QStringList{"1"} << "1 item";
        QTest::newRow("two") << en << "item_count %lld" << QStringList{"2"} << "2 items";
        QTest::newRow("eleven is plural") << en << "item_count %lld" << QStringList{"11"} << "11 items";
        QTest::newRow("Korean has one form") << ko << "item_count %lld" << QStringList{"1"} << "1개";
        QTest::newRow("one original") << en << "externalize_change_count %lld" << QStringList{"1"}
                                      << "1 original to move out";
        QTest::newRow("one link") << en << "fixbroken_change_count %lld" << QStringList{"1"} << "1 link to repair";
        QTest::newRow("two texts in order") << en << "%@ - %@" << QStringList{"Libraries", "1"} << "Libraries - 1";
        // An argument that holds a specifier is shown as it is.
        QTest::newRow("an argument's own specifier stays") << en << "%@ - %@" << QStringList{"50%@ off", "2"}
                                                           << "50%@ off - 2";
        // The specifiers' neighbours: a short count, a percent sign that
        // starts none, and the start of a long count that is not one.
        QTest::newRow("a short count") << en << "%d of %d" << QStringList{"12", "3"} << "12 of 3";
        QTest::newRow("a percent sign of its own stays") << en << "100% of %@" << QStringList{"Day 1"}
                                                         << "100% of Day 1";
        QTest::newRow("a doubled percent sign before a count") << en << "%%d" << QStringList{"5"} << "%5";
        QTest::newRow("half a long count is a text's") << en << "%l %@" << QStringList{"x"} << "%l x";
        QTest::newRow("a specifier at the very end") << en << "total %lld" << QStringList{"7"} << "total 7";
        QTest::newRow("fewer arguments leave the rest") << en << "%@ - %@" << QStringList{"A"} << "A - %@";
        QTest::newRow("more arguments than specifiers") << en << "item_count %lld" << QStringList{"3", "4"}
                                                        << "3 items";
        QTest::newRow("a number and a text") << en << "delete_unused_summary %lld %@" << QStringList{"2", "4 MB"}
                                             << "2 files, 4 MB";
        QTest::newRow("one file and its size") << en << "delete_unused_summary %lld %@" << QStringList{"1", "32 KB"}
                                               << "1 file, 32 KB";
        QTest::newRow("a one that does not lead") << en << "delete_unused_summary %lld %@"
                                                  << QStringList{"11", "1"} << "11 files, 1";
        // Two counts: a text that reads right whichever of them is one.
        const QString recovered = "Operations cut off when Reelcask last ended were brought to an end. ";
        QTest::newRow("two counts, the first one") << en << "file_operation_recovered %lld %lld" << QStringList{"1", "2"}
                                                   << recovered + "Files finished at their new place: 1. Files left at their old place: 2.";
        QTest::newRow("two counts, the second one") << en << "file_operation_recovered %lld %lld" << QStringList{"2", "1"}
                                                    << recovered + "Files finished at their new place: 2. Files left at their old place: 1.";
    }
    void format()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, key);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        setLocalizationLanguage(language);
        QCOMPARE(UiText::format(key, arguments), expected);
    }

    void aKeyedTextTakesTheSameForms()
    {
        setLocalizationLanguage(QLocale::English);
        QCOMPARE(UiText::fromKey(QStringLiteral("item_count %lld"), {1}).text(), QStringLiteral("1 item"));
        QCOMPARE(UiText::fromKey(QStringLiteral("item_count %lld"), {-1}).text(), QStringLiteral("-1 items"));
        QCOMPARE(UiText::plain(QStringLiteral("%lld")).text(), QStringLiteral("%lld"));
    }
};

QTEST_GUILESS_MAIN(TestUiText)
#include "tst_uitext.moc"

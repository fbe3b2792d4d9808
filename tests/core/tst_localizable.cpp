#include "core/Localizable.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace rc;

class TestLocalizable : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setLocalizationLanguage(std::nullopt); }

    void theLanguagePicksTheCatalog_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Korean") << QLocale::Korean << QStringLiteral("분석 완료");
        QTest::newRow("English") << QLocale::English << QStringLiteral("Analysis complete");
        QTest::newRow("a language without a catalog reads English") << QLocale::French
                                                                    << QStringLiteral("Analysis complete");
    }

    void theLanguagePicksTheCatalog()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, expected);
        QCOMPARE(localized("analysis_complete", language), expected);
        setLocalizationLanguage(language);
        QCOMPARE(localized("analysis_complete"), expected);
    }

    void theUserLocaleDecidesWhenNothingIsPinned()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
        const QString korean = localized("analysis_complete");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = localized("analysis_complete");
        QLocale::setDefault(saved);
        QCOMPARE(korean, QStringLiteral("분석 완료"));
        QCOMPARE(german, QStringLiteral("Analysis complete"));
    }

    void anUnknownKeyReadsAsItself()
    {
        QCOMPARE(localized("no_such_key_anywhere", QLocale::Korean), QStringLiteral("no_such_key_anywhere"));
        QCOMPARE(localized("no_such_key_anywhere", QLocale::English), QStringLiteral("no_such_key_anywhere"));
    }

    // A catalog that does not parse reads as empty and every screen shows keys.
    void bothCatalogsAreFlatObjectsOfTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("en") << QStringLiteral(":/i18n/Localizable.en.json");
        QTest::newRow("ko") << QStringLiteral(":/i18n/Localizable.ko.json");
    }

    void bothCatalogsAreFlatObjectsOfTexts()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isObject());
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
    }
};

QTEST_GUILESS_MAIN(TestLocalizable)
#include "tst_localizable.moc"

#include "core/JsonCoding.h"
#include "model/FolderLoadState.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;

namespace {

template<typename E>
void checkEveryCaseRoundTrips()
{
    QSet<QString> texts;
    for (const auto &[value, text] : EnumTexts<E>::values) {
        const QString raw = enumText(value);
        QCOMPARE(raw, QString::fromLatin1(text));
        QCOMPARE(enumFromText<E>(raw), std::optional<E>(value));
        QCOMPARE(encodeValue(value), QJsonValue(raw));
        auto back = decodeValue<E>(QJsonValue(raw));
        QVERIFY(back);
        QCOMPARE(*back, value);
        texts.insert(raw);
    }
    QCOMPARE(texts.size(), qsizetype(EnumTexts<E>::values.size()));
}

} // namespace

class TestFolderLoadState : public QObject
{
    Q_OBJECT

private slots:
    void everyCaseRoundTrips()
    {
        checkEveryCaseRoundTrips<FolderLoadState>();
        checkEveryCaseRoundTrips<ScanCompletionReason>();
        checkEveryCaseRoundTrips<IncrementalUpdateState>();
        QCOMPARE(enumText(FolderLoadState::registered), QStringLiteral("registered"));
        QCOMPARE(enumText(ScanCompletionReason::timedOut), QStringLiteral("timedOut"));
        QCOMPARE(enumText(IncrementalUpdateState::needsUpdate), QStringLiteral("needsUpdate"));
    }

    void textsThatNameNoCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("other letter case") << "Complete";
        QTest::newRow("upper case") << "REGISTERED";
        QTest::newRow("trailing blank") << "complete ";
        QTest::newRow("leading blank") << " indexing";
        QTest::newRow("empty") << "";
        QTest::newRow("a case of another enumeration") << "upToDate";
    }
    void textsThatNameNoCase()
    {
        QFETCH(QString, text);
        QVERIFY(!enumFromText<FolderLoadState>(text));
        auto decoded = decodeValue<FolderLoadState>(QJsonValue(text), QStringLiteral("loadState"));
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().kind, DecodeError::Kind::DataCorrupted);
        QVERIFY2(decoded.error().detail.contains(u'"' + text + u'"'), qPrintable(decoded.error().toString()));
    }

    void nonTextValuesAreTypeErrors_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("number") << QJsonValue(5);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("bool") << QJsonValue(true);
        QTest::newRow("object") << QJsonValue(QJsonObject{{"complete", QJsonObject{}}});
    }
    void nonTextValuesAreTypeErrors()
    {
        QFETCH(QJsonValue, value);
        auto decoded = decodeValue<ScanCompletionReason>(value);
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().kind, DecodeError::Kind::TypeMismatch);
    }

    void hashesKeepCasesApart()
    {
        QSet<FolderLoadState> seen;
        for (const auto &entry : EnumTexts<FolderLoadState>::values)
            seen.insert(entry.first);
        seen.insert(FolderLoadState::complete);
        QCOMPARE(seen.size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestFolderLoadState)
#include "tst_folderloadstate.moc"

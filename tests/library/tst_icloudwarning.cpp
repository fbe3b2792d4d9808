#include "library/ICloudLibraryWarning.h"

#include "core/Localizable.h"

#include <QTest>

using namespace rc;

namespace {

const QString kCloud = QStringLiteral("/Users/joe/Library/Mobile Documents/com~apple~CloudDocs/Trip.fcpbundle");
const QString kCloud2 = QStringLiteral("/Users/joe/Library/Mobile Documents/com~apple~CloudDocs/Film/Cut.fcpbundle");
const QString kLocalA = QStringLiteral("/Volumes/Media/A.fcpbundle");
const QString kLocalB = QStringLiteral("/Users/joe/Movies/B.fcpbundle");

// Answers as told and remembers every alert it was shown.
struct ScriptedPrompt {
    bool answer = true;
    QList<ICloudLibraryWarningAlert> shown;

    ICloudWarningPrompt prompt()
    {
        return [this](const ICloudLibraryWarningAlert &alert) {
            shown.append(alert);
            return answer;
        };
    }
};

} // namespace

class TestICloudWarning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void cleanupTestCase() { setLocalizationLanguage(std::nullopt); }

    void detection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inICloud");
        QTest::newRow("iCloud Drive") << kCloud << true;
        QTest::newRow("deeper in iCloud Drive") << kCloud2 << true;
        QTest::newRow("local disk") << kLocalB << false;
        QTest::newRow("other letter case") << "/Users/joe/library/mobile documents/x/L.fcpbundle" << false;
        QTest::newRow("marker gone after standardizing") << "/Users/joe/Library/Mobile Documents/../L.fcpbundle" << false;
        QTest::newRow("marker folder itself, no slash after") << "/Users/joe/Library/Mobile Documents" << false;
    }
    void detection()
    {
        QFETCH(QString, path);
        QFETCH(bool, inICloud);
        QCOMPARE(isInICloudDrive(path), inICloud);
    }

    void filtering_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("alertedFor");
        QTest::newRow("mixed, continue: local first, iCloud last")
            << QStringList{kLocalA, kCloud, kLocalB} << true << QStringList{kLocalA, kLocalB, kCloud}
            << QStringList{kCloud};
        QTest::newRow("mixed, cancel: local only")
            << QStringList{kLocalA, kCloud, kLocalB} << false << QStringList{kLocalA, kLocalB} << QStringList{kCloud};
        QTest::newRow("only iCloud, cancel: nothing")
            << QStringList{kCloud, kCloud2} << false << QStringList{} << QStringList{kCloud, kCloud2};
        QTest::newRow("only iCloud, continue: all, in order")
            << QStringList{kCloud2, kCloud} << true << QStringList{kCloud2, kCloud} << QStringList{kCloud2, kCloud};
        QTest::newRow("none in iCloud: unchanged, no alert")
            << QStringList{kLocalB, kLocalA} << false << QStringList{kLocalB, kLocalA} << QStringList{};
        QTest::newRow("empty list") << QStringList{} << false << QStringList{} << QStringList{};
    }
    void filtering()
    {
        QFETCH(QStringList, given);
        QFETCH(bool, answer);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, alertedFor);
        ScriptedPrompt prompt{answer};
        QCOMPARE(filterICloudLibrariesWithWarning(given, prompt.prompt()), expected);
        QCOMPARE(prompt.shown.size(), alertedFor.isEmpty() ? 0 : 1);
        if (!alertedFor.isEmpty())
            QCOMPARE(prompt.shown.first().body, makeICloudLibraryWarningAlert(alertedFor).body);
    }

    void singleLibrary()
    {
        ScriptedPrompt yes{true};
        QVERIFY(confirmICloudLibraryIfNeeded(kLocalA, yes.prompt()));
        QVERIFY(yes.shown.isEmpty()); // nothing asked for a local library
        QVERIFY(confirmICloudLibraryIfNeeded(kCloud, yes.prompt()));
        QCOMPARE(yes.shown.size(), 1);
        ScriptedPrompt no{false};
        QVERIFY(!confirmICloudLibraryIfNeeded(kCloud, no.prompt()));
        QVERIFY(!confirmICloudLibraryIfNeeded(kCloud, no.prompt())); // every call asks anew
        QCOMPARE(no.shown.size(), 2);
    }

    void alertTexts()
    {
        const QString message = localized("icloud_library_warning_message");
        const ICloudLibraryWarningAlert one = makeICloudLibraryWarningAlert({kCloud});
        QCOMPARE(one.title, localized("icloud_library_warning_title"));
        QCOMPARE(one.continueButton, localized("icloud_library_warning_continue"));
        QCOMPARE(one.cancelButton, localized("cancel"));
        QCOMPARE(one.body, message); // one library is not named
        QVERIFY(!one.body.contains("Trip"));

        const ICloudLibraryWarningAlert two = makeICloudLibraryWarningAlert({kCloud, kCloud2});
        QCOMPARE(two.body, message + "\n\n• Trip.fcpbundle\n• Cut.fcpbundle");
        QCOMPARE(makeICloudLibraryWarningAlert({}).body, message + "\n\n");
        // The catalog has the texts: a key never shows through.
        QVERIFY(one.title != "icloud_library_warning_title");
        QVERIFY(message != "icloud_library_warning_message");
    }
};

QTEST_GUILESS_MAIN(TestICloudWarning)
#include "tst_icloudwarning.moc"

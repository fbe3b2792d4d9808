#include "pages/management/views/TransferSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace rc::page3;

namespace {

struct Calls {
    int primary = 0;
    int cancel = 0;
};

} // namespace

class TestSheetButtonBar : public QObject
{
    Q_OBJECT

    Calls calls;

private slots:
    void init() { calls = {}; }

    // The bar alone: what Return and Escape do for each way a sheet sets it up.
    void barKeys_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("returnCancels");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("cancel");
        QTest::newRow("return starts") << true << false << false << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("keypad enter starts") << true << false << false << int(Qt::Key_Enter) << 1 << 0;
        QTest::newRow("escape cancels") << true << false << false << int(Qt::Key_Escape) << 0 << 1;
        QTest::newRow("disabled: return does nothing") << true << true << false << int(Qt::Key_Return) << 0 << 0;
        QTest::newRow("disabled: escape cancels") << true << true << false << int(Qt::Key_Escape) << 0 << 1;
        QTest::newRow("refused: return cancels") << true << false << true << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("refused: enter cancels") << true << false << true << int(Qt::Key_Enter) << 0 << 1;
        QTest::newRow("refused: escape cancels") << true << false << true << int(Qt::Key_Escape) << 0 << 1;
        QTest::newRow("no cancel: escape does nothing") << false << false << false << int(Qt::Key_Escape) << 0 << 0;
        QTest::newRow("no cancel: return starts") << false << false << false << int(Qt::Key_Return) << 1 << 0;
    }
    void barKeys()
    {
        QFETCH(bool, withCancel);
        QFETCH(bool, disabled);
        QFETCH(bool, returnCancels);
        QFETCH(int, key);
        QFETCH(int, primary);
        QFETCH(int, cancel);
        SheetButtonBarSpec spec;
        if (withCancel)
            spec.cancelAction = [this] { ++calls.cancel; };
        spec.primaryTitle = QStringLiteral("Go");
        spec.primaryDisabled = disabled;
        spec.primaryAction = [this] { ++calls.primary; };
        spec.returnKey = returnCancels ? SheetReturnKey::triggersCancel : SheetReturnKey::triggersPrimary;
        TransferSheet sheet;
        auto *bar = new SheetButtonBar(spec, &sheet);
        sheet.setScaffold(new TransferSheetScaffold({QStringLiteral("exclamationmark.triangle.fill"), Qt::yellow,
                                                     QStringLiteral("Title"), std::nullopt, 420},
                                                    nullptr, bar, &sheet),
                          bar);
        sheet.show();
        // Focus on a button must not turn Return into that button's click.
        if (bar->cancelButton())
            bar->cancelButton()->setFocus();
        QTest::keyClick(&sheet, Qt::Key(key));
        QCOMPARE(calls.primary, primary);
        QCOMPARE(calls.cancel, cancel);
        QCOMPARE(bar->primaryButton()->isEnabled(), !disabled);
        QCOMPARE(bool(bar->cancelButton()), withCancel);
        QCOMPARE(bar->primaryButton()->minimumWidth(), withCancel ? 100 : 80);
        if (returnCancels)
            QCOMPARE(bar->defaultButton(), bar->cancelButton());
        else
            QCOMPARE(bar->defaultButton(), disabled ? nullptr : bar->primaryButton());
        QVERIFY(sheet.isVisible()); // the owner closes a sheet, never a key
    }

    void scaffoldSubtitle_data()
    {
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("long") << std::optional<QString>(QString(40, u'w').replace(u'w', QStringLiteral("word "))) << true;
    }
    void scaffoldSubtitle()
    {
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(bool, shown);
        TransferSheetScaffold scaffold({QStringLiteral("info.circle"), Qt::white, QStringLiteral("T"), subtitle, 360},
                                       nullptr, nullptr);
        QCOMPARE(bool(scaffold.subtitleLabel()), shown);
        QCOMPARE(scaffold.width(), 360);
        if (shown)
            QVERIFY(scaffold.subtitleLabel()->wordWrap());
    }

};

QTEST_MAIN(TestSheetButtonBar)
#include "tst_sheetbuttonbar.moc"

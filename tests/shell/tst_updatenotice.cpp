#include "appservices/AppSettings.h"
#include "appservices/UpdateChecker.h"
#include "shell/UpdateNotice.h"
#include "core/Localizable.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::UpdateCheckResult::Outcome)

// What the user is told after a check: a newer version always, with a
// button to its page; a current version or a failure only when they asked.
class TestUpdateNotice : public QObject
{
    Q_OBJECT

    static QMessageBox *shownNotice()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                return box;
        return nullptr;
    }

private slots:
    void eachOutcomeIsToldOrNot_data()
    {
        QTest::addColumn<UpdateCheckResult::Outcome>("outcome");
        QTest::addColumn<bool>("userInitiated");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("offersPage");
        using O = UpdateCheckResult::Outcome;
        QTest::newRow("newer, in the background") << O::updateAvailable << false << true << true;
        QTest::newRow("newer, asked for") << O::updateAvailable << true << true << true;
        QTest::newRow("current, in the background") << O::upToDate << false << false << false;
        QTest::newRow("current, asked for") << O::upToDate << true << true << false;
        QTest::newRow("failed, in the background") << O::failed << false << false << false;
        QTest::newRow("failed, asked for") << O::failed << true << true << false;
    }

    void eachOutcomeIsToldOrNot()
    {
        QFETCH(UpdateCheckResult::Outcome, outcome);
        QFETCH(bool, userInitiated);
        QFETCH(bool, told);
        QFETCH(bool, offersPage);
        test::TestEnvironment env;
        test::FakeClock clock;
        UpdateChecker updater(appSettings(), QStringLiteral("1.0.0"), clock);
        UpdateNotice notice(updater);
        UpdateCheckResult result;
        result.outcome = outcome;
        result.userInitiated = userInitiated;
        result.latestVersion = QStringLiteral("1.4.0");
        result.pageUrl = QUrl(QStringLiteral("https://example.invalid/1.4.0"));
        result.failure = QStringLiteral("no answer");
        emit updater.checkFinished(result);
        QMessageBox *box = shownNotice();
        QCOMPARE(box != nullptr, told);
        if (!box)
            return;
        bool hasPageButton = false;
        for (QAbstractButton *button : box->buttons())
            hasPageButton = hasPageButton || button->text() == localized(QStringLiteral("update_open_page"));
        QCOMPARE(hasPageButton, offersPage);
        if (offersPage)
            QVERIFY(box->informativeText().contains(QStringLiteral("1.4.0")));
        box->close();
        QTRY_VERIFY(!shownNotice());
    }
};

QTEST_MAIN(TestUpdateNotice)
#include "tst_updatenotice.moc"

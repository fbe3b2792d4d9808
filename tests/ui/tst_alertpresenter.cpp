#include "ui/AlertPresenter.h"

#include "core/Localizable.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace rc;

namespace {

enum class Answer { clickFirst, clickSecond, pressEscape, pressReturn, closeTheWindow };

Alert question()
{
    Alert alert;
    alert.title = QStringLiteral("Remove it?");
    alert.message = QStringLiteral("It goes from the list.");
    alert.buttons = {{QStringLiteral("Cancel"), AlertButton::Role::reject, QStringLiteral("cancel")},
                     {QStringLiteral("Remove"), AlertButton::Role::destructive, QStringLiteral("remove")}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.checkBox = QStringLiteral("Don't ask again");
    return alert;
}

} // namespace

Q_DECLARE_METATYPE(Answer)

// The one alert of the program: it returns at once, modal to its window,
// and answers exactly once, whichever way it goes.
class TestAlertPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void eachWayOfAnsweringIsAnsweredOnce_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("checked");
        QTest::newRow("the second button, ticked") << Answer::clickSecond << true << 1 << true;
        QTest::newRow("the second button") << Answer::clickSecond << false << 1 << false;
        QTest::newRow("the first button") << Answer::clickFirst << true << 0 << true;
        QTest::newRow("Escape: the escape button") << Answer::pressEscape << false << 0 << false;
        QTest::newRow("Return: the default button") << Answer::pressReturn << false << 0 << false;
        QTest::newRow("its window goes") << Answer::closeTheWindow << true << -1 << false;
    }
    void eachWayOfAnsweringIsAnsweredOnce()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, tick);
        QFETCH(int, button);
        QFETCH(bool, checked);
        auto *window = new QWidget;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QList<AlertAnswer> answers;
        QPointer<QMessageBox> box =
            openAlert(window, question(), [&answers](const AlertAnswer &given) { answers.append(given); });
        QVERIFY(box);
        QVERIFY(answers.isEmpty()); // returned at once, unanswered
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), window);
        QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("remove"))->text(), QStringLiteral("Remove"));
        box->checkBox()->setChecked(tick);
        switch (answer) {
        case Answer::clickFirst: box->buttons().first()->click(); break;
        case Answer::clickSecond: box->buttons().last()->click(); break;
        case Answer::pressEscape: QTest::keyClick(box, Qt::Key_Escape); break;
        case Answer::pressReturn: QTest::keyClick(box, Qt::Key_Return); break;
        case Answer::closeTheWindow: delete window; window = nullptr; break;
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().button, button);
        QCOMPARE(answers.first().checked, checked);
        QTRY_VERIFY(!box); // it deletes itself
        QCOMPARE(answers.size(), 1);
        delete window;
    }

    // A notice without buttons of its own has one OK, which Escape answers.
    void aNoticeHasOneOK()
    {
        QWidget window;
        window.show();
        Alert notice;
        notice.title = QStringLiteral("Done");
        std::optional<AlertAnswer> answered;
        QMessageBox *box = openAlert(&window, notice, [&answered](const AlertAnswer &given) { answered = given; });
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(answered);
        QCOMPARE(answered->button, 0);
    }

    // The future a coroutine awaits carries the answer once it is given.
    void theFutureCarriesTheAnswer()
    {
        QWidget window;
        window.show();
        QMessageBox *opened = nullptr;
        QFuture<AlertAnswer> asking = askAlert(&window, question(), [&opened](QMessageBox &box) { opened = &box; });
        QVERIFY(opened);
        QVERIFY(!asking.isFinished());
        opened->buttons().last()->click();
        QVERIFY(asking.isFinished());
        QCOMPARE(asking.result().button, 1);
    }
};

QTEST_MAIN(TestAlertPresenter)
#include "tst_alertpresenter.moc"

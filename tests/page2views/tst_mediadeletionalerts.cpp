#include "pages/mediafolders/views/MediaDeletionAlerts.h"

#include "core/Localizable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

enum class Question { permanent, ordinary, withoutTrash };
enum class Answer { pressReturn, pressEscape, clickConfirm, clickCancel };

} // namespace

Q_DECLARE_METATYPE(Question)
Q_DECLARE_METATYPE(Answer)

// The deletion questions as the user meets them: what each key and button
// answers, the buttons' order, and the don't-ask box.
class MediaDeletionAlertsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void questions_data();
    void questions();
    void dontAskCountsOnlyWithTheDeletion_data();
    void dontAskCountsOnlyWithTheDeletion();
    void noticesCloseWithReturnOrEscape_data();
    void noticesCloseWithReturnOrEscape();
    void aQuestionWaitsForItsAnswerWithoutANestedLoop();
};

namespace {

struct Seen {
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    QString title;
    bool closed = false;
};

QString label(QAbstractButton *button)
{
    return button ? button->text() : QString();
}

// Shows the box without a nested loop and answers it as a user would.
std::function<void(QMessageBox &)> answering(Answer answer, Seen &seen, bool tickBox = false)
{
    return [answer, &seen, tickBox](QMessageBox &box) {
        box.show();
        for (QAbstractButton *button : box.buttons())
            seen.buttons.append(button->text());
        seen.defaultButton = label(box.defaultButton());
        seen.escapeButton = label(box.escapeButton());
        seen.title = box.text();
        if (tickBox && box.checkBox())
            box.checkBox()->setChecked(true);
        switch (answer) {
        case Answer::pressReturn:
            QTest::keyClick(&box, Qt::Key_Return);
            break;
        case Answer::pressEscape:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        case Answer::clickConfirm:
            box.buttons().last()->click();
            break;
        case Answer::clickCancel:
            box.buttons().first()->click();
            break;
        }
        seen.closed = !box.isVisible();
    };
}

} // namespace

void MediaDeletionAlertsTest::questions_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("confirmLabel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("confirmed");

    const QString forGood = QStringLiteral("Delete Permanently");
    const QString toTrash = QStringLiteral("Move to Trash");
    QTest::newRow("permanent, Return") << Question::permanent << Answer::pressReturn << forGood
                                       << "Delete 3 files permanently?" << false;
    QTest::newRow("permanent, Escape") << Question::permanent << Answer::pressEscape << forGood
                                       << "Delete 3 files permanently?" << false;
    QTest::newRow("permanent, Cancel") << Question::permanent << Answer::clickCancel << forGood
                                       << "Delete 3 files permanently?" << false;
    QTest::newRow("permanent, confirm") << Question::permanent << Answer::clickConfirm << forGood
                                        << "Delete 3 files permanently?" << true;
    QTest::newRow("ordinary, Return") << Question::ordinary << Answer::pressReturn << toTrash
                                      << "Move 3 files to the Trash?" << false;
    QTest::newRow("ordinary, Escape") << Question::ordinary << Answer::pressEscape << toTrash
                                      << "Move 3 files to the Trash?" << false;
    QTest::newRow("ordinary, confirm") << Question::ordinary << Answer::clickConfirm << toTrash
                                       << "Move 3 files to the Trash?" << true;
    QTest::newRow("trash refused, Return") << Question::withoutTrash << Answer::pressReturn << forGood
                                           << "Delete 3 files permanently?" << false;
    QTest::newRow("trash refused, confirm") << Question::withoutTrash << Answer::clickConfirm << forGood
                                            << "Delete 3 files permanently?" << true;
}

void MediaDeletionAlertsTest::questions()
{
    QFETCH(Question, question);
    QFETCH(Answer, answer);
    QFETCH(QString, confirmLabel);
    QFETCH(QString, title);
    QFETCH(bool, confirmed);

    Seen seen;
    MediaDeletionAlerts alerts({}, answering(answer, seen));
    bool result = false;
    switch (question) {
    case Question::permanent:
        result = QCoro::waitFor(alerts.confirmPermanentDeletion(3));
        break;
    case Question::ordinary:
        result = QCoro::waitFor(alerts.confirmDeletion(3)).confirmed;
        break;
    case Question::withoutTrash:
        result = QCoro::waitFor(
            alerts.confirmRemovalWithoutTrash(3, QStringLiteral("No Trash can be made on the drive “Card”.")));
        break;
    }
    QCOMPARE(result, confirmed);
    QVERIFY(seen.closed);
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("Cancel"), confirmLabel}));
    QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
    QCOMPARE(seen.title, title);
}

void MediaDeletionAlertsTest::dontAskCountsOnlyWithTheDeletion_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("dontAskAgain");
    QTest::newRow("ticked, confirmed") << Answer::clickConfirm << true << true << true;
    QTest::newRow("unticked, confirmed") << Answer::clickConfirm << false << true << false;
    QTest::newRow("ticked, cancelled") << Answer::clickCancel << true << false << false;
    QTest::newRow("ticked, Escape") << Answer::pressEscape << true << false << false;
}

void MediaDeletionAlertsTest::dontAskCountsOnlyWithTheDeletion()
{
    QFETCH(Answer, answer);
    QFETCH(bool, tick);
    QFETCH(bool, confirmed);
    QFETCH(bool, dontAskAgain);
    Seen seen;
    MediaDeletionAlerts alerts({}, answering(answer, seen, tick));
    const MediaDeletionPrompts::Confirmation result = QCoro::waitFor(alerts.confirmDeletion(2));
    QCOMPARE(result.confirmed, confirmed);
    QCOMPARE(result.dontAskAgain, dontAskAgain);
}

void MediaDeletionAlertsTest::noticesCloseWithReturnOrEscape_data()
{
    QTest::addColumn<int>("notice");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("title");
    QTest::newRow("in use, unused files, Return") << 0 << Answer::pressReturn << "Some files are in use now";
    QTest::newRow("in use, one file, Escape") << 1 << Answer::pressEscape << "This file is in use";
    QTest::newRow("kept by policy, Return") << 2 << Answer::pressReturn << "Some files were kept";
    QTest::newRow("partial failure, Escape") << 3 << Answer::pressEscape << "4 deleted, 1 failed";
}

void MediaDeletionAlertsTest::noticesCloseWithReturnOrEscape()
{
    QFETCH(int, notice);
    QFETCH(Answer, answer);
    QFETCH(QString, title);
    Seen seen;
    MediaDeletionAlerts alerts({}, answering(answer, seen));
    switch (notice) {
    case 0: alerts.showInUseAlert(2); break;
    case 1: alerts.showInUseAlert(1); break;
    case 2: alerts.showKeptByPolicyAlert(5); break;
    case 3: alerts.showPartialFailureAlert(4, 1); break;
    }
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
    QCOMPARE(seen.escapeButton, QStringLiteral("OK"));
    QCOMPARE(seen.title, title);
    QVERIFY(seen.closed);
}

// The question is open over its window, modal to it alone, while the caller
// has returned to the event loop; the answer arrives with the click.
void MediaDeletionAlertsTest::aQuestionWaitsForItsAnswerWithoutANestedLoop()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MediaDeletionAlerts alerts([&window] { return &window; });
    QCoro::Task<bool> asking = alerts.confirmPermanentDeletion(2);
    QCoreApplication::processEvents();
    QVERIFY(!asking.isReady());
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    box->buttons().last()->click();
    QVERIFY(QCoro::waitFor(std::move(asking)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(MediaDeletionAlertsTest)
#include "tst_mediadeletionalerts.moc"

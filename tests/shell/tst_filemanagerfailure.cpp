// A reveal or an open that the desktop cannot carry out (no file manager, no
// application for the file; xdg-open then only writes to standard error)
// shows an alert naming the entry and the desktop's words, whether the
// desktop refuses at once or answers later; one that works shows nothing.

#include "core/Localizable.h"
#include "platform/FileManagerActions.h"
#include "shell/FileManagerFailureAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

using namespace rc;
using platform::DesktopFileManagerActions;

namespace {

QDBusConnection disconnectedBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/reelcask-test-bus"),
                                         QStringLiteral("reelcask-test-no-bus"));
}

QList<QMessageBox *> openAlerts()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

} // namespace

class TestFileManagerFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLocalizationLanguage(QLocale::English);
        installFileManagerFailureAlert();
    }
    void cleanupTestCase() { platform::FileManagerActions::setFailureHandler({}); }
    void cleanup()
    {
        for (QMessageBox *box : openAlerts())
            box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void alertFollowsTheDesktopsAnswer_data()
    {
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<QString>("answer"); // refused, later: <words>, opened
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("words");
        QTest::newRow("reveal refused at once") << true << u"refused"_qs << u"Could not show the file"_qs << QString();
        QTest::newRow("reveal failing later, as xdg-open does")
            << true << u"later:xdg-open: no method available for opening"_qs << u"Could not show the file"_qs
            << u"xdg-open: no method available for opening"_qs;
        QTest::newRow("open failing later") << false << u"later:no application"_qs << u"Could not open the file"_qs
                                            << u"no application"_qs;
        QTest::newRow("open refused at once") << false << u"refused"_qs << u"Could not open the file"_qs << QString();
        QTest::newRow("reveal that opened") << true << u"opened"_qs << QString() << QString();
        QTest::newRow("open that opened") << false << u"opened"_qs << QString() << QString();
    }

    void alertFollowsTheDesktopsAnswer()
    {
        QFETCH(bool, reveal);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, words);
        const QString path = u"/Volumes/Drive/Footage/Day 1/a.mov"_qs;
        std::function<void(QString)> pending;
        DesktopFileManagerActions actions(disconnectedBus(),
                                          DesktopFileManagerActions::Launcher(
                                              [&](const QUrl &, std::function<void(QString)> failedLater) {
                                                  if (answer == u"refused"_qs)
                                                      return false;
                                                  if (answer.startsWith(u"later:"_qs))
                                                      pending = std::move(failedLater);
                                                  return true;
                                              }));
        if (reveal)
            actions.reveal({path});
        else
            QCOMPARE(actions.open(path), answer != u"refused"_qs);
        if (pending)
            pending(answer.mid(6));
        QCoreApplication::processEvents();

        const QList<QMessageBox *> alerts = openAlerts();
        if (title.isEmpty()) {
            QVERIFY(alerts.isEmpty());
            return;
        }
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->text(), title);
        QVERIFY2(alerts.first()->informativeText().contains(path), qPrintable(alerts.first()->informativeText()));
        if (!words.isEmpty())
            QVERIFY(alerts.first()->informativeText().endsWith(words));
    }
};

QTEST_MAIN(TestFileManagerFailure)
#include "tst_filemanagerfailure.moc"

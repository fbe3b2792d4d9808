// A reveal or an open that the desktop cannot carry out (no file manager, no
// application for the file; xdg-open then only writes to standard error)
// shows an alert naming the entry and the desktop's words, whether the
// desktop refuses at once or answers later; one that works shows nothing.

#include "core/Localizable.h"
#include "platform/FileManagerActions.h"
#include "shell/FileManagerFailureAlert.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThreadPool>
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
        QTest::addColumn<QString>("entry");  // file, folder, library, gone
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sentence"); // %1: the path
        const QString show = u"No file manager could show “%1”."_qs;
        const QString open = u"No application could open “%1”."_qs;
        const QString helperWords = u"later:xdg-open: no method available for opening\nline 2\nline 3"_qs;
        QTest::newRow("reveal of a file refused at once")
            << true << u"refused"_qs << u"file"_qs << u"Could not show the file"_qs << show;
        QTest::newRow("reveal of a folder failing later, as xdg-open does")
            << true << helperWords << u"folder"_qs << u"Could not show the folder"_qs << show;
        QTest::newRow("reveal of a library") << true << helperWords << u"library"_qs
                                             << u"Could not show the library"_qs << show;
        QTest::newRow("reveal of an entry gone meanwhile")
            << true << u"refused"_qs << u"gone"_qs << u"Could not show the item"_qs << show;
        QTest::newRow("open of a file failing later") << false << u"later:no application"_qs << u"file"_qs
                                                      << u"Could not open the file"_qs << open;
        QTest::newRow("open of a library refused at once")
            << false << u"refused"_qs << u"library"_qs << u"Could not open the library"_qs << open;
        QTest::newRow("open of a folder") << false << u"refused"_qs << u"folder"_qs
                                          << u"Could not open the folder"_qs << open;
        QTest::newRow("reveal that opened") << true << u"opened"_qs << u"file"_qs << QString() << QString();
        QTest::newRow("open that opened") << false << u"opened"_qs << u"file"_qs << QString() << QString();
    }

    // The alert says in one sentence what failed and for what kind of
    // entry; the helper's words go to the log, not into the alert.
    void alertFollowsTheDesktopsAnswer()
    {
        QFETCH(bool, reveal);
        QFETCH(QString, answer);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, sentence);
        QTemporaryDir root;
        QString path = root.filePath(u"Day 1"_qs);
        if (entry == u"file"_qs) {
            path += u"/a.mov"_qs;
            QDir().mkpath(root.filePath(u"Day 1"_qs));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (entry == u"folder"_qs) {
            QDir().mkpath(path);
        } else if (entry == u"library"_qs) {
            path += u"/Project.fcpbundle"_qs;
            QDir().mkpath(path);
        }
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

        if (title.isEmpty()) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QVERIFY(openAlerts().isEmpty());
            return;
        }
        QTRY_COMPARE(openAlerts().size(), 1);
        QMessageBox *alert = openAlerts().first();
        QCOMPARE(alert->text(), title);
        QCOMPARE(alert->informativeText(), sentence.arg(path));
    }
};

QTEST_MAIN(TestFileManagerFailure)
#include "tst_filemanagerfailure.moc"

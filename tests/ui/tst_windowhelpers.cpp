#include "ui/FullScreenPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QtTest>

using namespace rc;

namespace {

// A window that refuses to close while `keepOpen` is set.
class StubbornWindow final : public QWidget
{
public:
    bool keepOpen = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (keepOpen)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

} // namespace

class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    // One call per time the window really closes: not for a second close of
    // a window already closed, again after it was shown once more.
    void closingTheFullScreenPanelTellsItsDelegateOnce()
    {
        FullScreenPanel panel;
        int closes = 0;
        new FullScreenWindowDelegate(panel, [&] { ++closes; });
        panel.presentOn(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.isFullScreen());
        QVERIFY(panel.close());
        QCOMPARE(closes, 1);
        panel.close();
        QCOMPARE(closes, 1);
        panel.presentOn(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.close();
        QCOMPARE(closes, 2);
    }

    // A window whose content refuses to close stays, and its delegate hears
    // nothing until it does close.
    void aRefusedCloseIsNoClose()
    {
        StubbornWindow window;
        int closes = 0;
        new AutoRelinkWindowDelegate(window, [&] { ++closes; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(closes, 0);
        window.keepOpen = false;
        QVERIFY(window.close());
        QCOMPARE(closes, 1);
    }

    // The viewer's panel takes the keyboard when it comes up, and a key none
    // of its widgets takes goes no further.
    void thePanelBecomesTheActiveWindowAndKeepsItsKeys()
    {
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        FullScreenPanel panel;
        panel.presentOn(nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(QApplication::activeWindow(), &panel);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&panel, &key);
        QVERIFY(key.isAccepted());
    }
};

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"

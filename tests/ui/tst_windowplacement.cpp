// A window opens inside the screen's available area: one that would reach
// past an edge is moved back, one larger than the area is shrunk to it, one
// already inside stays where it is.

#include "ui/WindowPlacement.h"

#include <QtTest>

using namespace rc;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void rectInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 24, 1600, 976); // a panel on top
        QTest::newRow("inside stays") << QRect(100, 100, 600, 400) << screen << QRect(100, 100, 600, 400);
        QTest::newRow("past the lower edge moves up") << QRect(500, 700, 600, 500) << screen << QRect(500, 500, 600, 500);
        QTest::newRow("exactly at the lower edge stays") << QRect(500, 500, 600, 500) << screen << QRect(500, 500, 600, 500);
        QTest::newRow("one pixel past the lower edge") << QRect(500, 501, 600, 500) << screen << QRect(500, 500, 600, 500);
        QTest::newRow("past the right edge moves left") << QRect(1300, 100, 600, 400) << screen << QRect(1000, 100, 600, 400);
        QTest::newRow("under the top panel moves down") << QRect(100, 0, 600, 400) << screen << QRect(100, 24, 600, 400);
        QTest::newRow("taller than the area shrinks") << QRect(100, 100, 600, 1200) << screen << QRect(100, 24, 600, 976);
        QTest::newRow("a second screen to the right")
            << QRect(1700, 900, 800, 600) << QRect(1600, 0, 1920, 1080) << QRect(1700, 480, 800, 600);
    }
    void rectInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(rc::rectInside(frame, available), placed);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"

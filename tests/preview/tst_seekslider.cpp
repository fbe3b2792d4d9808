// The previews' sliders jump to a click on their track and announce it as a
// move, which the seek handlers listen to; Qt's own slider stepped a page
// (10 ms of a clip) towards the click and announced nothing.
#include "FakePlayback.h"
#include "preview/PlayerViews.h"
#include "preview/SeekSlider.h"

#include <QApplication>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace rc;

class TestSeekSlider : public QObject
{
    Q_OBJECT

private slots:
    void clickOnTheTrackJumps_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("a quarter in") << 0.25;
        QTest::newRow("three quarters in") << 0.75;
        QTest::newRow("by the start") << 0.04;
        QTest::newRow("by the end") << 0.96;
    }
    void clickOnTheTrackJumps()
    {
        QFETCH(double, fraction);
        SeekSlider slider(Qt::Horizontal);
        slider.setRange(0, 6000); // a 6 s clip in milliseconds
        slider.setValue(3000);
        slider.resize(400, 24);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(qRound(400 * fraction), 12));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(pressed.size(), 1); // a drag's start: the HUD holds its tick
        const int value = moved.first().first().toInt();
        QVERIFY2(std::abs(value - 6000 * fraction) <= 6000 * 0.06, qPrintable(QString::number(value)));
        QCOMPARE(slider.value(), value);
    }

    void clickOnTheKnobIsNoJump()
    {
        SeekSlider slider(Qt::Horizontal);
        slider.setRange(0, 6000);
        slider.setValue(3000);
        slider.resize(400, 24);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.minimum = slider.minimum();
        option.maximum = slider.maximum();
        option.sliderPosition = slider.sliderPosition();
        option.sliderValue = slider.value();
        option.orientation = Qt::Horizontal;
        const QRect knob = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QTest::mouseClick(&slider, Qt::LeftButton, {}, knob.center());
        QVERIFY(std::abs(slider.value() - 3000) <= 6000 * 0.02);
        QVERIFY(moved.size() <= 1);
    }

    // The box's hover controls: a click on the track seeks the player there.
    void boxControlsSeekOnAClick()
    {
        HoverControlsPlayerView view;
        auto player = std::make_shared<test::FakePlayback>("/v/a.mov");
        player->durationMs = 6000;
        view.setPlayer(player);
        view.resize(480, 270);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)));
        QCoreApplication::sendEvent(&view, &enter);
        QVERIFY(view.controlsShown());
        auto *slider = view.findChild<SeekSlider *>();
        QVERIFY(slider);
        QVERIFY(slider->isVisible());
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        QCOMPARE(player->seeks.size(), 1);
        QVERIFY2(std::abs(player->seeks.first() - 4500) <= 400, qPrintable(QString::number(player->seeks.first())));
    }
};

QTEST_MAIN(TestSeekSlider)
#include "tst_seekslider.moc"

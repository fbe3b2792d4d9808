#include "support/FakeClock.h"
#include "ui/DonutProgressView.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <limits>

using namespace rc;
using namespace std::chrono_literals;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A 100-pixel ring in blue on a transparent track, painted into an image.
QImage ring(const DonutState &state)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDonut(painter, image.rect(), state);
    return image;
}

DonutState arcOnly(std::optional<double> progress, double rotation = 0)
{
    return DonutState{progress, 10, Qt::transparent, Qt::blue, rotation, 1};
}

// The ring as one stroke of each part, as Qt draws it without bands.
QImage ringInOneFill(const QSize &size, const DonutState &state)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(size.width(), size.height()) - state.lineWidth;
    const QRectF ring(size.width() / 2.0 - side / 2, size.height() / 2.0 - side / 2, side, side);
    QPen pen(state.trackColor, state.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setColor(state.progressColor);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (state.progress)
        painter.drawArc(ring, 90 * 16, -int(std::lround(*state.progress * 360 * 16)));
    else
        painter.drawArc(ring, int(std::lround((90.0 - state.rotation) * 16)), -int(std::lround(0.7 * 360 * 16)));
    return image;
}

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool blueAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void percentageText_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("-0.5") << -0.5 << "0%";
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("0.5") << 0.5 << "50%";
        QTest::newRow("0.999 cuts towards zero") << 0.999 << "99%";
        QTest::newRow("1") << 1.0 << "100%";
        QTest::newRow("1.7") << 1.7 << "100%";
        QTest::newRow("NaN reads as 0") << kNaN << "0%";
        QTest::newRow("infinity reads as 0") << kInfinity << "0%";
        QTest::newRow("minus infinity") << -kInfinity << "0%";
    }
    void percentageText()
    {
        QFETCH(double, progress);
        AnimatedProgressPercentageText text(progress);
        QTEST(text.text(), "text");
    }

    void ellipsisSteppedByTheClock()
    {
        test::FakeClock clock;
        AnimatedEllipsis dots(clock);
        dots.show();
        QStringList seen{dots.text()};
        for (int i = 0; i < 6; ++i) {
            clock.advance(400ms);
            dots.refresh();
            seen << dots.text();
        }
        QCOMPARE(seen, (QStringList{"...", ".", "..", "...", ".", "..", "..."}));
        clock.advance(399ms);
        dots.refresh();
        QCOMPARE(dots.text(), QStringLiteral("..."));
    }

    void determinateArc_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("top");   // 12 o'clock, just right of it
        QTest::addColumn<bool>("right"); // 3 o'clock
        QTest::addColumn<bool>("left");  // 9 o'clock
        QTest::newRow("0 shows the track only") << 0.0 << false << false << false;
        QTest::newRow("a quarter: 12 to 3") << 0.25 << true << true << false;
        QTest::newRow("whole") << 1.0 << true << true << true;
        QTest::newRow("NaN shows the track only") << kNaN << false << false << false;
        QTest::newRow("infinity shows the track only") << kInfinity << false << false << false;
    }
    void determinateArc()
    {
        QFETCH(double, progress);
        const QImage image = ring(arcOnly(progress));
        QTEST(blueAt(image, 55, 5), "top");
        QTEST(blueAt(image, 95, 52), "right");
        QTEST(blueAt(image, 5, 50), "left");
    }

    // Painted in bands of rows, the ring has every pixel of the ring painted
    // in one fill, and no fill went to the raster engine's threads.
    void bandsLeaveEveryPixelAsOneFill_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<std::optional<double>>("progress");
        QTest::newRow("start-up ring, track only") << 24 << 3.0 << std::optional<double>(0.0);
        QTest::newRow("start-up ring, 37 %") << 24 << 3.0 << std::optional<double>(0.37);
        QTest::newRow("larger text, 81 %") << 31 << 3.9 << std::optional<double>(0.81);
        QTest::newRow("start-up ring, largest text, spinner") << 33 << 4.2 << std::optional<double>();
        QTest::newRow("start-up ring, largest text, 62 %") << 33 << 4.2 << std::optional<double>(0.62);
        QTest::newRow("full-screen ring, largest text, spinner") << 42 << 4.2 << std::optional<double>();
        QTest::newRow("spinner") << 24 << 3.0 << std::optional<double>();
        QTest::newRow("wide ring, whole") << 100 << 10.0 << std::optional<double>(1.0);
    }
    void bandsLeaveEveryPixelAsOneFill()
    {
        QFETCH(int, side);
        QFETCH(double, lineWidth);
        QFETCH(std::optional<double>, progress);
        const DonutState state{progress, lineWidth, QColor(128, 128, 128, 77), QColor(10, 132, 255), 40, 1};
        const qsizetype threadsBefore = threadsOfThisProcess();
        QImage banded(side, side, QImage::Format_ARGB32_Premultiplied);
        banded.fill(Qt::black);
        {
            QPainter painter(&banded);
            paintDonut(painter, banded.rect(), state);
        }
        // Before the one-fill ring, which starts them.
        if (side < 100)
            QCOMPARE(threadsOfThisProcess(), threadsBefore);
        QCOMPARE(banded, ringInOneFill(banded.size(), state));
    }

    // The spinner's 70 % arc leaves a gap before twelve o'clock that turns
    // clockwise with the clock.
    void spinnerTurnsWithTheClock()
    {
        test::FakeClock clock;
        DonutProgressView view(100, 10, clock);
        view.setProgress(std::nullopt);
        const double before = view.currentState().rotation;
        clock.advance(250ms);
        QCOMPARE(view.currentState().rotation - before, 90.0);
        QVERIFY(!blueAt(ring(arcOnly(std::nullopt, 0)), 30, 8));   // the gap, left of the top
        QVERIFY(blueAt(ring(arcOnly(std::nullopt, 90)), 30, 8));   // covered a quarter turn later
        clock.advance(750ms);
        QCOMPARE(view.currentState().rotation, before);
    }

    void progressGlidesOverThreeTenths()
    {
        test::FakeClock clock;
        DonutProgressView view(16, 2.5, clock);
        view.setProgress(0.2);
        clock.advance(300ms);
        view.setProgress(0.6);
        QCOMPARE(*view.currentState().progress, 0.2);
        clock.advance(150ms);
        QCOMPARE(*view.currentState().progress, 0.4);
        clock.advance(150ms);
        QCOMPARE(*view.currentState().progress, 0.6);
        QCOMPARE(view.progress(), std::optional<double>(0.6));
    }

    void pulse_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start") << 0 << 1.0;
        QTest::newRow("faded") << 1200 << 0.4;
        QTest::newRow("back") << 2400 << 1.0;
    }
    void pulse()
    {
        QFETCH(int, ms);
        QFETCH(double, opacity);
        QVERIFY(qAbs(pulseOpacity(ms) - opacity) < 1e-9);
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"

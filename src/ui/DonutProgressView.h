#pragma once

#include <QColor>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPainter;

namespace rc {

class Clock;

// What a progress ring shows at one moment.
struct DonutState {
    // The fraction done, or none for the spinner.
    std::optional<double> progress;
    double lineWidth = 2.5;
    QColor trackColor = QColor(128, 128, 128, 77);
    QColor progressColor = QColor(10, 132, 255);
    // The spinner's turn in degrees, and the pulse's opacity of the arc.
    double rotation = 0;
    double arcOpacity = 1;
};

// A fraction read for drawing: clamped to 0...1, and 0 when it is not a
// finite number (NaN or an infinity would reach an integer conversion that
// C++ leaves undefined).
double finiteFraction(double progress);

// The track circle and, determinate, an arc from twelve o'clock clockwise
// over the fraction (nothing at 0); indeterminate, a 70 % arc turned by the
// rotation. Inset by half the line so the stroke stays inside `rect`.
void paintDonut(QPainter &painter, const QRectF &rect, const DonutState &state);

// The spinner's angle after `elapsedMs`: one clockwise turn per second.
double spinnerRotation(qint64 elapsedMs);
// The pulse's arc opacity after `elapsedMs`: 1 to 0.4 and back, 1.2 s each
// way, eased in and out.
double pulseOpacity(qint64 elapsedMs);

// A progress ring: a track circle and an arc from twelve o'clock, clockwise,
// over the fraction done, or a turning arc when no fraction is known.
// Diameter and line width are in points and scale with uiFontScale. A
// change of the fraction glides over 0.3 s; the motion reads the given
// clock, so tests step it.
class DonutProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit DonutProgressView(double diameter, double lineWidth, QWidget *parent = nullptr);
    DonutProgressView(double diameter, double lineWidth, Clock &clock, QWidget *parent = nullptr);

    std::optional<double> progress() const { return m_progress; }
    // Clamped to 0...1; a value that is not a finite number counts as 0.
    void setProgress(double progress);
    // None shows the spinner.
    void setProgress(std::optional<double> progress);

    QColor trackColor = QColor(128, 128, 128, 77);
    QColor progressColor = QColor(10, 132, 255);

    // What the ring draws now.
    DonutState currentState() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTicking();

    Clock &m_clock;
    double m_diameter;
    double m_lineWidth;
    std::optional<double> m_progress = 0.0;
    double m_fromProgress = 0;
    qint64 m_changeMs = 0;
    qint64 m_formStartMs = 0;
    bool m_pulsing = false;
    QTimer m_frames;
};

// The whole percent of a fraction: 0 at or below 0 and for a value that is
// not finite, the fraction cut towards zero otherwise, at most 100.
int wholePercent(double progress);

// "42%" for 0.42.
class AnimatedProgressPercentageText : public QLabel
{
    Q_OBJECT

public:
    explicit AnimatedProgressPercentageText(double progress = 0, QWidget *parent = nullptr);
    void setProgress(double progress);
};

// One to three dots that cycle every 0.4 s while shown: three first, then
// one, two, three, ... The count is read from the clock at each frame.
class AnimatedEllipsis : public QLabel
{
    Q_OBJECT

public:
    explicit AnimatedEllipsis(QWidget *parent = nullptr);
    AnimatedEllipsis(Clock &clock, QWidget *parent = nullptr);

    static int dotCountAfter(qint64 elapsedMs);
    // Re-reads the clock; the timer calls it every 0.4 s.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Clock &m_clock;
    qint64 m_shownMs = 0;
    QTimer m_timer;
};

} // namespace rc

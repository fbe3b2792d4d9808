#include "ui/DonutProgressView.h"

#include "core/Clock.h"
#include "ui/BandedPainting.h"
#include "ui/ScaledLength.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace rc {
namespace {

constexpr qint64 kGlideMs = 300;
constexpr qint64 kTurnMs = 1000;
constexpr qint64 kPulseMs = 1200;
constexpr int kFrameMs = 16;

double easeInOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

double finiteFraction(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

double spinnerRotation(qint64 elapsedMs)
{
    return double(elapsedMs % kTurnMs) / kTurnMs * 360.0;
}

double pulseOpacity(qint64 elapsedMs)
{
    const qint64 phase = elapsedMs % (2 * kPulseMs);
    const double t = phase < kPulseMs ? double(phase) / kPulseMs : double(2 * kPulseMs - phase) / kPulseMs;
    return 1.0 - 0.6 * easeInOut(t);
}

void paintDonut(QPainter &painter, const QRectF &rect, const DonutState &state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height()) - state.lineWidth;
    const QRectF ring(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double opacity = painter.opacity();
    // A ring of 24 points is about 200 spans in one fill, and a band of rows
    // about seven spans a row at any size: fourteen rows reach the 96 at
    // which the raster engine goes to its threads. Each band rasterizes the
    // whole ring again, so they are no thinner than they must be: eight
    // rows, half as many bands as four.
    const double margin = state.lineWidth / 2 + 1;
    paintInBands(painter, ring.adjusted(-margin, -margin, margin, margin).toAlignedRect(), Qt::Horizontal, 8, [&] {
        QPen pen(state.trackColor, state.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.setOpacity(opacity);
        painter.drawEllipse(ring);
        pen.setColor(state.progressColor);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees.
        if (state.progress) {
            const double fraction = finiteFraction(*state.progress);
            if (fraction > 0) {
                painter.setOpacity(opacity * state.arcOpacity);
                painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
            }
        } else {
            const double start = 90.0 - state.rotation;
            painter.drawArc(ring, int(std::lround(start * 16)), -int(std::lround(0.7 * 360 * 16)));
        }
    });
    painter.restore();
}

DonutProgressView::DonutProgressView(double diameter, double lineWidth, QWidget *parent)
    : DonutProgressView(diameter, lineWidth, Clock::system(), parent)
{
}

DonutProgressView::DonutProgressView(double diameter, double lineWidth, Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_diameter(diameter), m_lineWidth(lineWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void DonutProgressView::setProgress(double progress)
{
    setProgress(std::optional<double>(finiteFraction(progress)));
}

void DonutProgressView::setProgress(std::optional<double> progress)
{
    if (progress)
        progress = finiteFraction(*progress);
    if (progress == m_progress)
        return;
    const qint64 now = m_clock.monotonicMs();
    const DonutState shown = currentState();
    if (progress.has_value() != m_progress.has_value())
        m_formStartMs = now; // the other form runs its start step
    m_fromProgress = shown.progress.value_or(0);
    m_changeMs = now;
    m_progress = progress;
    updateTicking();
    update();
}

DonutState DonutProgressView::currentState() const
{
    const double s = uiFontScaleOf(this);
    DonutState state{std::nullopt, m_lineWidth * s, trackColor, progressColor, 0, 1};
    const qint64 now = m_clock.monotonicMs();
    if (m_progress) {
        const double t = easeInOut(double(now - m_changeMs) / kGlideMs);
        state.progress = m_fromProgress + (*m_progress - m_fromProgress) * t;
        if (m_pulsing)
            state.arcOpacity = pulseOpacity(now - m_formStartMs);
    } else {
        state.rotation = spinnerRotation(now - m_formStartMs);
    }
    return state;
}

void DonutProgressView::updateTicking()
{
    const bool moving = !m_progress || m_pulsing || m_clock.monotonicMs() - m_changeMs < kGlideMs;
    if (moving && isVisible())
        m_frames.start();
    else if (!moving || !isVisible())
        m_frames.stop();
}

QSize DonutProgressView::sizeHint() const
{
    const int side = scaled(this, m_diameter);
    return {side, side};
}

void DonutProgressView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void DonutProgressView::showEvent(QShowEvent *event)
{
    updateTicking();
    QWidget::showEvent(event);
}

void DonutProgressView::hideEvent(QHideEvent *event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

void DonutProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDonut(painter, rect(), currentState());
    updateTicking();
}

int wholePercent(double progress)
{
    if (!std::isfinite(progress) || progress <= 0)
        return 0;
    return int(std::min(progress, 1.0) * 100);
}

AnimatedProgressPercentageText::AnimatedProgressPercentageText(double progress, QWidget *parent) : QLabel(parent)
{
    setProgress(progress);
}

void AnimatedProgressPercentageText::setProgress(double progress)
{
    setText(QStringLiteral("%1%").arg(wholePercent(progress)));
}

AnimatedEllipsis::AnimatedEllipsis(QWidget *parent) : AnimatedEllipsis(Clock::system(), parent) {}

AnimatedEllipsis::AnimatedEllipsis(Clock &clock, QWidget *parent) : QLabel(parent), m_clock(clock)
{
    m_shownMs = m_clock.monotonicMs();
    setText(QStringLiteral("..."));
    m_timer.setInterval(400);
    connect(&m_timer, &QTimer::timeout, this, &AnimatedEllipsis::refresh);
}

int AnimatedEllipsis::dotCountAfter(qint64 elapsedMs)
{
    static constexpr int kSequence[] = {3, 1, 2};
    return kSequence[(std::max<qint64>(0, elapsedMs) / 400) % 3];
}

void AnimatedEllipsis::refresh()
{
    setText(QString(dotCountAfter(m_clock.monotonicMs() - m_shownMs), u'.'));
}

void AnimatedEllipsis::showEvent(QShowEvent *event)
{
    m_shownMs = m_clock.monotonicMs();
    refresh();
    m_timer.start();
    QLabel::showEvent(event);
}

void AnimatedEllipsis::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QLabel::hideEvent(event);
}

} // namespace rc

#include "ui/DonutProgressView.h"

#include "ui/ScaledLength.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace rc {

DonutProgressView::DonutProgressView(double diameter, double lineWidth, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_lineWidth(lineWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DonutProgressView::setProgress(double progress)
{
    const double value = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    if (value == m_progress)
        return;
    m_progress = value;
    update();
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

void DonutProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = m_lineWidth * uiFontScaleOf(this);
    const double side = std::min(width(), height()) - line;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    QPen pen(trackColor, line);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    if (m_progress <= 0)
        return;
    pen.setColor(progressColor);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees.
    painter.drawArc(ring, 90 * 16, -qRound(m_progress * 360 * 16));
}

} // namespace rc

#include "ui/DraggableDivider.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace rc {
namespace {

QMetaProperty propertyOf(const RatioBinding &binding)
{
    if (!binding.owner)
        return {};
    const QMetaObject *meta = binding.owner->metaObject();
    return meta->property(meta->indexOfProperty(binding.property.constData()));
}

double clampRatio(double ratio, const DividerLimits &limits)
{
    if (ratio <= limits.minRatio)
        ratio = limits.minRatio;
    if (limits.maxRatio < ratio)
        ratio = limits.maxRatio;
    return ratio;
}

} // namespace

double draggedRatio(double startRatio, double translation, double total, const DividerLimits &limits)
{
    if (!(total > 0))
        return startRatio; // no length to divide: the drag has no effect
    double ratio = clampRatio(startRatio + translation / total, limits);
    if (limits.snapRatio && std::abs(ratio - *limits.snapRatio) <= limits.snapThresholdPoints / total)
        ratio = *limits.snapRatio;
    return ratio;
}

std::optional<double> resetRatio(const DividerLimits &limits)
{
    if (!limits.snapRatio)
        return std::nullopt;
    return clampRatio(*limits.snapRatio, limits);
}

DraggableDivider::DraggableDivider(Qt::Orientation orientation, RatioBinding binding, DividerLimits limits,
                                   std::optional<double> lineThickness, double lineInset, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation),
      m_binding(std::move(binding)),
      m_limits(limits),
      m_lineThickness(lineThickness),
      m_lineInset(lineInset)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    if (m_orientation == Qt::Vertical)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_dragStartRatio = ratio();
    const QMetaProperty property = propertyOf(m_binding);
    if (property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("boundRatioChanged()");
        QMetaObject::connect(m_binding.owner, property.notifySignalIndex(), this, slot);
    }
}

DraggableDivider::~DraggableDivider()
{
    popCursor();
}

double DraggableDivider::ratio() const
{
    const QMetaProperty property = propertyOf(m_binding);
    return property.isValid() ? property.read(m_binding.owner).toDouble() : 0.0;
}

void DraggableDivider::write(double value)
{
    const QMetaProperty property = propertyOf(m_binding);
    if (property.isValid())
        property.write(m_binding.owner, value);
}

void DraggableDivider::boundRatioChanged()
{
    if (!m_dragging)
        m_dragStartRatio = ratio();
}

QSize DraggableDivider::sizeHint() const
{
    const int bar = int(kBarThickness);
    return m_orientation == Qt::Vertical ? QSize(bar, 100) : QSize(100, bar);
}

double DraggableDivider::along(const QPointF &point) const
{
    return m_orientation == Qt::Vertical ? point.x() : point.y();
}

void DraggableDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint = event->position();
    m_dragging = false;
}

void DraggableDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - *m_pressPoint;
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < kDragThreshold)
        return;
    m_dragging = true;
    write(draggedRatio(m_dragStartRatio, along(event->position()) - along(*m_pressPoint), m_total, m_limits));
}

void DraggableDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressPoint.reset();
    if (m_dragging) {
        m_dragging = false;
        m_dragStartRatio = ratio();
    }
}

void DraggableDivider::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_orientation != Qt::Horizontal || event->button() != Qt::LeftButton)
        return;
    if (const auto reset = resetRatio(m_limits))
        write(*reset);
}

void DraggableDivider::enterEvent(QEnterEvent *)
{
    if (m_cursorPushed)
        return;
    QGuiApplication::setOverrideCursor(m_orientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    m_cursorPushed = true;
}

void DraggableDivider::leaveEvent(QEvent *)
{
    popCursor();
}

void DraggableDivider::popCursor()
{
    if (!m_cursorPushed)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_cursorPushed = false;
}

void DraggableDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_lineThickness) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const double t = *m_lineThickness;
    QRectF line;
    if (m_orientation == Qt::Vertical)
        line = QRectF((width() - t) / 2, m_lineInset, t, height() - 2 * m_lineInset);
    else
        line = QRectF(m_lineInset, (height() - t) / 2, width() - 2 * m_lineInset, t);
    painter.fillRect(line, Qt::black);
}

} // namespace rc

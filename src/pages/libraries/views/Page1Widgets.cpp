#include "pages/libraries/views/Page1Widgets.h"

#include "core/Localizable.h"
#include "ui/ScaleFollower.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace rc {

SymbolButton::SymbolButton(QString symbol, QColor color, QString tooltipKey, TextStyle style, QWidget *parent)
    : QToolButton(parent), m_symbol(std::move(symbol)), m_color(std::move(color)), m_style(style)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    if (!tooltipKey.isEmpty())
        setToolTip(localized(tooltipKey));
    new ScaleFollower(this, [this] { updateGeometry(); });
}

void SymbolButton::setColor(QColor color)
{
    m_color = std::move(color);
    update();
}

QSize SymbolButton::sizeHint() const
{
    const double side = QFontMetricsF(scaledFont(this, m_style)).height();
    return QSize(qCeil(side) + 4, qCeil(side) + 4);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const double side = QFontMetricsF(scaledFont(this, m_style)).height();
    const QRectF at((width() - side) / 2, (height() - side) / 2, side, side);
    symbols::paint(painter, at, m_symbol, m_color);
}

void setStyledFont(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight)
{
    new ScaleFollower(widget, [widget, style, weight] { widget->setFont(scaledFont(widget, style, weight)); });
}

QLabel *styledLabel(const QString &text, TextStyle style, QColor color, QWidget *parent,
                    std::optional<QFont::Weight> weight)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    setStyledFont(label, style, weight);
    return label;
}

namespace page1colors {
QColor panel() { return shellcolors::grey(0.12); }
QColor card() { return shellcolors::grey(0.16); }
QColor accentFill()
{
    QColor color = shellcolors::accent();
    color.setAlphaF(0.3f);
    return color;
}
} // namespace page1colors

void fillPage1Panel(QPainter &painter, const QRectF &r, Qt::Corner wideCorner)
{
    const bool left = wideCorner == Qt::BottomLeftCorner || wideCorner == Qt::TopLeftCorner;
    const bool top = wideCorner == Qt::TopLeftCorner || wideCorner == Qt::TopRightCorner;
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    QPainterPath corner;
    corner.addRect(QRectF(left ? r.left() : r.right() - 20, top ? r.top() : r.bottom() - 20, 20, 20));
    QPainterPath round;
    round.addRoundedRect(QRectF(left ? r.left() : r.right() - 40, top ? r.top() : r.bottom() - 40, 40, 40), 20, 20);
    shape = shape.subtracted(corner).united(round.intersected(corner));
    painter.fillPath(shape, page1colors::panel());
}

} // namespace rc

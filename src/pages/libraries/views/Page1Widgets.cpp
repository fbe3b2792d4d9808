#include "pages/libraries/views/Page1Widgets.h"

#include "core/Localizable.h"
#include "ui/ScaleFollower.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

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

} // namespace rc

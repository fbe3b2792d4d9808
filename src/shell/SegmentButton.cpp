#include "shell/SegmentButton.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace rc {
namespace {

const QColor kFill(0x2c, 0x2c, 0x2e);
const QColor kBorder(0x48, 0x48, 0x4c);
const QColor kChosenFill(0x00, 0x71, 0xe3);
const QColor kChosenDisabledFill(0x3a, 0x3a, 0x3c);
const QColor kDisabledText(0x6e, 0x6e, 0x73);

} // namespace

SegmentButton::SegmentButton(QWidget *parent) : QToolButton(parent) {}

QSize SegmentButton::sizeHint() const
{
    if (m_sizeHint.isValid() && m_measuredText == text())
        return m_sizeHint;
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // A text-only tool button's contents (its text and a space on either
    // side), the three pixels Qt adds to a tool button drawn in a box, the
    // padding and the border.
    const QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
    const int width = textSize.width() + metrics.horizontalAdvance(u' ') * 2;
    m_sizeHint = QSize(width + 3 + 2 * (kHorizontalPadding + 1), textSize.height() + 3 + 2 * (kVerticalPadding + 1));
    m_measuredText = text();
    return m_sizeHint;
}

QSize SegmentButton::minimumSizeHint() const
{
    return sizeHint();
}

void SegmentButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_sizeHint = QSize();
    QToolButton::changeEvent(event);
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    const bool chosen = isChecked();
    const bool enabled = isEnabled();
    const QColor fill = chosen ? (enabled ? kChosenFill : kChosenDisabledFill) : kFill;
    const QColor border = chosen ? fill : kBorder;
    const QRect area = rect();
    painter.fillRect(area, fill);
    painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), border);
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), border);
    painter.fillRect(QRect(area.left(), area.top() + 1, 1, area.height() - 2), border);
    painter.fillRect(QRect(area.right(), area.top() + 1, 1, area.height() - 2), border);

    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.rect = area.adjusted(kHorizontalPadding + 1, kVerticalPadding + 1, -(kHorizontalPadding + 1),
                                -(kVerticalPadding + 1));
    const QColor ink = !enabled ? kDisabledText : chosen ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
    option.palette.setColor(QPalette::ButtonText, ink);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
}

} // namespace rc

#include "ui/StackingRow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

namespace rc {

StackingRow::StackingRow(QWidget &row, QBoxLayout &layout) : QObject(&row), m_row(row), m_layout(layout)
{
    m_row.installEventFilter(this);
    follow();
}

int StackingRow::sideBySideWidth() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < m_layout.count(); ++i) {
        QLayoutItem *item = m_layout.itemAt(i);
        if (!item || item->isEmpty())
            continue;
        width += item->sizeHint().width();
        ++shown;
    }
    const QMargins margins = m_layout.contentsMargins();
    return width + std::max(0, shown - 1) * std::max(0, m_layout.spacing()) + margins.left() + margins.right();
}

bool StackingRow::isStacked() const
{
    return m_layout.direction() == QBoxLayout::TopToBottom;
}

bool StackingRow::eventFilter(QObject *watched, QEvent *event)
{
    // The row's width is its parent's to give; the items' preferred widths
    // change with their texts and the text size.
    if (watched == &m_row && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        follow();
    return QObject::eventFilter(watched, event);
}

void StackingRow::follow()
{
    const QBoxLayout::Direction wanted =
        m_row.width() < sideBySideWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_layout.direction() != wanted)
        m_layout.setDirection(wanted);
}

} // namespace rc

#include "ui/FocusEntry.h"

#include <QFocusEvent>
#include <QWidget>

namespace rc {

FocusEntry::FocusEntry(QWidget *widget, std::function<void()> entered)
    : QObject(widget), m_entered(std::move(entered))
{
    widget->installEventFilter(this);
}

bool FocusEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && m_entered) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason)
            m_entered();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rc

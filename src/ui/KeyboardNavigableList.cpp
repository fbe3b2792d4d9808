#include "ui/KeyboardNavigableList.h"

#include <QKeyEvent>

namespace rc {

namespace {
constexpr const char *kKeepsArrowKeys = "rcKeepsArrowKeys";
}

void keepArrowKeys(QWidget *view)
{
    view->setProperty(kKeepsArrowKeys, true);
}

bool keepsArrowKeys(const QWidget *widget)
{
    return widget && widget->property(kKeepsArrowKeys).toBool();
}

KeyboardNavigableModifier::KeyboardNavigableModifier(QAbstractItemView *view, std::function<void()> up,
                                                     std::function<void()> down, NavigableKeyActions actions,
                                                     std::function<void()> released)
    : QObject(view), m_up(std::move(up)), m_down(std::move(down)), m_actions(std::move(actions)),
      m_released(std::move(released))
{
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
    view->installEventFilter(this);
}

bool KeyboardNavigableModifier::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !key->isAutoRepeat() && m_released)
            m_released();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const std::function<void()> *action = nullptr;
    switch (key->key()) {
    case Qt::Key_Up: action = &m_up; break;
    case Qt::Key_Down: action = &m_down; break;
    case Qt::Key_Left: action = &m_actions.left; break;
    case Qt::Key_Right: action = &m_actions.right; break;
    case Qt::Key_Space: action = &m_actions.space; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: action = &m_actions.returnKey; break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: action = &m_actions.deleteKey; break;
    default: return false;
    }
    if (!*action)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the list takes the key before a window shortcut does
        return true;
    }
    (*action)();
    return true;
}

} // namespace rc

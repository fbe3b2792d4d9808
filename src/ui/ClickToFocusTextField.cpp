#include "ui/ClickToFocusTextField.h"

#include <QFocusEvent>

#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>

namespace rc {

NonAutoFocusTextField::NonAutoFocusTextField(QWidget *parent) : QLineEdit(parent)
{
    // Tab reaches it as any control; the window's first focus does not
    // (focusInEvent).
    setFocusPolicy(Qt::StrongFocus);
    setFrame(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setRelativeFont(this, 1.0);
}

void NonAutoFocusTextField::focusInEvent(QFocusEvent *event)
{
    // A window that becomes active without a focus of its own picks its
    // first control: not this field, unless the user was in it before.
    if (event->reason() == Qt::ActiveWindowFocusReason && !m_chosen) {
        QLineEdit::focusInEvent(event);
        if (!focusNextChild())
            clearFocus();
        return;
    }
    m_chosen = true;
    QLineEdit::focusInEvent(event);
}

void NonAutoFocusTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

ClickToFocusTextField::ClickToFocusTextField(const QString &placeholder, QWidget *parent)
    : NonAutoFocusTextField(parent)
{
    setAccessibleName(placeholder);
    setPlaceholderText(placeholder);
}

void ClickToFocusTextField::setBoundText(const QString &text)
{
    if (this->text() != text)
        setText(text);
}

ClickToDismissWindow::ClickToDismissWindow(QWidget *window) : QObject(window), m_window(window)
{
    // Presses go to the widget under the pointer, not to the window: the
    // filter watches them all and keeps to this window's.
    qApp->installEventFilter(this);
}

bool ClickToDismissWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_window)
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != m_window)
        return false;
    QWidget *editing = QApplication::focusWidget();
    if (!editing || editing->window() != m_window
        || !(qobject_cast<QLineEdit *>(editing) || qobject_cast<QTextEdit *>(editing)))
        return false;
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (qobject_cast<NonAutoFocusTextField *>(w))
            return false;
    }
    editing->clearFocus();
    m_window->setFocus(Qt::OtherFocusReason);
    return false; // the press still reaches what it was aimed at
}

} // namespace rc

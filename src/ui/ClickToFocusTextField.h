#pragma once

#include <QLineEdit>
#include <QPointer>

namespace rc {

// A single-line field that a window never starts with the caret in: the
// keyboard comes to it by a click or by Tab, as to any control, never by the
// window's own choice of a first focus. Return ends the editing (the window
// gets the keyboard back). Its font is the body font at the window's text
// size.
class NonAutoFocusTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit NonAutoFocusTextField(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_chosen = false; // the user has put the keyboard here once
};

// The field bound to a text its owner keeps: textEdited() reports every
// keystroke; setBoundText() writes only a different text, so typing (caret,
// selection) is never disturbed by the owner's echo.
class ClickToFocusTextField final : public NonAutoFocusTextField
{
    Q_OBJECT

public:
    ClickToFocusTextField(const QString &placeholder, QWidget *parent = nullptr);
    void setBoundText(const QString &text);
};

// Installed by a window: a left or right press while a text field of the
// window is being edited, outside every NonAutoFocusTextField, ends that
// editing and is still delivered. A press inside such a field, other
// buttons and every other event are left alone.
class ClickToDismissWindow final : public QObject
{
    Q_OBJECT

public:
    explicit ClickToDismissWindow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace rc

#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace rc {

// Runs `entered` each time the keyboard brings the focus into `widget` (Tab,
// Shift+Tab, a shortcut, the window coming back), not a mouse press, whose
// click says itself where the keys go. For a list the window's key routing
// serves: the list Tab lands on is the one the arrows then step. A child of
// the widget.
class KeyboardFocusEntry final : public QObject
{
    Q_OBJECT

public:
    KeyboardFocusEntry(QWidget *widget, std::function<void()> entered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_entered;
};

} // namespace rc

#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace rc {

// Runs `entered` each time the focus comes into `widget` (Tab, Shift+Tab, a
// shortcut, a click, the window coming back), but not when a popup hands it
// back. For a list the window's key routing serves: the list the focus is
// in is the one the arrows then step. A child of the widget.
class FocusEntry final : public QObject
{
    Q_OBJECT

public:
    FocusEntry(QWidget *widget, std::function<void()> entered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_entered;
};

} // namespace rc

#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace rc::page3 {

// The small red button under an assigned list that empties it; what
// emptying means is the host's action.
class ClearListButton : public QWidget
{
    Q_OBJECT
public:
    explicit ClearListButton(std::function<void()> onClear, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }

private:
    QPushButton *m_button;
};

} // namespace rc::page3

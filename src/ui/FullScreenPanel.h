#pragma once

#include <QWidget>

#include <functional>

class QScreen;

namespace rc {

// The window of the full-screen media viewer: borderless, black, above every
// other window, covering one screen. A key that none of its widgets takes
// sounds the bell and goes no further. The main window's key routing leaves
// alone every key while such a panel is active.
class FullScreenPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FullScreenPanel(QWidget *parent = nullptr);

    // Covers `screen` (the primary screen when null), comes to the front and
    // takes the keyboard.
    void presentOn(QScreen *screen);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Calls onClose once for each time its window closes. Created with its
// callback; it lives as long as the window it watches (its parent).
class WindowCloseDelegate : public QObject
{
    Q_OBJECT

public:
    WindowCloseDelegate(QWidget &window, std::function<void()> onClose);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onClose;
    bool m_closeRequested = false;
};

// The delegate of a full-screen panel: lets the page screen clean up.
class FullScreenWindowDelegate final : public WindowCloseDelegate
{
    Q_OBJECT
public:
    using WindowCloseDelegate::WindowCloseDelegate;
};

// The delegate of the manage-media window: lets page 1 react to its closing.
class AutoRelinkWindowDelegate final : public WindowCloseDelegate
{
    Q_OBJECT
public:
    using WindowCloseDelegate::WindowCloseDelegate;
};

} // namespace rc

#include "ui/FullScreenPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace rc {

FullScreenPanel::FullScreenPanel(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fullScreenPanel"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
}

void FullScreenPanel::presentOn(QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
}

void FullScreenPanel::keyPressEvent(QKeyEvent *event)
{
    // Reaching the panel itself means no widget of the viewer took the key.
    QApplication::beep();
    event->accept();
}

WindowCloseDelegate::WindowCloseDelegate(QWidget &window, std::function<void()> onClose)
    : QObject(&window), m_onClose(std::move(onClose))
{
    window.installEventFilter(this);
}

bool WindowCloseDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the close request before the window decides on it: the
    // window closes when the hide that follows an accepted request comes, at
    // once. A refused request, or a second one for a window already closed,
    // hides nothing.
    switch (event->type()) {
    case QEvent::Close:
        m_closeRequested = true;
        QMetaObject::invokeMethod(this, [this] { m_closeRequested = false; }, Qt::QueuedConnection);
        break;
    case QEvent::Hide:
        if (m_closeRequested) {
            m_closeRequested = false;
            if (m_onClose)
                m_onClose();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rc

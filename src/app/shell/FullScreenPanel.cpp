#include "app/shell/FullScreenPanel.h"

#include <QApplication>
#include <QCloseEvent>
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
    if (event->type() == QEvent::Close && static_cast<QCloseEvent *>(event)->isAccepted() && m_onClose)
        m_onClose();
    return QObject::eventFilter(watched, event);
}

} // namespace rc

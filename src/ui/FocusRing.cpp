#include "ui/FocusRing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace rc {
namespace {

FocusRing *g_ring = nullptr;

// Keys by which a keyboard user moves or acts: after one, the focus is the
// keyboard's and is shown.
bool isKeyboardNavigation(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return key.modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    }
}

} // namespace

QColor focusRingColour()
{
    return QColor(255, 255, 255);
}

FocusRingOverlay::FocusRingOverlay(QWidget *target) : QWidget(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(focusRingColour(), FocusRing::kWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = FocusRing::kWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
}

FocusRing::FocusRing(QObject *parent) : QObject(parent) {}

void FocusRing::install(QApplication &application)
{
    if (g_ring)
        return;
    g_ring = new FocusRing(&application);
    application.installEventFilter(g_ring);
    connect(&application, &QApplication::focusChanged, g_ring, [](QWidget *, QWidget *now) {
        if (g_ring->m_keyboardMode)
            g_ring->follow(now);
        else
            g_ring->hideRing();
    });
}

FocusRing *FocusRing::instance()
{
    return g_ring;
}

QWidget *FocusRing::ringedWidget() const
{
    return m_overlay && m_overlay->isVisible() ? m_overlay->parentWidget() : nullptr;
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isKeyboardNavigation(static_cast<const QKeyEvent &>(*event)) && !m_keyboardMode) {
            m_keyboardMode = true;
            // The focus may stay where it is (an arrow in a list): show it
            // there, once the key has done its work.
            QMetaObject::invokeMethod(this, [this] {
                if (m_keyboardMode)
                    follow(QApplication::focusWidget());
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboardMode) {
            m_keyboardMode = false;
            hideRing();
        }
        break;
    case QEvent::Resize:
        if (m_overlay && watched == m_overlay->parentWidget())
            m_overlay->setGeometry(m_overlay->parentWidget()->rect());
        break;
    case QEvent::ChildAdded:
        // A child the widget gains later would cover the ring.
        if (m_overlay && watched == m_overlay->parentWidget() && m_overlay->isVisible())
            QMetaObject::invokeMethod(m_overlay.data(), &QWidget::raise, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::follow(QWidget *focus)
{
    if (!focus || focus->focusPolicy() == Qt::NoFocus || !focus->isVisible()) {
        hideRing();
        return;
    }
    if (!m_overlay) {
        m_overlay = new FocusRingOverlay(focus);
    } else if (m_overlay->parentWidget() != focus) {
        m_overlay->hide();
        m_overlay->setParent(focus);
    }
    m_overlay->setGeometry(focus->rect());
    m_overlay->raise();
    m_overlay->show();
}

void FocusRing::hideRing()
{
    if (m_overlay)
        m_overlay->hide();
}

} // namespace rc

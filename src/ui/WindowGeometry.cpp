#include "ui/WindowGeometry.h"

#include "appservices/UserDefaults.h"
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace rc {

WindowGeometryKeeper::WindowGeometryKeeper(QWidget &window, UserDefaults &store, QString key, QWidget *owner)
    : QObject(&window), m_window(window), m_store(store), m_key(std::move(key)), m_owner(owner)
{
    const QByteArray stored = QByteArray::fromBase64(m_store.value(m_key).toString().toLatin1());
    // Qt moves a geometry whose screen has gone onto one that is there.
    m_restored = !stored.isEmpty() && m_window.restoreGeometry(stored);
    m_window.installEventFilter(this);
}

void WindowGeometryKeeper::store()
{
    m_store.setValue(m_key, QString::fromLatin1(m_window.saveGeometry().toBase64()));
}

bool WindowGeometryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The first time only, and only without a place of its own:
            // later showings keep wherever the user put it.
            if (!m_placed && !m_restored && m_owner && m_owner->isVisible())
                placeOver(&m_window, m_owner);
            m_placed = true;
            break;
        case QEvent::Hide:
        case QEvent::Close:
            if (m_placed)
                store();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void placeOver(QWidget *window, const QWidget *owner)
{
    if (!window || !owner)
        return;
    const QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    QRect frame = window->frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    if (screen)
        frame = rectInside(frame, screen->availableGeometry());
    window->move(frame.topLeft());
}

} // namespace rc

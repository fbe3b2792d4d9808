#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace rc::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The action a click on the notice itself invokes.
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotifications::DesktopNotifications()
    : DesktopNotifications(QDBusConnection::sessionBus())
{
}

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString desktopEntry)
    : m_bus(std::move(bus)), m_desktopEntry(std::move(desktopEntry))
{
    if (!m_bus.isConnected())
        return;
    // Naming the service makes the bus deliver only what its owner sends:
    // another client cannot click our notices.
    m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                  SLOT(handleActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kService, QStringLiteral("ActivationToken"), this,
                  SLOT(handleActivationToken(uint, QString)));
    m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                  SLOT(handleClosed(uint, uint)));
}

DesktopNotifications &DesktopNotifications::shared()
{
    static DesktopNotifications notifications;
    return notifications;
}

void DesktopNotifications::ensureAuthorization(std::function<void(bool)> done) const
{
    if (!m_bus.isConnected()) {
        done(false);
        return;
    }
    auto message = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         const QDBusPendingReply<QString, QString, QString, QString> reply = *finished;
                         done(!reply.isError());
                         finished->deleteLater();
                     });
}

void DesktopNotifications::post(bool granted, const QString &title, const QString &body) const
{
    if (!granted || !m_bus.isConnected())
        return;
    auto message = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The desktop entry names the icon too: both are the application's id.
    const QString entry = m_desktopEntry.isEmpty() ? QGuiApplication::desktopFileName() : m_desktopEntry;
    QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    if (!entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    // replaces_id 0: every notice is a new one, the second never hides the first.
    message << QCoreApplication::applicationName() << quint32(0) << entry << title << body
            << QStringList{kDefaultAction, QCoreApplication::applicationName()} << hints << qint32(-1);
    // The answer is the notice's id, which a click names; the watcher goes
    // with this object.
    auto *self = const_cast<DesktopNotifications *>(this);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), self);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, self, [self, watcher] {
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            self->m_posted.insert(reply.value());
        watcher->deleteLater();
    });
}

void DesktopNotifications::setActivationHandler(std::function<void()> activated)
{
    m_activated = std::move(activated);
}

void DesktopNotifications::handleActionInvoked(uint id, const QString &action)
{
    if (action != kDefaultAction || !m_posted.contains(id))
        return;
    if (m_activated)
        m_activated();
}

void DesktopNotifications::handleActivationToken(uint id, const QString &token)
{
    // Sent just before the action: on Wayland the window may take the
    // focus only with it.
    if (m_posted.contains(id) && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void DesktopNotifications::handleClosed(uint id, uint)
{
    m_posted.remove(id);
}

} // namespace rc::platform

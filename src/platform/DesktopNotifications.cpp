#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace rc::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifications::DesktopNotifications()
    : DesktopNotifications(QDBusConnection::sessionBus())
{
}

DesktopNotifications::DesktopNotifications(QDBusConnection bus)
    : m_bus(std::move(bus))
{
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
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // replaces_id 0: every notice is a new one, the second never hides the first.
    message << QCoreApplication::applicationName() << quint32(0) << QString() << title << body << QStringList()
            << hints << qint32(-1);
    m_bus.asyncCall(message);
}

} // namespace rc::platform

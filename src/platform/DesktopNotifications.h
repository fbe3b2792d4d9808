#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

namespace rc::platform {

// Local user notifications through the freedesktop.org notification service
// (org.freedesktop.Notifications) on the session bus. Notifying counts as
// authorized when the service answers; where no bus or no service is
// reachable nothing is ever sent. Every call is asynchronous: the GUI thread
// never waits on the bus, and failures are dropped as the caller wants.
class DesktopNotifications
{
public:
    DesktopNotifications(); // the session bus
    explicit DesktopNotifications(QDBusConnection bus);

    // Calls `done` once, on the calling thread's event loop, with whether
    // the service answers (GetServerInformation).
    void ensureAuthorization(std::function<void(bool granted)> done) const;
    // Posts when `granted`; each notice is new (replaces none) and carries the
    // default sound hint. Nothing when not granted or without a bus.
    void post(bool granted, const QString &title, const QString &body) const;

    static DesktopNotifications &shared();

private:
    QDBusConnection m_bus;
};

} // namespace rc::platform

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace rc::platform {

// Local user notifications through the freedesktop.org notification service
// (org.freedesktop.Notifications) on the session bus. Notifying counts as
// authorized when the service answers; where no bus or no service is
// reachable nothing is ever sent. Every call is asynchronous: the GUI thread
// never waits on the bus, and failures are dropped as the caller wants.
//
// A notice names the application's desktop entry (the "desktop-entry" hint,
// from which GNOME Shell and Plasma take its icon, grouping and settings),
// its icon, and a default action: clicking it calls the activation handler,
// which brings the window forward. Only the service's owner is listened to,
// and only for notices this object posted.
class DesktopNotifications final : public QObject
{
    Q_OBJECT

public:
    DesktopNotifications(); // the session bus
    // `desktopEntry` empty: the application's (QGuiApplication's desktop
    // file name) at each notice.
    explicit DesktopNotifications(QDBusConnection bus, QString desktopEntry = {});

    // Calls `done` once, on the calling thread's event loop, with whether
    // the service answers (GetServerInformation).
    void ensureAuthorization(std::function<void(bool granted)> done) const;
    // Posts when `granted`; each notice is new (replaces none) and carries the
    // default sound hint. Nothing when not granted or without a bus.
    void post(bool granted, const QString &title, const QString &body) const;

    // What a click on one of the notices does (GUI thread); empty: nothing.
    void setActivationHandler(std::function<void()> activated);

    static DesktopNotifications &shared();

private slots:
    void handleActionInvoked(uint id, const QString &action);
    void handleActivationToken(uint id, const QString &token);
    void handleClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_desktopEntry;
    // The ids the service gave our notices, until it closes them.
    mutable QSet<uint> m_posted;
    std::function<void()> m_activated;
};

} // namespace rc::platform

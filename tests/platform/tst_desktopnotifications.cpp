// A notice reaches the desktop's notification service with the desktop
// entry, the icon and a default action; a click on it (the service's
// ActionInvoked) calls the activation handler, only for our notices and
// only when the service itself says so. Against a notification server of
// the test's own on a private bus (dbus-daemon with a configuration of its
// own), never the session's.

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using rc::platform::DesktopNotifications;

namespace {

struct Notice {
    QString application;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

} // namespace

// The service's side of org.freedesktop.Notifications, as GNOME Shell and
// Plasma answer it.
class FakeNotificationServer final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Notice> notices;

public slots:
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        notices.append({application, replaces, icon, summary, body, actions, hints});
        return uint(100 + notices.size());
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("Reelcask tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

class TestDesktopNotifications : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    FakeNotificationServer m_server;
    std::unique_ptr<DesktopNotifications> m_notifications;
    int m_activations = 0;

    QDBusConnection serverBus() const { return QDBusConnection(QStringLiteral("rc-notifications-server")); }

    // What the service sends when the user clicks the notice `id` (or
    // one of its buttons), from `bus`.
    static void click(QDBusConnection bus, uint id, const QString &action)
    {
        QDBusMessage token = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("ActivationToken"));
        token << id << QStringLiteral("token-%1").arg(id);
        bus.send(token);
        QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"),
                                                          QStringLiteral("ActionInvoked"));
        invoked << id << action;
        bus.send(invoked);
    }

    // A posted notice, answered by the server; its id.
    uint postOne()
    {
        const qsizetype before = m_server.notices.size();
        bool granted = false;
        bool answered = false;
        m_notifications->ensureAuthorization([&](bool ok) {
            granted = ok;
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, 10000) || !granted)
            return 0;
        m_notifications->post(true, QStringLiteral("Transfer complete"), QStringLiteral("3 files copied"));
        if (!QTest::qWaitFor([&] { return m_server.notices.size() > before; }, 10000))
            return 0;
        // The id comes back to the poster before any click can name it.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return uint(100 + m_server.notices.size());
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QCoreApplication::setApplicationName(QStringLiteral("Reelcask"));
        QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Any client may own any name and send anything: the test itself
        // plays the service and an impostor.
        const QString text = QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:path=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
        config.write(text.arg(m_folder.filePath(QStringLiteral("bus"))).toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());

        QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("rc-notifications-server"));
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

        QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("rc-notifications-client"));
        QVERIFY(client.isConnected());
        m_notifications = std::make_unique<DesktopNotifications>(client, QStringLiteral("com.Quillmoor.reelcask"));
        m_notifications->setActivationHandler([this] { ++m_activations; });
    }

    void cleanupTestCase()
    {
        m_notifications.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("rc-notifications-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rc-notifications-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rc-notifications-impostor"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void init() { m_activations = 0; }

    // GNOME Shell and Plasma take the icon, grouping and settings from the
    // desktop entry; the default action makes the notice clickable.
    void aNoticeNamesTheApplicationAndOffersADefaultAction()
    {
        QVERIFY(postOne());
        const Notice &notice = m_server.notices.last();
        QCOMPARE(notice.application, QStringLiteral("Reelcask"));
        QCOMPARE(notice.replaces, 0u);
        QCOMPARE(notice.icon, QStringLiteral("com.Quillmoor.reelcask"));
        QCOMPARE(notice.summary, QStringLiteral("Transfer complete"));
        QCOMPARE(notice.body, QStringLiteral("3 files copied"));
        QCOMPARE(notice.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.Quillmoor.reelcask"));
        QCOMPARE(notice.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        QCOMPARE(notice.actions.size(), 2);
        QCOMPARE(notice.actions.first(), QStringLiteral("default"));
    }

    // A click brings the window forward only when it is the service's click
    // on the notice itself, for a notice of ours.
    void onlyTheServicesClickOnOurNoticeActivates_data()
    {
        QTest::addColumn<QString>("from");   // server, impostor
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<int>("activations");
        QTest::newRow("the service's click on our notice") << "server" << "default" << true << 1;
        QTest::newRow("another button of it") << "server" << "reply" << true << 0;
        QTest::newRow("a notice of another application") << "server" << "default" << false << 0;
        QTest::newRow("another client sending the signal") << "impostor" << "default" << true << 0;
    }
    void onlyTheServicesClickOnOurNoticeActivates()
    {
        QFETCH(QString, from);
        QFETCH(QString, action);
        QFETCH(bool, ours);
        QFETCH(int, activations);
        const uint id = postOne();
        QVERIFY(id);
        QDBusConnection bus = serverBus();
        if (from == QLatin1String("impostor")) {
            bus = QDBusConnection::connectToBus(m_address, QStringLiteral("rc-notifications-impostor"));
            QVERIFY(bus.isConnected());
        }
        qunsetenv("XDG_ACTIVATION_TOKEN");
        click(bus, ours ? id : id + 1000, action);
        // The marker that the click has arrived, or never will: the bus has
        // routed the sender's signals once it answers the sender, and has
        // queued them to the client once it answers the client.
        QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
        QDBusConnection client(QStringLiteral("rc-notifications-client"));
        QVERIFY(client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        QCOMPARE(m_activations, activations);
        // The token the service sends before any action on our notice lets
        // a Wayland window take the focus; nobody else's is taken.
        const bool theServiceOnOurs = from == QLatin1String("server") && ours;
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"),
                 theServiceOnOurs ? QStringLiteral("token-%1").arg(id).toUtf8() : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"

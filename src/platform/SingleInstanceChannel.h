#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace rc::platform {

class LocalSocketConnection;

// The line between a running copy of the application and a second one started
// while it runs: a local socket named after the bundle identifier and the
// user ("<identifier>.<uid>", in the session's runtime folder, else in a
// folder of the user's own in the cache or home folder), open to this user
// only. Both ends check that the other
// process runs as this user (its credentials on the socket), so a socket
// another user planted under the name is never handed a URL. The first copy listens; a later copy connects, learns the first
// copy's process id, asks it to come forward and hands it the URLs it was
// asked to open.
//
// The talk is a few lines of text: the primary greets with "pid <n>"; the
// secondary sends "activate", then one "open <url>" per URL and "done", and
// the primary answers "ok" once it has taken them. A peer that sends more than
// 64 KiB or a line that is not one of these is dropped. Main thread only.
// On the system's own socket calls, not Qt Network's local sockets: the
// channel is opened before the main window's first paint, and Qt Network
// is loaded by nothing else before it.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    explicit SingleInstanceChannel(QString serverName, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;
    Q_DISABLE_COPY_MOVE(SingleInstanceChannel)

    // "<bundleIdentifier>.<uid of this process>", in $XDG_RUNTIME_DIR when
    // it is this user's folder. Without one, in a folder of this user's own,
    // "<bundleIdentifier>-<uid>", in the first of `privateBases` (by default
    // the cache folder, $XDG_CACHE_HOME, made when missing, then the home
    // folder, where the name starts with a dot) that is this user's and
    // closed to writes by others. That folder is made with mode 0700, or,
    // when it exists, used only if it is a real folder (not a link) owned by
    // this user, and then closed to others. The shared temporary folder is
    // never used: anybody can take a name there. Empty, with the reasons in
    // `why`, when no such folder can be had.
    static QString serverNameFor(const QString &bundleIdentifier, const QStringList &privateBases = {},
                                 QString *why = nullptr);

    // How long a copy that took the connection may take to greet: its main
    // thread may be busy with its start (a loaded machine was seen to take
    // 16 s over it).
    static constexpr int kGreetingTimeoutMs = 60000;

    // Looks for a running copy. True when one answers: the channel then holds
    // the connection and primaryProcessId() is known. A socket left behind
    // by a copy that ended without closing it refuses the connection within
    // `connectTimeoutMs`, so it makes no copy secondary; a copy that took it
    // is waited for up to `greetingTimeoutMs`. False too when it never
    // greets; listen() then refuses the name it still holds.
    bool connectToPrimary(int connectTimeoutMs = 500, int greetingTimeoutMs = kGreetingTimeoutMs);
    qint64 primaryProcessId() const { return m_primaryPid; }

    // Listens as the first copy, replacing a socket file left behind by a
    // copy that ended. A socket that still takes connections belongs to a
    // running copy and is never removed. The socket is open to this user
    // only, and removed when the channel goes. False, with failureReason(),
    // when the name cannot be had: the caller must not run unguarded.
    bool listen();
    const QString &failureReason() const { return m_failure; }

    // Secondary side, after connectToPrimary().
    void sendActivate();
    // Sends the URLs and "done"; handOverFinished follows the primary's "ok"
    // or the end of the connection, whichever comes first.
    void sendOpenRequest(const QStringList &urls);

signals:
    // Primary side: a second copy started.
    void activationRequested();
    // Primary side: the URLs a second copy was asked to open, in its order.
    void openRequested(const QStringList &urls);
    // Secondary side.
    void handOverFinished();

private:
    struct PeerState;

    void acceptConnection();
    void readFromPeer(LocalSocketConnection *peer, PeerState &state);
    void readFromPrimary();

    QString m_serverName;
    int m_listening = -1;
    QSocketNotifier *m_acceptor = nullptr;
    QPointer<LocalSocketConnection> m_toPrimary;
    qint64 m_primaryPid = -1;
    QString m_failure;
};

} // namespace rc::platform

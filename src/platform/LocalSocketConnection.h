#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace rc::platform {

// One connected local (Unix-domain) stream socket, read and written without
// blocking through the event loop: what the single-instance channel needs of
// QLocalSocket, on the system's own calls. Qt Network was loaded by every
// start before the main window's first paint for that channel alone (with
// it Kerberos, GSSAPI and libproxy: 9 shared objects). Main thread only.
class LocalSocketConnection : public QObject
{
    Q_OBJECT

public:
    // Takes `fd`, a connected socket, and closes it when done.
    explicit LocalSocketConnection(int fd, QObject *parent = nullptr);
    ~LocalSocketConnection() override;
    Q_DISABLE_COPY_MOVE(LocalSocketConnection)

    // Connects to the socket at `path`; waits up to `timeoutMs` while its
    // listener's queue is full. Null when nobody listens there (a file left
    // behind refuses at once) or the wait ends.
    static std::unique_ptr<LocalSocketConnection> connectTo(const QString &path, int timeoutMs,
                                                            QObject *parent = nullptr);

    bool isConnected() const { return m_fd >= 0; }
    // Whether the process at the other end runs as this user (its
    // credentials on the socket).
    bool peerIsThisUser() const;

    // Queued and sent as the socket takes it.
    void write(const QByteArray &bytes);
    // Blocks until what is queued has been sent, at most `timeoutMs`.
    void flush(int timeoutMs = 1000);

    bool canReadLine() const { return m_in.contains('\n'); }
    // The next line with its '\n'; empty when no whole line has come.
    QByteArray readLine();
    qsizetype bytesAvailable() const { return m_in.size(); }
    // Blocks until something more arrives, at most `timeoutMs`; false when
    // nothing did (the wait ended, or the other end closed).
    bool waitForReadyRead(int timeoutMs);

    // Closes the socket; disconnected() follows when it was open.
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    // Reads what waits (up to a bound per call); true when something came.
    bool readAvailable();
    void sendQueued();
    void closeSocket();

    int m_fd;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    bool m_ended = false;
};

} // namespace rc::platform

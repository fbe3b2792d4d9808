#include "platform/LocalSocketConnection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rc::platform {
namespace {

// What one readable notice takes at most: the channel drops a peer long
// before this much has come.
constexpr qsizetype kReadPerNotice = 128 * 1024;

// Waits for `events` on `fd` up to `timeoutMs`; what came, 0 when the wait
// ended.
short pollFor(int fd, short events, int timeoutMs)
{
    pollfd waiting{fd, events, 0};
    for (;;) {
        const int result = ::poll(&waiting, 1, timeoutMs);
        if (result > 0)
            return waiting.revents;
        if (result == 0 || errno != EINTR)
            return 0;
    }
}

} // namespace

LocalSocketConnection::LocalSocketConnection(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_readable = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, [this] {
        if (readAvailable())
            emit readyRead();
        // The slot may have closed it.
        if (m_ended && isConnected())
            abort();
    });
    m_writable = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &LocalSocketConnection::sendQueued);
}

LocalSocketConnection::~LocalSocketConnection()
{
    closeSocket();
}

std::unique_ptr<LocalSocketConnection> LocalSocketConnection::connectTo(const QString &path, int timeoutMs,
                                                                        QObject *parent)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof address.sun_path))
        return nullptr;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return std::make_unique<LocalSocketConnection>(fd, parent);
        if (errno == EINTR)
            continue;
        // A listener whose queue is full, its main thread busy: asked again
        // until the wait ends. A file nobody listens on refuses at once.
        if (errno != EAGAIN || deadline.hasExpired())
            break;
        ::poll(nullptr, 0, 5);
    }
    ::close(fd);
    return nullptr;
}

bool LocalSocketConnection::peerIsThisUser() const
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (m_fd < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

void LocalSocketConnection::write(const QByteArray &bytes)
{
    if (!isConnected())
        return;
    m_out += bytes;
    sendQueued();
}

void LocalSocketConnection::flush(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (isConnected() && !m_out.isEmpty() && !deadline.hasExpired()) {
        if (pollFor(m_fd, POLLOUT, int(qMax<qint64>(1, deadline.remainingTime()))) == 0)
            continue;
        sendQueued();
    }
}

void LocalSocketConnection::sendQueued()
{
    while (isConnected() && !m_out.isEmpty()) {
        // Never a SIGPIPE for a peer that has gone: the call fails instead.
        const ssize_t sent = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            m_out.remove(0, sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            m_writable->setEnabled(true);
            return;
        }
        abort();
        return;
    }
    if (m_writable)
        m_writable->setEnabled(false);
}

QByteArray LocalSocketConnection::readLine()
{
    const qsizetype end = m_in.indexOf('\n');
    if (end < 0)
        return {};
    QByteArray line = m_in.left(end + 1);
    m_in.remove(0, end + 1);
    return line;
}

bool LocalSocketConnection::readAvailable()
{
    bool got = false;
    char chunk[16 * 1024];
    qsizetype taken = 0;
    while (isConnected() && !m_ended && taken < kReadPerNotice) {
        const ssize_t read = ::read(m_fd, chunk, sizeof chunk);
        if (read > 0) {
            m_in.append(chunk, read);
            taken += read;
            got = true;
        } else if (read == 0) {
            m_ended = true;
        } else if (errno == EINTR) {
            continue;
        } else {
            // Nothing more for now (EAGAIN), or a connection reset: ended.
            m_ended = errno != EAGAIN;
            break;
        }
    }
    return got;
}

bool LocalSocketConnection::waitForReadyRead(int timeoutMs)
{
    if (!isConnected() || pollFor(m_fd, POLLIN, timeoutMs) == 0)
        return false;
    const bool got = readAvailable();
    if (m_ended)
        abort();
    return got;
}

void LocalSocketConnection::abort()
{
    if (!isConnected())
        return;
    closeSocket();
    emit disconnected();
}

void LocalSocketConnection::closeSocket()
{
    if (m_fd < 0)
        return;
    // Unregistered before the descriptor is closed and its number reused.
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    m_out.clear();
}

} // namespace rc::platform

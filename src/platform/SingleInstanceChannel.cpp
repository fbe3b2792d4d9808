#include "platform/SingleInstanceChannel.h"

#include "platform/LocalSocketConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace rc::platform {
namespace {

QByteArray line(const QByteArray &text)
{
    return text + '\n';
}

std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

// Whether a listening socket stands at `path`, answering or not: a connection
// is taken (or waits in its queue). Never blocks.
bool acceptsConnections(const QString &path)
{
    const auto address = addressOf(path);
    if (!address)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address);
    const bool accepts = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return accepts;
}

// A socket listening at `path`, open to this user only; -1 with errno set
// when it cannot be made (EADDRINUSE: a file stands at the name).
int listenAt(const QString &path)
{
    const auto address = addressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Connecting takes write permission on the socket: none for the group
    // or others (the folder is this user's alone as well).
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0
        || ::chmod(address->sun_path, 0600) != 0 || ::listen(fd, 50) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

// What a second copy has said so far: its URLs gather until "done".
struct SingleInstanceChannel::PeerState {
    QStringList pending;
    qint64 received = 0;
};

SingleInstanceChannel::SingleInstanceChannel(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    if (m_listening < 0)
        return;
    // The next copy then finds nobody at the name rather than a file that
    // refuses it.
    m_acceptor->setEnabled(false);
    ::close(m_listening);
    ::unlink(QFile::encodeName(m_serverName).constData());
}

namespace {

// A folder in which no other user can make, rename or remove a name: one
// of this user's, not open to writes by the group or others. Followed
// when it is a link (a cache folder linked to another disk is common).
std::optional<QString> whyNotClosed(const QString &base, uid_t self)
{
    struct stat status {};
    if (::stat(QFile::encodeName(base).constData(), &status) != 0)
        return QStringLiteral("%1: %2").arg(base, qt_error_string(errno));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder").arg(base);
    if (status.st_uid != self)
        return QStringLiteral("%1 belongs to another user").arg(base);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is open to other users").arg(base);
    return std::nullopt;
}

// `folder`, a folder of this user's own: made with mode 0700, or, when it
// exists, used only if it is a real folder (not a link) owned by this user,
// and then closed to others. The reason when it cannot be had.
bool fitsASocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

std::optional<QString> whyNotOwnFolder(const QString &folder, uid_t self)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1: %2").arg(folder, qt_error_string(errno));
    // Opened without following a link, so that what is checked is what is used.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 is not a folder of its own: %2").arg(folder, qt_error_string(errno));
    struct stat status {};
    const bool ours = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == self;
    // Ours, but left open by hand: closed again.
    const bool closed = ours && ((status.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours)
        return QStringLiteral("%1 belongs to another user").arg(folder);
    if (!closed)
        return QStringLiteral("%1 cannot be closed to other users: %2").arg(folder, qt_error_string(errno));
    return std::nullopt;
}

} // namespace

QString SingleInstanceChannel::serverNameFor(const QString &bundleIdentifier, const QStringList &privateBases,
                                             QString *why)
{
    // Per user: two people logged in on one machine each run their own copy.
    // In the user's own runtime folder when the session has one, where
    // nobody else can make a file.
    const uid_t self = ::getuid();
    const QString name = bundleIdentifier + QLatin1Char('.') + QString::number(self);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QStringList reasons;
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == self) {
        const QString socket = QDir(runtime).filePath(name);
        // A socket's path has room for 107 bytes: a runtime folder too deep
        // for it gives way to the folders below, as a deep cache folder does.
        if (fitsASocketAddress(socket))
            return socket;
        reasons.append(QStringLiteral("%1 is too long for a socket").arg(socket));
    }

    // Else in a folder of the user's own inside the user's cache folder, then
    // inside the home folder: folders where no other user can take the name
    // first, as anybody can in the shared temporary folder.
    QStringList bases = privateBases;
    if (bases.isEmpty())
        bases = {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), QDir::homePath()};
    const QString folderName = bundleIdentifier + QLatin1Char('-') + QString::number(self);
    for (qsizetype i = 0; i < bases.size(); ++i) {
        const QString &base = bases[i];
        if (base.isEmpty())
            continue;
        // The cache folder, made on first use as every program does, closed.
        if (i == 0 && !QFileInfo::exists(base) && QDir().mkpath(base))
            ::chmod(QFile::encodeName(base).constData(), 0700);
        if (const auto refused = whyNotClosed(base, self)) {
            reasons.append(*refused);
            continue;
        }
        // Hidden in the home folder; the cache folder is hidden itself.
        const QString folder = QDir(base).filePath(i == 0 ? folderName : QLatin1Char('.') + folderName);
        const QString socket = QDir(folder).filePath(name);
        // A socket's path has room for 107 bytes: a deep cache folder gives
        // way to the home folder.
        if (!fitsASocketAddress(socket)) {
            reasons.append(QStringLiteral("%1 is too long for a socket").arg(socket));
            continue;
        }
        if (const auto refused = whyNotOwnFolder(folder, self)) {
            reasons.append(*refused);
            continue;
        }
        return socket;
    }
    if (why)
        *why = reasons.join(QStringLiteral("; "));
    return QString();
}

bool SingleInstanceChannel::connectToPrimary(int connectTimeoutMs, int greetingTimeoutMs)
{
    std::unique_ptr<LocalSocketConnection> socket = LocalSocketConnection::connectTo(m_serverName, connectTimeoutMs);
    if (!socket || !socket->peerIsThisUser())
        return false;
    // A file left behind refuses the connection: whoever took it runs, and
    // greets once its main thread is free, however busy its start keeps it.
    const QDeadlineTimer deadline(greetingTimeoutMs);
    while (!socket->canReadLine() && socket->bytesAvailable() < 64) {
        if (!socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (deadline.hasExpired() || !socket->isConnected())
                break;
        }
    }
    const QByteArray first = socket->readLine().trimmed();
    if (!first.startsWith("pid "))
        return false;
    m_primaryPid = first.mid(4).toLongLong();
    m_toPrimary = socket.release();
    m_toPrimary->setParent(this);
    connect(m_toPrimary, &LocalSocketConnection::readyRead, this, &SingleInstanceChannel::readFromPrimary);
    connect(m_toPrimary, &LocalSocketConnection::disconnected, this, &SingleInstanceChannel::handOverFinished);
    return true;
}

bool SingleInstanceChannel::listen()
{
    if (m_serverName.isEmpty()) {
        m_failure = QStringLiteral("no name of this user's own for the single-instance socket");
        return false;
    }
    if (m_listening >= 0)
        return true;
    // A copy that crashed leaves its socket file, which refuses connections.
    // One that takes them is a running copy's, silent or not: replaced, it
    // would leave two copies writing the same stores.
    if (acceptsConnections(m_serverName)) {
        m_failure = m_serverName + QStringLiteral(": held by a running copy that does not answer");
        return false;
    }
    int fd = listenAt(m_serverName);
    if (fd < 0 && errno == EADDRINUSE) {
        ::unlink(QFile::encodeName(m_serverName).constData());
        fd = listenAt(m_serverName);
    }
    if (fd < 0) {
        m_failure = m_serverName + QStringLiteral(": ") + qt_error_string(errno);
        return false;
    }
    m_listening = fd;
    m_acceptor = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_acceptor, &QSocketNotifier::activated, this, &SingleInstanceChannel::acceptConnection);
    return true;
}

void SingleInstanceChannel::sendActivate()
{
    if (m_toPrimary)
        m_toPrimary->write(line("activate"));
}

void SingleInstanceChannel::sendOpenRequest(const QStringList &urls)
{
    if (!m_toPrimary || !m_toPrimary->isConnected()) {
        QMetaObject::invokeMethod(this, &SingleInstanceChannel::handOverFinished, Qt::QueuedConnection);
        return;
    }
    for (const QString &url : urls)
        m_toPrimary->write(line("open " + url.toUtf8()));
    m_toPrimary->write(line("done"));
    m_toPrimary->flush();
}

void SingleInstanceChannel::acceptConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // nobody more waits (EAGAIN), or nothing can be taken now
        }
        auto *peer = new LocalSocketConnection(fd, this);
        if (!peer->peerIsThisUser()) {
            peer->deleteLater();
            continue;
        }
        auto state = std::make_shared<PeerState>();
        connect(peer, &LocalSocketConnection::disconnected, peer, &QObject::deleteLater);
        connect(peer, &LocalSocketConnection::readyRead, this, [this, peer, state] { readFromPeer(peer, *state); });
        peer->write(line("pid " + QByteArray::number(QCoreApplication::applicationPid())));
    }
}

void SingleInstanceChannel::readFromPeer(LocalSocketConnection *peer, PeerState &state)
{
    while (peer->canReadLine()) {
        const QByteArray raw = peer->readLine();
        state.received += raw.size();
        if (state.received > kMaxMessageBytes) {
            peer->abort();
            return;
        }
        const QByteArray text = raw.trimmed();
        if (text == "activate") {
            emit activationRequested();
        } else if (text.startsWith("open ")) {
            state.pending.append(QString::fromUtf8(text.mid(5)));
        } else if (text == "done") {
            const QStringList urls = std::exchange(state.pending, {});
            emit openRequested(urls);
            peer->write(line("ok"));
        } else {
            peer->abort();
            return;
        }
    }
    if (peer->bytesAvailable() > kMaxMessageBytes)
        peer->abort();
}

void SingleInstanceChannel::readFromPrimary()
{
    while (m_toPrimary && m_toPrimary->canReadLine()) {
        if (m_toPrimary->readLine().trimmed() == "ok")
            emit handOverFinished();
    }
}

} // namespace rc::platform

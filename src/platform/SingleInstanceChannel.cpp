#include "platform/SingleInstanceChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace rc::platform {
namespace {

constexpr char kPendingProperty[] = "rcPendingUrls";

QByteArray line(const QByteArray &text)
{
    return text + '\n';
}

// Whether the process at the other end of the socket runs as this user: a
// socket another user made under the same name is never talked to.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Whether a listening socket stands at `path`, answering or not: a connection
// is taken (or waits in its queue). Never blocks.
bool acceptsConnections(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const bool accepts = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return accepts;
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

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
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == self)
        return QDir(runtime).filePath(name);

    // Else in a folder of the user's own inside the user's cache folder, then
    // inside the home folder: folders where no other user can take the name
    // first, as anybody can in the shared temporary folder.
    QStringList bases = privateBases;
    if (bases.isEmpty())
        bases = {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), QDir::homePath()};
    const QString folderName = bundleIdentifier + QLatin1Char('-') + QString::number(self);
    QStringList reasons;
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
        if (QFile::encodeName(socket).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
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
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_serverName);
    if (!socket->waitForConnected(connectTimeoutMs) || !peerIsThisUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return false;
    }
    // A file left behind refuses the connection: whoever took it runs, and
    // greets once its main thread is free, however busy its start keeps it.
    const QDeadlineTimer deadline(greetingTimeoutMs);
    QByteArray greeting;
    while (!greeting.contains('\n') && greeting.size() < 64) {
        if (!socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (deadline.hasExpired() || socket->state() != QLocalSocket::ConnectedState)
                break;
            continue;
        }
        greeting += socket->readAll();
    }
    const QByteArray first = greeting.left(greeting.indexOf('\n')).trimmed();
    if (!first.startsWith("pid ")) {
        socket->abort();
        socket->deleteLater();
        return false;
    }
    m_primaryPid = first.mid(4).toLongLong();
    m_toPrimary = socket;
    connect(socket, &QLocalSocket::readyRead, this, &SingleInstanceChannel::readFromPrimary);
    connect(socket, &QLocalSocket::disconnected, this, &SingleInstanceChannel::handOverFinished);
    return true;
}

bool SingleInstanceChannel::listen()
{
    if (m_serverName.isEmpty()) {
        m_failure = QStringLiteral("no name of this user's own for the single-instance socket");
        return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::acceptConnection);
    }
    // A copy that crashed leaves its socket file, which refuses connections.
    // One that takes them is a running copy's, silent or not: replaced (the
    // server puts its own in place by a rename), it would leave two copies
    // writing the same stores.
    if (acceptsConnections(m_serverName)) {
        m_failure = m_serverName + QStringLiteral(": held by a running copy that does not answer");
        return false;
    }
    if (m_server->listen(m_serverName))
        return true;
    QLocalServer::removeServer(m_serverName);
    if (m_server->listen(m_serverName))
        return true;
    m_failure = m_serverName + QStringLiteral(": ") + m_server->errorString();
    return false;
}

void SingleInstanceChannel::sendActivate()
{
    if (m_toPrimary)
        m_toPrimary->write(line("activate"));
}

void SingleInstanceChannel::sendOpenRequest(const QStringList &urls)
{
    if (!m_toPrimary || m_toPrimary->state() != QLocalSocket::ConnectedState) {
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
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*peer)) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readFromPeer(peer); });
        peer->write(line("pid " + QByteArray::number(QCoreApplication::applicationPid())));
        peer->flush();
    }
}

void SingleInstanceChannel::readFromPeer(QLocalSocket *peer)
{
    // The peer's URLs gather on the socket until "done".
    QStringList pending = peer->property(kPendingProperty).toStringList();
    qint64 received = peer->property("rcReceivedBytes").toLongLong();
    while (peer->canReadLine()) {
        const QByteArray raw = peer->readLine(kMaxMessageBytes);
        received += raw.size();
        if (received > kMaxMessageBytes) {
            peer->abort();
            return;
        }
        const QByteArray text = raw.trimmed();
        if (text == "activate") {
            emit activationRequested();
        } else if (text.startsWith("open ")) {
            pending.append(QString::fromUtf8(text.mid(5)));
        } else if (text == "done") {
            const QStringList urls = pending;
            pending.clear();
            emit openRequested(urls);
            peer->write(line("ok"));
            peer->flush();
        } else {
            peer->abort();
            return;
        }
    }
    if (peer->bytesAvailable() > kMaxMessageBytes) {
        peer->abort();
        return;
    }
    peer->setProperty(kPendingProperty, pending);
    peer->setProperty("rcReceivedBytes", received);
}

void SingleInstanceChannel::readFromPrimary()
{
    while (m_toPrimary && m_toPrimary->canReadLine()) {
        if (m_toPrimary->readLine(64).trimmed() == "ok")
            emit handOverFinished();
    }
}

} // namespace rc::platform

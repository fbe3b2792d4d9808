#include "platform/StorageLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

// The holder's three lines: "pid <n>", "host <name>", "channel <path>".
StorageLock::Holder holderFrom(const QByteArray &text)
{
    StorageLock::Holder holder;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("pid "))
            holder.pid = line.mid(4).toLongLong();
        else if (line.startsWith("host "))
            holder.host = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("channel "))
            holder.channel = QFile::decodeName(line.mid(8));
    }
    return holder;
}

QByteArray readSmall(int fd)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    return text;
}

} // namespace

std::expected<StorageLock, StorageLock::Refusal> StorageLock::acquire(const QString &folder, const QString &channel)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + u'/' + QString::fromLatin1(kFileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(Refusal{errno, std::nullopt});
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Refusal refusal{error, std::nullopt};
        if (error == EWOULDBLOCK)
            refusal.holder = holderFrom(readSmall(fd));
        ::close(fd);
        return std::unexpected(refusal);
    }
    const QByteArray text = "pid " + QByteArray::number(qint64(::getpid())) + "\nhost " +
                            QSysInfo::machineHostName().toUtf8() + "\nchannel " + QFile::encodeName(channel) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, text.constData(), size_t(text.size()), 0);
    StorageLock lock;
    lock.m_fd = fd;
    return lock;
}

StorageLock::StorageLock(StorageLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

StorageLock &StorageLock::operator=(StorageLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

StorageLock::~StorageLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes with its last descriptor
}

} // namespace rc::platform

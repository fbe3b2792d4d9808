#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

const QString &notRegularReason()
{
    static const QString reason = QStringLiteral("not a regular file");
    return reason;
}

} // namespace

std::expected<RegularFile, FileOperationError> RegularFile::open(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat named {};
    if (::stat(encoded.constData(), &named) != 0)
        return operationFailure(errno, path);
    if (S_ISDIR(named.st_mode))
        return operationFailure(EISDIR, path);
    if (!S_ISREG(named.st_mode))
        return operationFailure(ENODEV, path, notRegularReason());
    // O_NONBLOCK: a FIFO put in its place since makes the open return at
    // once instead of waiting for a writer; O_NOCTTY: never a terminal.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return operationFailure(errno, path);
    RegularFile file(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return operationFailure(errno, path);
    if (!S_ISREG(opened.st_mode))
        return operationFailure(ENODEV, path, notRegularReason());
    // Reads of a regular file never take the flag into account; it is
    // dropped all the same for the readers given the descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

RegularFile::RegularFile(RegularFile &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RegularFile::path() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

bool RegularFile::isNotRegularFile(const FileOperationError &error)
{
    return error.code == ENODEV && error.reason == notRegularReason();
}

} // namespace rc::platform

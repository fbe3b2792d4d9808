#include "platform/HeldFolder.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {

std::expected<std::shared_ptr<const HeldFolder>, FileOperationError> HeldFolder::open(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return operationFailure(errno, path);
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    // Writable without being readable is a folder files can be made in: it
    // is held by a descriptor that can only name entries then.
    int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(QFile::encodeName(real).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return operationFailure(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return operationFailure(error, path);
    }
    std::shared_ptr<HeldFolder> held(new HeldFolder);
    held->m_fd = fd;
    held->m_path = path;
    held->m_realPath = real;
    held->m_identity = EntryIdentity{quint64(info.st_dev), quint64(info.st_ino)};
    return std::shared_ptr<const HeldFolder>(std::move(held));
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HeldFolder::isStillAtItsPath() const
{
    return entryIdentity(m_path) == m_identity;
}

std::optional<QString> HeldFolder::nameOf(const QString &path) const
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    QString folder = path.left(slash);
    QString own = m_path;
    while (own.size() > 1 && own.endsWith(u'/'))
        own.chop(1);
    if (folder != own)
        return std::nullopt;
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    return name;
}

bool entryExistsIn(const HeldFolder &folder, const QString &name)
{
    struct stat info {};
    return ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace rc::platform

#include "platform/EntryIdentity.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace rc::platform {
namespace {

QString parentOf(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

} // namespace

std::optional<EntryIdentity> entryIdentity(const QString &path, bool followLinks)
{
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    const int rc = followLinks ? ::stat(encoded.constData(), &info) : ::lstat(encoded.constData(), &info);
    if (rc != 0)
        return std::nullopt;
    return EntryIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

namespace {

FileVersion versionOf(const struct stat &info)
{
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileVersion{{quint64(info.st_dev), quint64(info.st_ino)}, qint64(info.st_size), ns(info.st_mtim),
                       ns(info.st_ctim)};
}

} // namespace

std::optional<FileVersion> fileVersion(const QString &path, bool followLinks)
{
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    const int rc = followLinks ? ::stat(encoded.constData(), &info) : ::lstat(encoded.constData(), &info);
    if (rc != 0)
        return std::nullopt;
    return versionOf(info);
}

std::optional<FileVersion> fileVersionOfDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return versionOf(info);
}

std::optional<quint64> volumeDeviceOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(parentOf(path)).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return quint64(info.st_dev);
}

bool isSameVolume(const QString &a, const QString &b)
{
    const auto first = volumeDeviceOf(a);
    const auto second = volumeDeviceOf(b);
    return first && second && *first == *second;
}

std::optional<QString> mountRootOf(const QString &path)
{
    struct stat info {};
    QString current = QDir::cleanPath(path);
    if (::stat(QFile::encodeName(current).constData(), &info) != 0)
        return std::nullopt;
    const dev_t device = info.st_dev;
    while (current != QStringLiteral("/")) {
        const QString parent = parentOf(current);
        struct stat above {};
        if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || above.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

bool existsFollowingLinks(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isSurelyAbsent(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool entryExists(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<EntryAttributes> entryAttributes(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    EntryAttributes out;
    out.size = qint64(info.st_size);
    out.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    out.isRegularFile = S_ISREG(info.st_mode);
    out.isDirectory = S_ISDIR(info.st_mode);
    return out;
}

} // namespace rc::platform

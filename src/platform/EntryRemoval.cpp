#include "platform/EntryRemoval.h"

#include "platform/HeldFolder.h"

#include "platform/FileOperationFaults.h"

#include <QFile>
#include <QList>
#include <QMutex>

#include <cerrno>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

using Result = std::expected<void, RemovalFailure>;

Result failure(const QString &path, int code)
{
    return std::unexpected(RemovalFailure{path, code != 0 ? code : EIO});
}

QMutex &hookLock()
{
    static QMutex lock;
    return lock;
}

std::function<void(const QString &)> &listedHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void reportListed(const QString &folder)
{
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&hookLock());
        hook = listedHook();
    }
    if (hook)
        hook(folder);
}

// Closes the descriptor with the scope.
class OpenFolder
{
public:
    explicit OpenFolder(int fd) : m_fd(fd) {}
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

int openFolderAt(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QString childPath(const QString &folder, const QByteArray &name)
{
    return folder + u'/' + QFile::decodeName(name);
}

struct Listed {
    QByteArray name;
    bool isDirectory = false;
};

// The entries of the open folder, "." and ".." left out, each with its kind
// as the listing (or fstatat without following) sees it.
std::expected<QList<Listed>, int> listAt(int fd)
{
    const int own = ::dup(fd); // closedir closes it; `fd` stays open
    if (own < 0)
        return std::unexpected(errno);
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        const int code = errno;
        ::close(own);
        return std::unexpected(code);
    }
    QList<Listed> entries;
    int code = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            code = errno; // 0 at the end of the folder
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Listed listed{QByteArray(name), entry->d_type == DT_DIR};
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone already
                code = errno;
                break;
            }
            listed.isDirectory = S_ISDIR(info.st_mode);
        }
        entries.append(std::move(listed));
    }
    ::closedir(dir);
    // A listing that broke off part way is no listing: the folder would stay
    // with entries that were never seen.
    if (code != 0)
        return std::unexpected(code);
    return entries;
}

Result removeAt(int parent, const QByteArray &name, const QString &path, bool listedAsDirectory);

Result removeContentsAt(int fd, const QString &folderPath, const QStringList &keptNames)
{
    const auto entries = listAt(fd);
    if (!entries)
        return failure(folderPath, entries.error());
    reportListed(folderPath);
    for (const Listed &entry : *entries) {
        if (!keptNames.isEmpty() && keptNames.contains(QFile::decodeName(entry.name)))
            continue;
        if (Result removed = removeAt(fd, entry.name, childPath(folderPath, entry.name), entry.isDirectory); !removed)
            return removed;
    }
    return {};
}

Result removeFolderAt(int parent, const QByteArray &name, const QString &path, int folderFd)
{
    {
        const OpenFolder folder(folderFd);
        if (Result emptied = removeContentsAt(folder.fd(), path, {}); !emptied)
            return emptied;
    }
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return {};
    // Emptied, then swapped for a link or a file: that goes as what it is.
    if (errno == ENOTDIR)
        return removeAt(parent, name, path, false);
    return failure(path, errno);
}

Result removeAt(int parent, const QByteArray &name, const QString &path, bool listedAsDirectory)
{
    if (const int fault = injectedFault(FileOperation::remove))
        return failure(path, fault);
    if (listedAsDirectory) {
        const int fd = openFolderAt(parent, name.constData());
        if (fd >= 0)
            return removeFolderAt(parent, name, path, fd);
        if (errno == ENOENT)
            return {};
        // No longer a folder (a link to one now, or a file): unlinked below.
        if (errno != ELOOP && errno != ENOTDIR)
            return failure(path, errno);
    }
    if (::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT)
        return {};
    // Listed as a file, a folder by now: its contents go too, by name.
    if (errno == EISDIR || errno == EPERM) {
        const int fd = openFolderAt(parent, name.constData());
        if (fd >= 0)
            return removeFolderAt(parent, name, path, fd);
        errno = EISDIR;
    }
    return failure(path, errno);
}

// `path` cut into the folder that holds it and its own name; nothing for a
// name that is no entry of its own ("", "." or "..").
std::optional<std::pair<QString, QByteArray>> splitLast(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
    const QByteArray name = QFile::encodeName(trimmed.mid(slash + 1));
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    return std::pair{folder, name};
}

} // namespace

void setRemovalListedHookForTesting(std::function<void(const QString &folder)> hook)
{
    QMutexLocker lock(&hookLock());
    listedHook() = std::move(hook);
}

Result removeEntry(const QString &path)
{
    const auto split = splitLast(path);
    if (!split)
        return failure(path, EINVAL);
    const OpenFolder parent(::open(QFile::encodeName(split->first).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isOpen())
        return errno == ENOENT ? Result{} : failure(split->first, errno);
    struct stat info {};
    if (::fstatat(parent.fd(), split->second.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Result{} : failure(path, errno);
    return removeAt(parent.fd(), split->second, path, S_ISDIR(info.st_mode));
}

Result removeNonFolderEntry(const QString &path)
{
    if (const int fault = injectedFault(FileOperation::remove))
        return failure(path, fault);
    // unlink refuses a folder (EISDIR) by itself, and never follows the
    // entry's own link.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    return failure(path, errno);
}

Result removeNonFolderEntryIn(const HeldFolder &folder, const QString &name)
{
    if (const int fault = injectedFault(FileOperation::remove))
        return failure(name, fault);
    if (::unlinkat(folder.descriptor(), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT)
        return {};
    return failure(name, errno);
}

Result removeFolderContents(const QString &folder, const QStringList &keptNames)
{
    const auto split = splitLast(folder);
    if (!split)
        return failure(folder, EINVAL);
    return removeFolderContents(split->first, QFile::decodeName(split->second), keptNames);
}

Result removeFolderContents(const QString &base, const QString &relativeFolder, const QStringList &keptNames)
{
    auto current = std::make_unique<OpenFolder>(::open(QFile::encodeName(base).constData(),
                                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current->isOpen())
        return failure(base, errno);
    QString path = base;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    for (const QString &component : relativeFolder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + component;
        if (component == u"." || component == u"..")
            return failure(path, EINVAL);
        const int next = openFolderAt(current->fd(), QFile::encodeName(component).constData());
        if (next < 0)
            return failure(path, errno);
        current = std::make_unique<OpenFolder>(next);
    }
    return removeContentsAt(current->fd(), path, keptNames);
}

} // namespace rc::platform

#include "platform/SafeFileCopy.h"

#include "platform/EntryMove.h"
#include "platform/FileOperationFaults.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

using Result = std::expected<void, FileOperationError>;

Result fail(int code, const QString &path, const QString &reason = {})
{
    return std::unexpected(fileOperationError(code, path, reason));
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who closes it and checks the close.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Removes the temporary file on every way out unless the copy was placed.
class TemporaryName
{
public:
    explicit TemporaryName(QByteArray path) : m_path(std::move(path)) {}
    ~TemporaryName()
    {
        if (!m_placed && !m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TemporaryName(const TemporaryName &) = delete;
    TemporaryName &operator=(const TemporaryName &) = delete;
    const QByteArray &path() const { return m_path; }
    void placed() { m_placed = true; }

private:
    QByteArray m_path;
    bool m_placed = false;
};

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

int openTemporary(const QString &destination, QByteArray *chosen, mode_t mode)
{
    const QString folder = folderOf(destination);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000, 16);
        const QByteArray candidate = QFile::encodeName(
            folder + QStringLiteral("/.") + nameOf(destination) + QStringLiteral(".rc-partial-") + suffix);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            *chosen = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// copy_file_range cannot cross every pair of file systems (older kernels,
// some FUSE and network mounts): the first refusal switches to read/write.
bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

} // namespace

Result copyFileData(const QString &source, const QString &destination, const FileCopyOptions &options)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    const QByteArray destinationPath = QFile::encodeName(destination);

    if (const int fault = injectedFault(FileOperation::copy))
        return fail(fault, source);
    Descriptor in(::open(sourcePath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return fail(errno, source);
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0)
        return fail(errno, source);
    if (!S_ISREG(sourceInfo.st_mode))
        return fail(S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL, source, QStringLiteral("not a regular file"));

    // The destination as it is now: the entry itself, and what it leads to.
    struct stat entry {};
    if (::lstat(destinationPath.constData(), &entry) == 0) {
        struct stat followed {};
        const bool leadsSomewhere = ::stat(destinationPath.constData(), &followed) == 0;
        const bool sameEntry = entry.st_dev == sourceInfo.st_dev && entry.st_ino == sourceInfo.st_ino;
        const bool leadsToSource =
            leadsSomewhere && followed.st_dev == sourceInfo.st_dev && followed.st_ino == sourceInfo.st_ino;
        if (sameEntry || leadsToSource)
            return fail(EINVAL, destination, QStringLiteral("source and destination are the same file"));
        if (S_ISDIR(entry.st_mode))
            return fail(EISDIR, destination);
        if (!options.replaceExisting)
            return fail(EEXIST, destination);
    } else if (errno != ENOENT) {
        return fail(errno, destination);
    }

    if (const int fault = injectedFault(FileOperation::copy))
        return fail(fault, destination);
    QByteArray temporaryPath;
    Descriptor out(openTemporary(destination, &temporaryPath, (sourceInfo.st_mode & 0777) | S_IWUSR));
    if (out.get() < 0)
        return fail(errno, destination);
    TemporaryName temporary(temporaryPath);

    const size_t chunk = size_t(qMax<qint64>(options.chunkBytes, 64 * 1024));
    bool useCopyRange = true;
    std::vector<char> buffer;
    qint64 copied = 0;
    for (;;) {
        if (options.isCancelled && options.isCancelled())
            return fail(ECANCELED, source, QStringLiteral("cancelled"));
        if (const int fault = injectedFault(FileOperation::copy))
            return fail(fault, destination);
        ssize_t moved = -1;
        if (useCopyRange) {
            moved = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, chunk, 0);
            if (moved < 0 && copied == 0 && copyRangeUnsupported(errno)) {
                useCopyRange = false;
                continue;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0)
                return fail(errno, destination);
        } else {
            if (buffer.empty())
                buffer.resize(qMin<size_t>(chunk, size_t(1) << 20));
            moved = ::read(in.get(), buffer.data(), buffer.size());
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0)
                return fail(errno, source);
            for (ssize_t written = 0; written < moved;) {
                const ssize_t n = ::write(out.get(), buffer.data() + written, size_t(moved - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return fail(errno, destination);
                written += n;
            }
        }
        if (moved == 0)
            break;
        copied += moved;
        if (options.onBytesCopied)
            options.onBytesCopied(copied);
    }

    // The copy goes to its name only once every byte is on the disk and the
    // close said so: NFS and full disks report lost writes at fsync or close.
    if (const int fault = injectedFault(FileOperation::copy))
        return fail(fault, destination);
    if (::fsync(out.get()) != 0)
        return fail(errno, destination);
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(out.get(), times); // a time that cannot be set costs no data
    if (const int fault = injectedFault(FileOperation::copy))
        return fail(fault, destination);
    if (::close(out.release()) != 0)
        return fail(errno, destination);

    if (const int fault = injectedFault(FileOperation::copy))
        return fail(fault, destination);
    if (options.replaceExisting) {
        if (::rename(temporary.path().constData(), destinationPath.constData()) != 0)
            return fail(errno, destination);
    } else if (auto placed = renameNoReplaceUnchecked(QFile::decodeName(temporary.path()), destination); !placed) {
        return std::unexpected(placed.error());
    }
    temporary.placed();
    return {};
}

} // namespace rc::platform

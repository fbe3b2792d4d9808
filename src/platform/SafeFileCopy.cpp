#include "platform/SafeFileCopy.h"

#include "platform/AtomicFile.h"
#include "platform/EntryMove.h"
#include "platform/FileOperationFaults.h"
#include "platform/HiddenNameScope.h"

#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

using Result = std::expected<void, FileOperationError>;

int fault(FaultStep step, const QString &path) { return injectedFault(FileOperation::copy, step, path); }

// The step's errno: the injected one, else the call's (0 when it succeeded).
// One answer for both, so that a step whose failure goes unheeded fails its
// fault test as it would fail the user.
template<typename Call>
int attempt(FaultStep step, const QString &path, Call call)
{
    if (const int injected = fault(step, path))
        return injected;
    return call() == 0 ? 0 : errno;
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
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The temporary files this process's copies are writing now, by their
// folder's identity and their name (so any spelling of the folder finds
// them). The lock on each file tells other processes it is alive; within the
// process the lock proves nothing (where flock is emulated by POSIX locks, as
// on NFS, a process never conflicts with itself), so they are listed here.
QMutex &liveLock()
{
    static QMutex lock;
    return lock;
}
QSet<QByteArray> &liveTemporaries()
{
    static QSet<QByteArray> names;
    return names;
}
QByteArray liveKey(const struct stat &folder, const QByteArray &name)
{
    return QByteArray::number(quint64(folder.st_dev)) + ':' + QByteArray::number(quint64(folder.st_ino)) + '/' + name;
}
void setLive(const QByteArray &key, bool live)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&liveLock());
    if (live)
        liveTemporaries().insert(key);
    else
        liveTemporaries().remove(key);
}
bool isLive(const QByteArray &key)
{
    QMutexLocker lock(&liveLock());
    return liveTemporaries().contains(key);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// A fresh temporary beside `name` in the folder `folderFd` holds; gives its
// descriptor, with its name in `chosen`.
int openTemporary(int folderFd, const QString &name, QByteArray *chosen, QByteArray *key, mode_t mode)
{
    struct stat folderInfo {};
    if (::fstat(folderFd, &folderInfo) != 0)
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000, 16);
        const QByteArray candidate =
            QFile::encodeName(hiddenNamePrefix(name, QStringLiteral("partial"), hiddenNameToken()) + suffix);
        // Listed before it exists, so that no cleaner of this process sees it unlocked.
        const QByteArray candidateKey = liveKey(folderInfo, candidate);
        setLive(candidateKey, true);
        const int fd = ::openat(folderFd, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held until the descriptor closes, or the process dies. A file
            // system without locks leaves the file unremovable by others,
            // which is the safe side.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            *chosen = candidate;
            *key = candidateKey;
            return fd;
        }
        const int error = errno;
        setLive(candidateKey, false);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The folder a copy writes into, held for the copy's life: the run's held
// folder, or the destination's own, opened once by its path.
int openDestinationFolder(const QString &destination, const FileCopyOptions &options)
{
    if (options.folder)
        return ::fcntl(options.folder->descriptor(), F_DUPFD_CLOEXEC, 0);
    const QByteArray folder = QFile::encodeName(folderOf(destination));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// copy_file_range cannot serve every pair of files on one device either
// (some FUSE and network mounts, special files): the first refusal switches
// to read/write.
bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

bool writebackUnsupported(int error) { return error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP; }

struct FreeAligned {
    void operator()(char *p) const { std::free(p); }
};

// Writeback of the copy as it grows. Each window of `window` bytes is sent
// to the disk as soon as it is written (SYNC_FILE_RANGE_WRITE), and the copy
// waits for the window three back, so that the disk always has the newer
// windows queued while no more than a few windows of the file sit dirty in
// memory: a long copy neither idles the disk nor floods the page cache, and
// the final fsync finds little left to do.
class Writeback
{
public:
    Writeback(int fd, qint64 window) : m_fd(fd), m_window(qMax<qint64>(window, 4096)) {}

    // After `written` bytes are in the file. An error is the copy's error:
    // the disk refused what it was given (EIO, ENOSPC on thin storage).
    int advance(qint64 written, const QString &destination)
    {
        if (!m_enabled || written - m_started < m_window)
            return 0;
        if (const int injected = fault(FaultStep::writeback, destination))
            return injected;
        if (::sync_file_range(m_fd, m_started, written - m_started, SYNC_FILE_RANGE_WRITE) != 0)
            return settle(errno);
        m_started = written;
        const qint64 waitUpTo = m_started - 3 * m_window;
        if (waitUpTo > m_waited) {
            if (::sync_file_range(m_fd, m_waited, waitUpTo - m_waited,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
                return settle(errno);
            // Pages on the disk are let go at once: a long transfer then
            // pushes nothing else out of memory, and the reclaim it spares
            // is most of what a buffered copy loses to a direct write.
            (void)::posix_fadvise(m_fd, m_waited, waitUpTo - m_waited, POSIX_FADV_DONTNEED);
            m_waited = waitUpTo;
        }
        return 0;
    }

    // Across devices: the kernel's own writeback and the fsync before the
    // rename do better than windows started here.
    void disable() { m_enabled = false; }

private:
    int settle(int error)
    {
        if (!writebackUnsupported(error))
            return error;
        m_enabled = false; // only a head start: the fsync at the end is what is checked
        return 0;
    }

    int m_fd;
    qint64 m_window;
    qint64 m_started = 0;
    qint64 m_waited = 0;
    bool m_enabled = true;
};

} // namespace

PendingFileCopy::PendingFileCopy(PendingFileCopy &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_folderFd(std::exchange(other.m_folderFd, -1)),
      m_temporary(std::exchange(other.m_temporary, {})),
      m_liveKey(std::exchange(other.m_liveKey, {})),
      m_destination(std::move(other.m_destination)), m_name(std::move(other.m_name)), m_folderHeld(other.m_folderHeld),
      m_sourceVersion(other.m_sourceVersion),
      m_bytesCopied(other.m_bytesCopied)
{
    m_times[0] = other.m_times[0];
    m_times[1] = other.m_times[1];
}

PendingFileCopy &PendingFileCopy::operator=(PendingFileCopy &&other) noexcept
{
    if (this != &other) {
        abandon();
        m_fd = std::exchange(other.m_fd, -1);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_temporary = std::exchange(other.m_temporary, {});
        m_liveKey = std::exchange(other.m_liveKey, {});
        m_destination = std::move(other.m_destination);
        m_name = std::move(other.m_name);
        m_folderHeld = other.m_folderHeld;
        m_sourceVersion = other.m_sourceVersion;
        m_bytesCopied = other.m_bytesCopied;
        m_times[0] = other.m_times[0];
        m_times[1] = other.m_times[1];
    }
    return *this;
}

PendingFileCopy::~PendingFileCopy() { abandon(); }

void PendingFileCopy::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_folderFd, m_temporary.constData(), 0);
        setLive(m_liveKey, false);
    }
    m_temporary.clear();
    m_liveKey.clear();
    closeFolder();
}

void PendingFileCopy::closeFolder()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
}

std::expected<void, FileOperationError> PendingFileCopy::place(bool replaceExisting,
                                                               const std::function<bool()> &isCancelled)
{
    if (m_temporary.isEmpty())
        return operationFailure(EBADF, m_destination, QStringLiteral("copy already placed or abandoned"));
    const auto failed = [this](int error) {
        abandon();
        return operationFailure(error, m_destination);
    };
    // The copy goes to its name only once every byte is on the disk and the
    // close said so: NFS and full disks report lost writes at fsync or close.
    if (const int error = attempt(FaultStep::sync, m_destination, [&] { return ::fsync(m_fd); }))
        return failed(error);
    // On the disk now: its pages need not push anything else out of memory.
    (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
    ::futimens(m_fd, m_times); // a time that cannot be set costs no data
    const int fd = m_fd;
    if (const int error = attempt(FaultStep::close, m_destination, [&] {
            m_fd = -1;
            return ::close(fd);
        }))
        return failed(error);
    if (isCancelled && isCancelled()) {
        abandon();
        return operationFailure(ECANCELED, m_destination, QStringLiteral("cancelled"));
    }

    const QByteArray name = QFile::encodeName(m_name);
    // Without a folder held for the run, the copy goes to its destination's
    // path: a folder moved away from that path meanwhile does not take it,
    // since every later step of the caller goes by the path.
    if (!m_folderHeld) {
        struct stat atPath {};
        struct stat held {};
        if (::stat(QFile::encodeName(folderOf(m_destination)).constData(), &atPath) != 0 ||
            ::fstat(m_folderFd, &held) != 0 || atPath.st_dev != held.st_dev || atPath.st_ino != held.st_ino)
            return failed(ENOENT);
    }
    if (replaceExisting) {
        if (const int error = attempt(FaultStep::place, m_destination, [&] {
                return ::renameat(m_folderFd, m_temporary.constData(), m_folderFd, name.constData());
            }))
            return failed(error);
    } else {
        std::optional<FileOperationError> refused;
        if (const int error = attempt(FaultStep::place, m_destination, [&] {
                auto placed = renameNoReplaceAt(m_folderFd, QFile::decodeName(m_temporary), m_folderFd, m_name,
                                                m_destination);
                if (placed)
                    return 0;
                refused = placed.error();
                errno = refused->code;
                return -1;
            })) {
            abandon();
            return std::unexpected(refused ? *refused : fileOperationError(error, m_destination));
        }
    }
    setLive(m_liveKey, false);
    m_temporary.clear();
    m_liveKey.clear();
    // The new name is on the disk before anyone (a relocation replacing its
    // source) relies on it: the folder it was made in is synced, by the
    // descriptor it was made through. A folder that cannot be synced still
    // holds it.
    (void)syncFolderDescriptor(m_folderFd);
    closeFolder();
    return {};
}

std::expected<PendingFileCopy, FileOperationError> startFileCopy(const QString &source, const QString &destination,
                                                                 const FileCopyOptions &options)
{
    const QByteArray sourcePath = QFile::encodeName(source);

    if (const int injected = fault(FaultStep::open, destination))
        return operationFailure(injected, source);
    Descriptor in(::open(sourcePath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return operationFailure(errno, source);
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0)
        return operationFailure(errno, source);
    if (!S_ISREG(sourceInfo.st_mode))
        return operationFailure(S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL, source, QStringLiteral("not a regular file"));

    PendingFileCopy pending;
    pending.m_destination = destination;
    pending.m_name = nameOf(destination);
    if (options.folder && !options.folder->nameOf(destination))
        return operationFailure(EINVAL, destination, QStringLiteral("not in the held folder"));
    pending.m_folderFd = openDestinationFolder(destination, options);
    pending.m_folderHeld = options.folder != nullptr;
    if (pending.m_folderFd < 0)
        return operationFailure(errno, destination);
    const QByteArray name = QFile::encodeName(pending.m_name);

    // The destination as it is now: the entry itself, and what it leads to.
    struct stat entry {};
    if (::fstatat(pending.m_folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        struct stat followed {};
        const bool leadsSomewhere = ::fstatat(pending.m_folderFd, name.constData(), &followed, 0) == 0;
        const bool sameEntry = entry.st_dev == sourceInfo.st_dev && entry.st_ino == sourceInfo.st_ino;
        const bool leadsToSource =
            leadsSomewhere && followed.st_dev == sourceInfo.st_dev && followed.st_ino == sourceInfo.st_ino;
        if (sameEntry || leadsToSource)
            return operationFailure(EINVAL, destination, QStringLiteral("source and destination are the same file"));
        if (S_ISDIR(entry.st_mode))
            return operationFailure(EISDIR, destination);
        if (!options.replaceExisting)
            return operationFailure(EEXIST, destination);
    } else if (errno != ENOENT) {
        return operationFailure(errno, destination);
    }

    if (const int injected = fault(FaultStep::open, destination))
        return operationFailure(injected, destination);
    pending.m_fd = openTemporary(pending.m_folderFd, pending.m_name, &pending.m_temporary, &pending.m_liveKey,
                                 (sourceInfo.st_mode & 0777) | S_IWUSR);
    if (pending.m_fd < 0)
        return operationFailure(errno, destination);
    const auto version = fileVersionOfDescriptor(in.get());
    if (!version)
        return operationFailure(errno, source);
    pending.m_sourceVersion = *version;
    pending.m_times[0] = sourceInfo.st_atim;
    pending.m_times[1] = sourceInfo.st_mtim;
    const int out = pending.m_fd;

    (void)::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    struct stat outInfo {};
    bool useCopyRange = ::fstat(out, &outInfo) == 0 && outInfo.st_dev == sourceInfo.st_dev;
    const size_t chunk = size_t(qMax<qint64>(options.chunkBytes, 64 * 1024));
    std::unique_ptr<char, FreeAligned> buffer;
    Writeback writeback(out, options.writebackBytes);
    // Between two devices the data goes through buffers, and writeback
    // started window by window made such a copy slower than cp followed by
    // an fsync of the copy (0.41-0.75 of its throughput onto a second ext4;
    // 0.68-1.16 without): there the copy leaves writeback to the kernel, and
    // the fsync before the rename still waits for every byte.
    if (!useCopyRange)
        writeback.disable();
    qint64 copied = 0;
    for (;;) {
        if (options.isCancelled && options.isCancelled())
            return operationFailure(ECANCELED, source, QStringLiteral("cancelled"));
        if (const int injected = fault(FaultStep::chunk, destination))
            return operationFailure(injected, destination);
        ssize_t moved = -1;
        if (useCopyRange) {
            moved = ::copy_file_range(in.get(), nullptr, out, nullptr, chunk, 0);
            if (moved < 0 && copied == 0 && copyRangeUnsupported(errno)) {
                useCopyRange = false;
                continue;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0)
                return operationFailure(errno, destination);
        } else {
            if (!buffer) {
                // Page-aligned, so the kernel copies whole pages in and out.
                buffer.reset(static_cast<char *>(std::aligned_alloc(4096, chunk)));
                if (!buffer)
                    return operationFailure(ENOMEM, destination);
            }
            moved = ::read(in.get(), buffer.get(), chunk);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0)
                return operationFailure(errno, source);
            for (ssize_t written = 0; written < moved;) {
                const ssize_t n = ::write(out, buffer.get() + written, size_t(moved - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return operationFailure(errno, destination);
                written += n;
            }
        }
        if (moved == 0)
            break;
        copied += moved;
        if (options.onBytesCopied)
            options.onBytesCopied(copied);
        if (const int error = writeback.advance(copied, destination))
            return operationFailure(error, destination);
    }
    pending.m_bytesCopied = copied;
    return pending;
}

namespace {

int removeStalePartialCopiesIn(int heldFd, const QString &token)
{
    // With or without a run's token (HiddenNameScope); with `token`, that one only.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.rc-partial-(?:([0-9a-f]{8})-)?[0-9a-f]{1,8}$"));
    Descriptor folderFd(::fcntl(heldFd, F_DUPFD_CLOEXEC, 0));
    if (folderFd.get() < 0)
        return 0;
    DIR *listing = ::fdopendir(::dup(folderFd.get()));
    if (!listing)
        return 0;
    QList<QByteArray> candidates;
    while (const dirent *item = ::readdir(listing)) {
        const QByteArray name(item->d_name);
        if (!name.startsWith('.') || !name.contains(".rc-partial-"))
            continue;
        const QRegularExpressionMatch match = pattern.match(QFile::decodeName(name));
        if (match.hasMatch() && (token.isEmpty() || match.captured(1) == token))
            candidates.append(name);
    }
    ::closedir(listing);

    struct stat folderInfo {};
    if (::fstat(folderFd.get(), &folderInfo) != 0)
        return 0;
    int removed = 0;
    for (const QByteArray &name : candidates) {
        if (isLive(liveKey(folderInfo, name)))
            continue;
        struct stat entry {};
        if (::fstatat(folderFd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode) ||
            entry.st_uid != ::geteuid())
            continue;
        Descriptor file(::openat(folderFd.get(), name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || opened.st_dev != entry.st_dev ||
            opened.st_ino != entry.st_ino)
            continue;
        // A copy that still runs holds the lock; one killed let it go.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::unlinkat(folderFd.get(), name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int removeStalePartialCopies(const QString &folder, const QString &token)
{
    const Descriptor folderFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folderFd.get() < 0 ? 0 : removeStalePartialCopiesIn(folderFd.get(), token);
}

int removeStalePartialCopies(const HeldFolder &folder, const QString &token)
{
    return removeStalePartialCopiesIn(folder.descriptor(), token);
}

} // namespace rc::platform

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

// Pieces smaller than this are gathered; larger ones go to the OS at once.
constexpr qsizetype kBufferSize = 256 * 1024;
// The final fsync waits for whatever has not reached the disk yet. Starting
// the write-back every few megabytes lets the disk work while the rest of the
// text is still being made, so that the sync waits for the last piece only.
constexpr qint64 kWritebackEvery = 8 * 1024 * 1024;
// One write() call at most: a text given whole still starts its write-back
// every few megabytes.
constexpr qint64 kLargestCall = kWritebackEvery;

QMutex &callsLock()
{
    static QMutex lock;
    return lock;
}

FileWriteCalls &installedCalls()
{
    static FileWriteCalls calls;
    return calls;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

void setFileWriteCallsForTesting(FileWriteCalls calls)
{
    QMutexLocker lock(&callsLock());
    installedCalls() = std::move(calls);
}

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    if (isOpen())
        cancel();
}

bool AtomicFile::fail(const QString &step, int code)
{
    if (m_errno == 0) {
        m_errno = code != 0 ? code : EIO;
        setErrorString(QStringLiteral("%1 %2: %3").arg(step, m_path, qt_error_string(m_errno)));
    }
    return false;
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || (mode & Append) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("an atomic file is opened once, for writing only: ") + m_path);
        return false;
    }
    {
        QMutexLocker lock(&callsLock());
        m_calls = installedCalls();
    }
    m_errno = 0;
    static std::atomic<quint64> counter{0};
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporaryPath = QStringLiteral("%1.tmp-%2-%3").arg(m_path).arg(::getpid()).arg(counter.fetch_add(1));
        m_fd = ::open(encoded(m_temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int code = errno;
        m_temporaryPath.clear();
        return fail(QStringLiteral("could not create a temporary file for"), code);
    }
    // The new file keeps the permissions the user gave the old one.
    struct stat old {};
    if (::stat(encoded(m_path).constData(), &old) == 0)
        (void)::fchmod(m_fd, old.st_mode & 07777);
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    m_sinceWriteback = 0;
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 AtomicFile::readData(char *, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    if (m_errno != 0 || m_fd < 0)
        return -1;
    if (m_buffer.size() + size > kBufferSize && !flushBuffer())
        return -1;
    if (size >= kBufferSize)
        return writeAll(data, size) ? size : -1;
    m_buffer.append(data, size);
    return size;
}

bool AtomicFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const bool written = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0);
    return written;
}

bool AtomicFile::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        const size_t piece = size_t(std::min(size, kLargestCall));
        const ssize_t written = m_calls.write ? m_calls.write(m_fd, data, piece) : ::write(m_fd, data, piece);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("could not write"), errno);
        }
        // A regular file that takes nothing has no room left; asking again
        // would never end.
        if (written == 0)
            return fail(QStringLiteral("could not write"), ENOSPC);
        // A part only: the rest is asked for again, and a disk that is full
        // by now answers that call with the error.
        data += written;
        size -= written;
        m_sinceWriteback += written;
#if defined(__linux__)
        if (m_sinceWriteback >= kWritebackEvery) {
            // Only a hint: the fsync at the end is what is checked.
            (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            m_sinceWriteback = 0;
        }
#endif
    }
    return true;
}

int syncFolderDescriptor(int fd)
{
    std::function<int(int)> fsyncCall;
    {
        QMutexLocker lock(&callsLock());
        fsyncCall = installedCalls().fsync;
    }
    return (fsyncCall ? fsyncCall(fd) : ::fsync(fd)) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int error = syncFolderDescriptor(fd);
    ::close(fd);
    errno = error;
    return error == 0;
}

bool AtomicFile::commit(FolderSync folderSync)
{
    if (!isOpen())
        return fail(QStringLiteral("could not commit an atomic file that is not open:"), EBADF);
    bool done = m_errno == 0 && flushBuffer();
    if (done) {
        const int synced = m_calls.fsync ? m_calls.fsync(m_fd) : ::fsync(m_fd);
        if (synced != 0)
            done = fail(QStringLiteral("could not sync"), errno);
    }
    if (done) {
        const int fd = std::exchange(m_fd, -1);
        // NFS and some full disks report the failed write-back only here.
        if (::close(fd) != 0)
            done = fail(QStringLiteral("could not close"), errno);
    }
    if (done && ::rename(encoded(m_temporaryPath).constData(), encoded(m_path).constData()) != 0)
        done = fail(QStringLiteral("could not replace"), errno);
    if (!done) {
        cancel();
        return false;
    }
    m_temporaryPath.clear();
    // The rename lasts through a power cut once the folder is on disk too.
    // Its failure leaves the new file in place, so it is no failure here.
    if (folderSync == FolderSync::now)
        (void)syncFolder(QFileInfo(m_path).absolutePath());
    QIODevice::close();
    return true;
}

void AtomicFile::removeTemporary()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporaryPath.isEmpty())
        (void)::unlink(encoded(std::exchange(m_temporaryPath, QString())).constData());
    m_buffer.clear();
}

int removeStaleTemporaries(const QString &folder, const QString &onlyOf)
{
    const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    static const QRegularExpression pattern(QStringLiteral("^(.+)\\.tmp-([0-9]{1,10})-[0-9]{1,20}$"));
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        // Most names are no temporary's: the pattern is compiled on its
        // first match, a cost the start pays before its first frame.
        if (!std::strstr(entry->d_name, ".tmp-"))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch() || (!onlyOf.isEmpty() && match.captured(1) != onlyOf))
            continue;
        bool parsed = false;
        const qint64 pid = match.captured(2).toLongLong(&parsed);
        if (!parsed || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid_t(pid) == self)
            continue;
        // EPERM: the process runs, as someone else.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        struct stat status {};
        if (::fstatat(dir, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(dir, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

void AtomicFile::cancel()
{
    removeTemporary();
    const QString why = errorString();
    QIODevice::close();
    // close() may forget the reason, which the caller still has to log.
    setErrorString(why);
}

} // namespace rc::platform

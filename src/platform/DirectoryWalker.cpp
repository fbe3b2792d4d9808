#include "platform/DirectoryWalker.h"

#include "platform/SharedText.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <expected>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rc::platform {
namespace {

using Visit = std::function<WalkAction(const DirEntry &)>;

constexpr std::array<QStringView, 14> kPackageExtensions = {
    u"fcpbundle", u"app",        u"bundle",      u"framework", u"plugin", u"kext",     u"photoslibrary",
    u"imovielibrary", u"tvlibrary", u"band",     u"logicx",    u"pkg",    u"rtfd",     u"xcodeproj",
};

// One getdents64 call fills this much: a few hundred entries, so a directory
// of ordinary size is read in one or two system calls.
constexpr size_t kListingBufferSize = 64 * 1024;

// The kernel's struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2),
// d_type (1), then the name, NUL-terminated. Read field by field so that no
// flexible array member is needed.
constexpr size_t kReclenOffset = 16;
constexpr size_t kTypeOffset = 18;
constexpr size_t kNameOffset = 19;

// statx gives a device as major and minor; it is put together as stat's
// st_dev is, so that a walked entry's (device, inode) equals the one
// entryIdentity reads for the same file.
quint64 deviceId(unsigned major, unsigned minor)
{
    return quint64(::makedev(major, minor));
}

std::optional<quint64> deviceOfOpenFd(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) != 0)
        return std::nullopt;
    return deviceId(sx.stx_dev_major, sx.stx_dev_minor);
}

// `parent` + "/" + the UTF-8 `name`, made in one allocation: the name is
// decoded once, into the path itself (the entry's name is then the path's
// tail). An ASCII name, nearly every name, is widened in place.
QString listedEntryPath(const QString &parent, const char *name)
{
    const size_t length = std::strlen(name);
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (!ascii) {
        const QString decoded = QString::fromUtf8(name, qsizetype(length));
        QString path(parent.size() + 1 + decoded.size(), Qt::Uninitialized);
        QChar *out = path.data();
        std::copy_n(parent.constData(), parent.size(), out);
        out[parent.size()] = QLatin1Char('/');
        std::copy_n(decoded.constData(), decoded.size(), out + parent.size() + 1);
        return path;
    }
    QString path(parent.size() + 1 + qsizetype(length), Qt::Uninitialized);
    QChar *out = path.data();
    std::copy_n(parent.constData(), parent.size(), out);
    out += parent.size();
    *out++ = QLatin1Char('/');
    for (size_t i = 0; i < length; ++i)
        out[i] = QLatin1Char(name[i]);
    return path;
}

class ParallelPool;

// Reads one directory after another from open descriptors. One Walker per
// thread: it owns the listing buffers, one per depth, because the parent's
// buffer must survive while a child directory is read.
class Walker
{
public:
    Walker(const WalkOptions &options, const Visit &visit, std::atomic<bool> &stopped, quint64 rootDevice,
           ParallelPool *pool = nullptr)
        : m_options(options), m_visit(visit), m_stopped(stopped), m_rootDevice(rootDevice), m_pool(pool)
    {
    }

    // Takes ownership of `fd`.
    void walkOpen(int fd, const QString &path, int depth);

private:
    char *bufferFor(int depth)
    {
        const size_t level = size_t(depth);
        if (m_buffers.size() <= level)
            m_buffers.resize(level + 1);
        if (!m_buffers[level])
            m_buffers[level] = std::make_unique_for_overwrite<char[]>(kListingBufferSize);
        return m_buffers[level].get();
    }

    bool fill(int dirFd, const char *name, unsigned char dType, DirEntry &entry);
    // `parent` + "/" + `name` as a slice of the current block of packed
    // paths, NUL-terminated as every string is.
    QString packedEntryPath(const QString &parent, const char *name);
    quint8 filterMark(const char *name, unsigned char dType) const;
    bool fillLink(int dirFd, const char *name, DirEntry &entry);
    // Opens the directory `name` of `dirFd` for the next level: the open
    // descriptor, kOpenFailed when it could not be opened (errno says why),
    // kNotEntered when it is not to be entered (gone or no longer a folder
    // since the listing, a link after all, another mount).
    static constexpr int kOpenFailed = -1;
    static constexpr int kNotEntered = -2;
    int openChild(int dirFd, const char *name, const DirEntry &entry) const;
    void descend(int childFd, const QString &path, int depth);

    const WalkOptions &m_options;
    const Visit &m_visit;
    std::atomic<bool> &m_stopped;
    quint64 m_rootDevice;
    ParallelPool *m_pool;
    std::vector<std::unique_ptr<char[]>> m_buffers;
    // A link's destination, read into this while the link is visited.
    std::array<char, PATH_MAX> m_linkBuffer{};
    // Whether the last entry filled was given a stat.
    bool m_stated = false;
    // The block packed paths are written into, and how much of it is used.
    QString::DataPointer m_block;
    qsizetype m_blockUsed = 0;
};

// The shared queue of directories that the parallel walk's threads take work
// from. A thread gives a subdirectory away only while the queue is short and
// keeps walking the rest itself, depth first; so the open descriptors stay
// bounded (the queue plus each thread's current path) however wide the tree.
class ParallelPool
{
public:
    struct Item {
        int fd;
        QString path;
        int depth;
    };

    ParallelPool(int threads, std::atomic<bool> &stopped) : m_threads(threads), m_stopped(stopped) {}

    bool wantsWork() const { return m_queued.load(std::memory_order_relaxed) < m_threads; }

    void push(Item item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
            m_queued.store(int(m_items.size()), std::memory_order_relaxed);
        }
        m_ready.notify_one();
    }

    void run(Walker &walker)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [&] { return !m_items.empty() || m_busy == 0 || m_stopped.load(); });
            if (m_stopped.load()) {
                for (const Item &item : m_items)
                    ::close(item.fd);
                m_items.clear();
                m_queued.store(0, std::memory_order_relaxed);
                m_ready.notify_all();
                return;
            }
            if (m_items.empty()) {
                // Nothing queued and nobody busy: nothing can be queued any more.
                m_ready.notify_all();
                return;
            }
            Item item = std::move(m_items.back());
            m_items.pop_back();
            m_queued.store(int(m_items.size()), std::memory_order_relaxed);
            ++m_busy;
            lock.unlock();
            walker.walkOpen(item.fd, item.path, item.depth);
            lock.lock();
            --m_busy;
            if ((m_busy == 0 && m_items.empty()) || m_stopped.load())
                m_ready.notify_all();
        }
    }

private:
    const int m_threads;
    std::atomic<bool> &m_stopped;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Item> m_items;
    std::atomic<int> m_queued{0};
    int m_busy = 0;
};

void Walker::walkOpen(int fd, const QString &path, int depth)
{
    char *const buffer = bufferFor(depth);
    while (!m_stopped.load(std::memory_order_relaxed)) {
        const ssize_t filled = ::getdents64(fd, buffer, kListingBufferSize);
        if (filled < 0 && m_options.onListingError)
            m_options.onListingError(path.isEmpty() ? QStringLiteral("/") : path, errno);
        if (filled <= 0)
            break; // the end of the directory, or a listing cut short (reported above)
        // Another thread of a parallel walk may have stopped it: no entry
        // of this listing is reported after that.
        for (ssize_t offset = 0; offset < filled && !m_stopped.load(std::memory_order_relaxed);) {
            const char *record = buffer + offset;
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, record + kReclenOffset, sizeof recordLength);
            offset += recordLength;
            const unsigned char dType = static_cast<unsigned char>(record[kTypeOffset]);
            const char *name = record + kNameOffset;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (m_options.skipHidden && name[0] == '.')
                continue;

            DirEntry entry;
            if (!fill(fd, name, dType, entry))
                continue;
            entry.path = m_options.packStatedPaths && m_stated ? packedEntryPath(path, name)
                                                               : listedEntryPath(path, name);
            entry.name = sharedTail(entry.path, path.size() + 1);
            entry.depth = depth;
            if (entry.isDirectory())
                entry.isPackage = isPackageName(entry.name);

            const WalkAction action = m_visit(entry);
            if (action == WalkAction::stop) {
                m_stopped.store(true);
                break;
            }
            if (!entry.isDirectory() || action == WalkAction::skipChildren)
                continue;
            if (entry.isPackage && m_options.skipPackageContents)
                continue;
            if (m_options.maxDepth >= 0 && depth >= m_options.maxDepth)
                continue;
            const int child = openChild(fd, name, entry);
            if (child >= 0)
                descend(child, entry.path, depth + 1);
            else if (child == kOpenFailed && m_options.onListingError)
                m_options.onListingError(entry.path, errno);
            if (m_stopped.load(std::memory_order_relaxed))
                break;
        }
    }
    ::close(fd);
}

int Walker::openChild(int dirFd, const char *name, const DirEntry &entry) const
{
    const bool deviceKnown = m_options.wantStat && m_options.statDirectories && (!m_options.statFilter || entry.inode != 0);
    if (m_options.stayOnDevice && deviceKnown && entry.device != m_rootDevice)
        return kNotEntered;
    // O_NOFOLLOW: the entry may have been replaced by a link since it was
    // listed; a link is never entered.
    const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        return (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) ? kNotEntered : kOpenFailed;
    if (m_options.stayOnDevice && !deviceKnown && deviceOfOpenFd(child) != m_rootDevice) {
        ::close(child);
        return kNotEntered;
    }
    return child;
}

void Walker::descend(int childFd, const QString &path, int depth)
{
    if (m_pool && m_pool->wantsWork()) {
        m_pool->push({childFd, path, depth});
        return;
    }
    walkOpen(childFd, path, depth);
}

quint8 Walker::filterMark(const char *name, unsigned char dType) const
{
    const DirEntry::Type type = dType == DT_REG ? DirEntry::Type::file
                                : dType == DT_DIR ? DirEntry::Type::directory
                                : dType == DT_LNK ? DirEntry::Type::symlink
                                                  : DirEntry::Type::other;
    return m_options.statFilter(std::string_view(name), type);
}

QString Walker::packedEntryPath(const QString &parent, const char *name)
{
    // A few hundred paths a block: the allocator's work and headers once for
    // them all, and the block stays below the size the allocator maps on
    // its own.
    constexpr qsizetype kBlockCharacters = 16 * 1024;
    const size_t length = std::strlen(name);
    // UTF-8 never takes fewer bytes than UTF-16 takes characters.
    const qsizetype most = parent.size() + 1 + qsizetype(length) + 1;
    if (!m_block.d_ptr() || m_blockUsed + most > m_block.constAllocatedCapacity()) {
        m_block = QString::DataPointer(QTypedArrayData<char16_t>::allocate(std::max(kBlockCharacters, most)));
        m_blockUsed = 0;
    }
    char16_t *const start = m_block.data() + m_blockUsed;
    char16_t *out = std::copy_n(reinterpret_cast<const char16_t *>(parent.constData()), parent.size(), start);
    *out++ = u'/';
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (ascii) {
        for (size_t i = 0; i < length; ++i)
            *out++ = char16_t(static_cast<unsigned char>(name[i]));
    } else {
        const QString decoded = QString::fromUtf8(name, qsizetype(length));
        out = std::copy_n(reinterpret_cast<const char16_t *>(decoded.constData()), decoded.size(), out);
    }
    const qsizetype size = qsizetype(out - start);
    *out = 0;
    m_blockUsed += size + 1;
    m_block.d_ptr()->ref();
    return QString(QString::DataPointer(m_block.d_ptr(), start, size));
}

bool Walker::fill(int dirFd, const char *name, unsigned char dType, DirEntry &entry)
{
    m_stated = false;
    if (dType == DT_LNK && m_options.readLinks)
        return fillLink(dirFd, name, entry);
    if (dType == DT_DIR && !m_options.statDirectories) {
        entry.type = DirEntry::Type::directory;
        return true;
    }
    const bool filtered = m_options.wantStat && m_options.statFilter && dType != DT_UNKNOWN;
    if (filtered)
        entry.filterMark = filterMark(name, dType);
    if (!m_options.wantStat || (filtered && entry.filterMark == 0)) {
        switch (dType) {
        case DT_REG: entry.type = DirEntry::Type::file; return true;
        case DT_DIR: entry.type = DirEntry::Type::directory; return true;
        case DT_LNK: entry.type = DirEntry::Type::symlink; return true;
        case DT_UNKNOWN: break; // some file systems do not say: ask
        default: entry.type = DirEntry::Type::other; return true;
        }
    }
    struct statx sx {};
    const unsigned mask = m_options.wantStat ? (STATX_BASIC_STATS | STATX_BTIME) : STATX_TYPE;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return false;
    m_stated = m_options.wantStat;
    const mode_t mode = sx.stx_mode;
    if (S_ISLNK(mode) && m_options.readLinks)
        return fillLink(dirFd, name, entry);
    entry.type = S_ISREG(mode) ? DirEntry::Type::file
                 : S_ISDIR(mode) ? DirEntry::Type::directory
                 : S_ISLNK(mode) ? DirEntry::Type::symlink
                                 : DirEntry::Type::other;
    if (m_options.wantStat) {
        entry.size = qint64(sx.stx_size);
        entry.modifiedMs = qint64(sx.stx_mtime.tv_sec) * 1000 + sx.stx_mtime.tv_nsec / 1000000;
        if (sx.stx_mask & STATX_BTIME)
            entry.createdMs = qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1000000;
        entry.device = deviceId(sx.stx_dev_major, sx.stx_dev_minor);
        entry.inode = sx.stx_ino;
    }
    return true;
}

bool Walker::fillLink(int dirFd, const char *name, DirEntry &entry)
{
    // The destination's length is the link's own size (what lstat reports
    // for a link), so the link costs no lstat of its own.
    const ssize_t length = ::readlinkat(dirFd, name, m_linkBuffer.data(), m_linkBuffer.size());
    if (length < 0)
        return false; // gone since it was listed, or no longer a link
    entry.type = DirEntry::Type::symlink;
    entry.size = qint64(length);
    // A full buffer may hold a cut destination; none is that long here
    // (PATH_MAX bounds a link), but a cut one is never handed out.
    if (size_t(length) < m_linkBuffer.size())
        entry.linkDestination = std::string_view(m_linkBuffer.data(), size_t(length));
    return true;
}

struct OpenedRoot {
    int fd = -1;
    QString base; // the path entries are built on: no trailing "/", "" for "/"
    quint64 device = 0;
};

// The root is resolved here, once: a folder the user named through a link
// (a linked home folder, a second mount point) is walked where it leads.
// Every entry below it is then opened relative to a descriptor with
// O_NOFOLLOW, so nothing further is followed and a swap after this open
// changes nothing. On failure: open's errno.
std::expected<OpenedRoot, int> openRoot(const QString &root)
{
    const QByteArray encoded = QFile::encodeName(root);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    OpenedRoot opened;
    opened.fd = fd;
    opened.device = deviceOfOpenFd(fd).value_or(0);
    opened.base = root;
    while (opened.base.size() > 1 && opened.base.endsWith(QLatin1Char('/')))
        opened.base.chop(1);
    if (opened.base == QLatin1String("/"))
        opened.base.clear();
    return opened;
}

} // namespace

bool walkDirectory(const QString &root, const WalkOptions &options, const Visit &visit)
{
    const std::expected<OpenedRoot, int> opened = openRoot(root);
    if (!opened) {
        errno = opened.error(); // nothing is freed after this
        return false;
    }
    std::atomic<bool> stopped{false};
    Walker walker(options, visit, stopped, opened->device);
    walker.walkOpen(opened->fd, opened->base, 1);
    return true;
}

bool listDirectory(const QString &directory, const WalkOptions &options, const Visit &visit)
{
    WalkOptions once = options;
    once.maxDepth = 1;
    const bool opened = walkDirectory(directory, once, visit);
    const int error = errno;
    once = WalkOptions{}; // its functions are freed here, before errno is set again
    errno = error;
    return opened;
}

bool walkDirectoryParallel(const QString &root, const WalkOptions &options, const Visit &visit, int threads)
{
    const std::expected<OpenedRoot, int> opened = openRoot(root);
    if (!opened) {
        errno = opened.error(); // nothing is freed after this
        return false;
    }
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::atomic<bool> stopped{false};
    ParallelPool pool(threads, stopped);
    pool.push({opened->fd, opened->base, 1});
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) {
        helpers.emplace_back([&] {
            Walker walker(options, visit, stopped, opened->device, &pool);
            pool.run(walker);
        });
    }
    {
        Walker walker(options, visit, stopped, opened->device, &pool);
        pool.run(walker);
    }
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}

bool isPackageName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    const QStringView extension = name.sliced(dot + 1);
    for (QStringView known : kPackageExtensions)
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace rc::platform

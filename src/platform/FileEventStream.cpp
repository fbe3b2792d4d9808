#include "platform/FileEventStream.h"

#include "platform/DirectoryWalker.h"
#include "platform/PathContainment.h"
#include "platform/WhenFinished.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QSocketNotifier>
#include <QThreadPool>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace rc::platform {
namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM
                                | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;

FileEvent::Flags flagsOf(uint32_t mask)
{
    FileEvent::Flags flags;
    if (mask & IN_CREATE)
        flags |= FileEvent::Flag::created;
    if (mask & IN_MOVED_TO)
        flags |= FileEvent::Flag::created | FileEvent::Flag::renamed;
    if (mask & IN_DELETE)
        flags |= FileEvent::Flag::removed;
    if (mask & IN_MOVED_FROM)
        flags |= FileEvent::Flag::removed | FileEvent::Flag::renamed;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
        flags |= FileEvent::Flag::modified;
    if (mask & IN_ATTRIB)
        flags |= FileEvent::Flag::attributesChanged;
    if (mask & IN_ISDIR)
        flags |= FileEvent::Flag::isDirectory;
    return flags;
}

} // namespace

// The inotify instance and the map from watch descriptors to paths. Shared
// with the thread that places the first watches; everything under `mutex`.
struct FileEventStream::State {
    struct Watch {
        QString path;
        // A folder of a watched tree reports everything; a parent that only
        // awaits a missing root reports that root's name alone.
        bool inTree = false;
        QSet<QString> awaited;
    };

    struct Found {
        QString path;
        bool isDirectory = false;
    };

    mutable QMutex mutex;
    int fd = -1;
    QHash<int, Watch> watches;
    std::atomic<bool> closed{false};

    bool add(const QString &path, bool inTree, const QString &awaitedName = {})
    {
        QMutexLocker lock(&mutex);
        if (fd < 0)
            return false;
        const int wd = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), kWatchMask);
        if (wd < 0)
            return false;
        // The same folder reached twice (a root inside another root) keeps one
        // watch and the path it was first found under.
        Watch &watch = watches[wd];
        if (watch.path.isEmpty())
            watch.path = path;
        watch.inTree = watch.inTree || inTree;
        if (!awaitedName.isEmpty())
            watch.awaited.insert(awaitedName);
        return true;
    }

    // Watches `root` and every folder below it. With `found`, also lists every
    // entry below it, for a folder that filled before its watch existed.
    void watchTree(const QString &root, QList<Found> *found = nullptr)
    {
        const QFileInfo info(root);
        if (!info.exists()) {
            const QFileInfo parent(info.absolutePath());
            if (parent.isDir())
                add(parent.filePath(), false, info.fileName());
            return;
        }
        if (!add(root, true) || !info.isDir())
            return;
        // The walker never enters a link, not even as its root; a root that is
        // a link to a folder is walked at its destination and reported under
        // its own name.
        const QString walkRoot = info.isSymLink() ? info.canonicalFilePath() : root;
        if (walkRoot.isEmpty())
            return;
        WalkOptions options;
        options.skipHidden = false;
        options.skipPackageContents = false;
        options.wantStat = false;
        walkDirectory(walkRoot, options, [&](const DirEntry &entry) {
            if (closed.load())
                return WalkAction::stop;
            const QString path = root + entry.path.mid(walkRoot.size());
            if (found)
                found->append({path, entry.isDirectory()});
            if (entry.isDirectory())
                add(path, true);
            return WalkAction::proceed;
        });
    }

    // Drops the watches of a folder that left the tree (moved away), so that
    // its later events are not reported under a path it no longer has.
    void unwatchTree(const QString &folder)
    {
        QMutexLocker lock(&mutex);
        for (auto it = watches.begin(); it != watches.end();) {
            if (it->inTree && isSameOrInside(it->path, folder)) {
                ::inotify_rm_watch(fd, it.key());
                it = watches.erase(it);
            } else {
                ++it;
            }
        }
    }

    void close()
    {
        closed.store(true);
        QMutexLocker lock(&mutex);
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        watches.clear();
    }
};

FileEventStream::FileEventStream(QStringList roots, std::chrono::milliseconds latency, QObject *parent)
    : QObject(parent), m_roots(std::move(roots)), m_latency(latency)
{
    m_window.setSingleShot(true);
    connect(&m_window, &QTimer::timeout, this, &FileEventStream::deliver);
}

FileEventStream::~FileEventStream() { stop(); }

bool FileEventStream::start()
{
    if (m_state)
        return true;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    auto state = std::make_shared<State>();
    state->fd = fd;
    m_state = state;
    m_ready = false;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileEventStream::readEvents);

    // Placing thousands of watches takes a walk of every root: not on the
    // owner's thread. Events of folders already watched flow meanwhile.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> placed = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, state, roots = m_roots] {
        for (const QString &root : roots) {
            if (state->closed.load())
                break;
            state->watchTree(root);
        }
        promise->finish();
    });
    std::weak_ptr<State> weak = state;
    whenFinished(placed, this, [this, weak] {
        if (m_state && m_state == weak.lock()) {
            m_ready = true;
            emit ready();
        }
    });
    return true;
}

void FileEventStream::stop()
{
    if (!m_state)
        return;
    // The notifier goes before the descriptor closes under it.
    delete m_notifier;
    m_notifier = nullptr;
    m_state->close();
    m_state.reset();
    m_ready = false;
    m_window.stop();
    m_batch.clear();
    m_batchIndex.clear();
}

int FileEventStream::watchCount() const
{
    if (!m_state)
        return 0;
    QMutexLocker lock(&m_state->mutex);
    int count = 0;
    for (const State::Watch &watch : std::as_const(m_state->watches))
        count += watch.inTree ? 1 : 0;
    return count;
}

void FileEventStream::readEvents()
{
    if (!m_state)
        return;
    const std::shared_ptr<State> state = m_state;
    QStringList newFolders;
    bool overflowed = false;

    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(state->fd, buffer, sizeof buffer);
        if (length <= 0)
            break; // EAGAIN: drained
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            State::Watch watch;
            {
                QMutexLocker lock(&state->mutex);
                const auto it = state->watches.constFind(event->wd);
                if (it == state->watches.constEnd())
                    continue;
                watch = *it;
                if (event->mask & IN_IGNORED)
                    state->watches.remove(event->wd);
            }
            if (event->mask & IN_IGNORED)
                continue;

            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            const QString path = name.isEmpty() ? watch.path : watch.path + u'/' + name;
            FileEvent::Flags flags = flagsOf(event->mask);

            if (!watch.inTree) {
                if (!watch.awaited.contains(name))
                    continue;
                record(path, flags);
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    newFolders.append(path);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // A folder inside a tree is reported by its parent already.
                if (!m_roots.contains(watch.path))
                    continue;
                flags |= FileEvent::Flag::removed | FileEvent::Flag::rootChanged;
            }
            record(path, flags);
            if ((event->mask & IN_ISDIR) && (event->mask & IN_MOVED_FROM))
                state->unwatchTree(path);
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                newFolders.append(path);
        }
    }

    for (const QString &folder : std::as_const(newFolders)) {
        QList<State::Found> found;
        state->watchTree(folder, &found);
        for (const State::Found &entry : std::as_const(found)) {
            FileEvent::Flags flags = FileEvent::Flag::created;
            if (entry.isDirectory)
                flags |= FileEvent::Flag::isDirectory;
            record(entry.path, flags);
        }
    }
    if (overflowed) {
        // Whatever was lost may include new folders: watch every tree again.
        for (const QString &root : std::as_const(m_roots)) {
            record(root, FileEvent::Flag::mustScanSubdirs);
            state->watchTree(root);
        }
    }
}

void FileEventStream::record(const QString &path, FileEvent::Flags flags)
{
    if (m_batch.isEmpty() && !m_window.isActive())
        m_window.start(m_latency);
    const auto it = m_batchIndex.constFind(path);
    if (it != m_batchIndex.constEnd()) {
        m_batch[*it].flags |= flags;
        return;
    }
    m_batchIndex.insert(path, m_batch.size());
    m_batch.append({path, flags});
}

void FileEventStream::deliver()
{
    if (m_batch.isEmpty())
        return;
    QList<FileEvent> batch;
    batch.swap(m_batch);
    m_batchIndex.clear();
    emit eventsArrived(batch);
}

} // namespace rc::platform

#pragma once

// Placing absolute paths on their volumes: mount roots, volume-relative paths,
// volume names and is-local flags (cached per root), and volume keys
// ("Media:Projects/a.mov"), which key the per-file records of the stores and
// survive a volume being unmounted and mounted again.
//
// "/Volumes" below stands for the platform's volumes folder
// (platform::volumeInfo().volumesFolder()). Paths are absolute path texts; the
// functions that take a "URL" work on its standardized path
// (core/StandardizedPath.h). Prefix tests are plain, case-sensitive text tests
// and the caches are keyed by the exact texts given: two spellings of one path
// (say NFC and NFD) are two entries of the cache, with one key: a key is
// made in its canonical (NFC) text.

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <vector>

namespace rc {

// "/Volumes/NAME" for every path under "/Volumes/", "/" for /Users/,
// /Applications/, /System/ and /Library/, otherwise "/" and the first piece
// ("/" when there is none). Works on the text unchanged.
QString volumeRootPath(const QString &path);
// The same on the standardized path, except that "/" has no root.
std::optional<QString> volumeRootURL(const QString &path);
// `path` relative to `root` (both standardized): no leading "/", "/" for the
// root itself, the whole path when it is not below the root.
QString volumeRelativePath(const QString &path, const QString &root);
// Equal to `base` or below it, by whole pieces; everything is within "/".
bool isURLWithinOrEqual(const QString &path, const QString &base);

// The volume's name and is-local flag, asked of the file system once per root
// path and remembered for the life of the process (until clearPathCaches),
// also after the volume went away. A failed query is not remembered.
std::optional<QString> cachedVolumeName(const QString &path);
std::optional<bool> cachedVolumeIsLocal(const QString &path);
// Name, ":" and the path relative to its root; nothing when the volume has no
// name (not mounted, never seen) and for "/" itself.
std::optional<QString> makeVolumeKey(const QString &path);

// Keys for a batch: one child per volume root, run concurrently on the thread
// pool. Paths whose volume yields no name are absent; with skipExistenceCheck
// false so are paths with no file. The result is not cached: pass it to
// storeVolumeKeys. Must be awaited on a thread with an event loop.
QCoro::Task<QHash<QString, QString>> makeVolumeKeys(QStringList paths, bool skipExistenceCheck);
// The same keys for a batch on the calling thread (a worker's own batch), in
// the order of `paths`: a null text where a path gets none. No existence
// check, nothing cached.
QList<QString> volumeKeysInOrder(const QStringList &paths);
// Puts every entry into the volume-key cache (a null key text is remembered
// as an absence), then empties the cache if it holds more than 100000
// entries. Up to 2000 entries (or inside a block) it posts one write; a
// larger batch goes in as writes of 2000 entries, each applied before the
// next is posted and all before it returns, so that readers on other threads
// wait for one step at most (an empty cache takes the batch in one step).
void storeVolumeKeys(const QHash<QString, QString> &keys);

// The volume-key cache's three answers.
struct CachedVolumeKey {
    enum class State { notCached, cachedNoKey, cachedKey };
    State state = State::notCached;
    QString key;
};

// The path-cache lock ("com.reelcask.pathcache"): reads run together, writes
// are exclusive and posted (the caller does not wait), and a read that starts
// after a write was posted sees it.
//
// A posted write goes onto a list; the poster applies the list at once when it
// can take the exclusive lock without waiting, and otherwise the next reader
// (or writer) applies it before it reads. Writes therefore run in the order
// they were posted, possibly on another thread than their poster's. Blocks may
// nest: a read or write inside a block runs at once under the lock already
// held, and a write posted inside a block runs after the outer block.
class PathCacheQueue
{
public:
    PathCacheQueue() = default;
    PathCacheQueue(const PathCacheQueue &) = delete;
    PathCacheQueue &operator=(const PathCacheQueue &) = delete;

    // The queue that guards the process-wide path caches.
    static PathCacheQueue &shared();

    // Runs `read` under the shared lock and returns its result.
    template<typename F>
    auto sync(F &&read) -> std::invoke_result_t<F &>
    {
        if (t_held != Held::none)
            return read();
        if (m_hasPosted.load(std::memory_order_acquire))
            applyPosted();
        std::shared_lock lock(m_lock);
        const HeldScope held(Held::shared);
        return read();
    }

    // Posts `write` to run under the exclusive lock, after every earlier block.
    void barrierAsync(std::function<void()> write);

    // Runs every posted write now (tests, and before timing-sensitive reads).
    // Not to be called inside a block.
    void drain();

    // Whether the calling thread is inside a block of some queue, and inside a
    // write block. The cache accessors below assert it.
    static bool insideBlock() { return t_held != Held::none; }
    static bool insideWriteBlock() { return t_held == Held::exclusive; }

private:
    enum class Held { none, shared, exclusive };
    struct HeldScope {
        explicit HeldScope(Held h) : saved(t_held) { t_held = h; }
        ~HeldScope() { t_held = saved; }
        HeldScope(const HeldScope &) = delete;
        HeldScope &operator=(const HeldScope &) = delete;
        Held saved;
    };

    void applyPosted();       // takes the exclusive lock
    void runPostedLocked();   // with the exclusive lock held

    inline static thread_local Held t_held = Held::none;

    std::shared_mutex m_lock;
    std::mutex m_postedLock;
    std::vector<std::function<void()>> m_posted;
    std::atomic<bool> m_hasPosted{false};
};

// The volume-key cache (path text exactly as given, to a key or a remembered
// absence). These do no locking of their own: run the readers inside
// PathCacheQueue::shared().sync() and the writers inside barrierAsync().
CachedVolumeKey cachedVolumeKey(const QString &path);
std::optional<QString> knownVolumeKey(const QString &path); // nothing for a miss and for an absence
// Inserts or replaces; above 100000 entries the whole cache is emptied.
void setCachedVolumeKey(const QString &path, const std::optional<QString> &key);
// Empties the volume-key, volume-name and volume-is-local caches.
void clearPathCaches();

// The read-through recipe for one path: the cached answer (a remembered
// absence included), else computed as makeVolumeKey does and remembered.
std::optional<QString> volumeKeyReadThrough(const QString &path);

} // namespace rc

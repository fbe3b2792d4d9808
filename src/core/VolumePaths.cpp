#include "core/VolumePaths.h"

#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "core/UnicodeText.h"
#include "platform/VolumeInfo.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

namespace rc {
namespace {

constexpr qsizetype kVolumeKeyCacheLimit = 100000;

// Guarded by PathCacheQueue::shared(). A volume key is never empty (it holds
// a ":"), so a null QString in `keys` is the remembered absence; that keeps
// the cache a QHash<QString, QString> which a stored batch can replace
// wholesale without copying.
struct PathCaches {
    QHash<QString, QString> names;
    QHash<QString, bool> isLocal;
    QHash<QString, QString> keys;
};

PathCaches &caches()
{
    static PathCaches c;
    return c;
}

void trimVolumeKeyCache()
{
    if (caches().keys.size() > kVolumeKeyCacheLimit)
        caches().keys = {};
}

bool isInternalStandardFolder(QStringView path)
{
    return path.startsWith(u"/Users/") || path.startsWith(u"/Applications/") || path.startsWith(u"/System/")
        || path.startsWith(u"/Library/");
}

// The root of `path` as volumeRootPath defines it, as a view into `path` when
// it can be one (every well-formed absolute path), so that a batch of paths is
// grouped without an allocation per path. `built` receives the text otherwise.
QStringView rootOf(QStringView path, QStringView volumesFolder, QString &built)
{
    if (path != volumesFolder && isSameOrInside(path, volumesFolder)) {
        const qsizetype end = path.indexOf(u'/', volumesFolder.size() + 1);
        return end < 0 ? path : path.first(end);
    }
    if (isInternalStandardFolder(path))
        return u"/";
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == u'/')
        ++start;
    if (start == path.size())
        return u"/";
    qsizetype end = path.indexOf(u'/', start);
    if (end < 0)
        end = path.size();
    if (start == 1)
        return path.first(end); // "/name" is already there in the text
    built = u'/' + path.sliced(start, end - start).toString();
    return built;
}

// Steps 2 and 3 of volumeRelativePath on texts as they are.
QStringView relativeView(QStringView path, QStringView root)
{
    if (!path.startsWith(root))
        return path;
    const QStringView rest = path.sliced(root.size());
    if (rest.startsWith(u'/'))
        return rest.sliced(1);
    if (rest.isEmpty())
        return u"/";
    return rest;
}

std::optional<bool> lookUpIsLocal(const QString &root)
{
    return PathCacheQueue::shared().sync([&]() -> std::optional<bool> {
        const auto it = caches().isLocal.constFind(root);
        if (it == caches().isLocal.cend())
            return std::nullopt;
        return *it;
    });
}

std::optional<QString> lookUpName(const QString &root)
{
    return PathCacheQueue::shared().sync([&]() -> std::optional<QString> {
        const auto it = caches().names.constFind(root);
        if (it == caches().names.cend())
            return std::nullopt;
        return *it;
    });
}

// name + ":" + the relative part, built in one allocation, in its canonical
// text: a key is a usage key (core/UsageKeys.h), the same for a name stored
// decomposed on disk and composed in a library's link.
QString volumeKeyText(QStringView prefix, QStringView path, QStringView root)
{
    const QStringView rest = relativeView(path, root);
    QString key;
    key.reserve(prefix.size() + rest.size());
    key.append(prefix).append(rest);
    return canonicalText(key);
}

// One child of makeVolumeKeys: the keys of the paths at `indices`, in their
// order; a null text where a path gets none.
QList<QString> volumeKeysOfGroup(const QString &root, const QStringList &paths, const QList<qsizetype> &indices,
                                 bool skipExistenceCheck)
{
    QList<QString> keys(indices.size());
    const std::optional<QString> name = cachedVolumeName(root);
    if (!name)
        return keys;
    const QString rootText = standardizedPath(root);
    const QString prefix = *name + u':';
    for (qsizetype i = 0; i < indices.size(); ++i) {
        const QString &path = paths.at(indices.at(i));
        if (!skipExistenceCheck && !QFileInfo::exists(path))
            continue;
        keys[i] = volumeKeyText(prefix, path, rootText);
    }
    return keys;
}

} // namespace

// ---- pure rules --------------------------------------------------------------

QString volumeRootPath(const QString &path)
{
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    QString built;
    const QStringView root = rootOf(path, volumesFolder, built);
    if (root.data() == path.constData() && root.size() == path.size())
        return path; // the whole text: share it
    return root.toString();
}

std::optional<QString> volumeRootURL(const QString &path)
{
    const QString standard = standardizedPath(path);
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    if (topFolderBelow(standard, volumesFolder) || isInternalStandardFolder(standard))
        return volumeRootPath(standard);
    // A standardized path has no repeated slashes, so its first piece follows
    // the root's slash directly; "/" and the empty text have none.
    if (standard.size() < 2)
        return std::nullopt;
    const qsizetype end = standard.indexOf(u'/', 1);
    return standard.first(end < 0 ? standard.size() : end);
}

QString volumeRelativePath(const QString &path, const QString &root)
{
    return relativeView(standardizedPath(path), standardizedPath(root)).toString();
}

bool isURLWithinOrEqual(const QString &path, const QString &base)
{
    return isSameOrInside(standardizedPath(path), standardizedPath(base));
}

// ---- cached volume facts ---------------------------------------------------

std::optional<QString> cachedVolumeName(const QString &path)
{
    const QString root = volumeRootPath(path);
    if (std::optional<QString> hit = lookUpName(root))
        return hit;
    // Asked outside the lock: a slow or hung mount must not hold up readers.
    std::optional<QString> name = platform::volumeInfo().volumeName(root);
    // An empty name would give every nameless volume the same keys (":a.mov"),
    // so it counts as no name.
    if (!name || name->isEmpty())
        return std::nullopt;
    PathCacheQueue::shared().barrierAsync([root, value = *name] { caches().names.insert(root, value); });
    return name;
}

std::optional<bool> cachedVolumeIsLocal(const QString &path)
{
    const QString root = volumeRootPath(path);
    if (const std::optional<bool> hit = lookUpIsLocal(root))
        return hit;
    const std::optional<bool> isLocal = platform::volumeInfo().volumeIsLocal(root);
    if (!isLocal)
        return std::nullopt;
    PathCacheQueue::shared().barrierAsync([root, value = *isLocal] { caches().isLocal.insert(root, value); });
    return isLocal;
}

std::optional<QString> makeVolumeKey(const QString &path)
{
    // The name is looked up on the standardized path as well, so that the name
    // and the relative part come from the same volume
    // (/Volumes/Media/../Other/a is keyed on Other, not on Media).
    const QString standard = standardizedPath(path);
    const std::optional<QString> name = cachedVolumeName(standard);
    if (!name)
        return std::nullopt;
    const std::optional<QString> root = volumeRootURL(standard);
    if (!root)
        return std::nullopt;
    return volumeKeyText(*name + u':', standard, *root);
}

QCoro::Task<QHash<QString, QString>> makeVolumeKeys(QStringList paths, bool skipExistenceCheck)
{
    if (paths.isEmpty())
        co_return {};

    // Few roots per batch: a linear search over views beats hashing 100,000
    // freshly built root texts. Children get the shared list and the indices
    // of their paths, so grouping copies no path.
    struct Group {
        QString root;
        QList<qsizetype> indices;
    };
    std::vector<Group> groups;
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    QString built;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QStringView root = rootOf(paths.at(i), volumesFolder, built);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.root == root; });
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{root.toString(), {}});
        it->indices.append(i);
    }

    std::vector<QFuture<QList<QString>>> children;
    children.reserve(groups.size());
    for (const Group &group : groups)
        children.push_back(QtConcurrent::run(volumeKeysOfGroup, group.root, paths, group.indices, skipExistenceCheck));

    // Children compute the keys (the allocations); the one hash is filled
    // here. A path text has exactly one root, so a path repeated in the list
    // meets only its own key again.
    QHash<QString, QString> result;
    result.reserve(paths.size());
    for (std::size_t g = 0; g < children.size(); ++g) {
        const QList<QString> keys = co_await children[g];
        const QList<qsizetype> &indices = groups[g].indices;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (!keys.at(i).isNull())
                result.insert(paths.at(indices.at(i)), keys.at(i));
        }
    }
    co_return result;
}

QList<QString> volumeKeysInOrder(const QStringList &paths)
{
    QList<QString> keys(paths.size());
    // Grouped by root as makeVolumeKeys groups them: one name lookup per root.
    struct Group {
        QString root;
        QList<qsizetype> indices;
    };
    std::vector<Group> groups;
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    QString built;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QStringView root = rootOf(paths.at(i), volumesFolder, built);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.root == root; });
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{root.toString(), {}});
        it->indices.append(i);
    }
    for (const Group &group : groups) {
        const QList<QString> groupKeys = volumeKeysOfGroup(group.root, paths, group.indices, true);
        for (qsizetype i = 0; i < groupKeys.size(); ++i)
            keys[group.indices.at(i)] = groupKeys.at(i);
    }
    return keys;
}

void storeVolumeKeys(const QHash<QString, QString> &keys)
{
    if (keys.isEmpty())
        return;
    PathCacheQueue &queue = PathCacheQueue::shared();
    const auto insert = [](const QHash<QString, QString> &from, QHash<QString, QString>::const_iterator begin,
                           QHash<QString, QString>::const_iterator end, bool last) {
        QHash<QString, QString> &cache = caches().keys;
        if (begin == from.cbegin() && end == from.cend() && cache.isEmpty()) {
            cache = from; // shared, not copied
        } else {
            for (auto it = begin; it != end; ++it)
                cache.insert(it.key(), it.value());
        }
        if (last)
            trimVolumeKeyCache();
    };
    // A folder's 50,000 keys merged in one write held every reader (the main
    // thread's among them) for 30 to 45 ms. Outside a block they go in steps,
    // each a write of its own that is applied before the next is posted, so
    // that readers get their turn in between; an empty cache still takes the
    // whole batch at once. The limit is applied with the last step.
    constexpr qsizetype kStep = 2000;
    if (keys.size() <= kStep || PathCacheQueue::insideBlock()) {
        queue.barrierAsync([keys, insert] { insert(keys, keys.cbegin(), keys.cend(), true); });
        return;
    }
    auto done = std::make_shared<bool>(false);
    queue.barrierAsync([keys, done] {
        QHash<QString, QString> &cache = caches().keys;
        if (!cache.isEmpty())
            return;
        cache = keys;
        trimVolumeKeyCache();
        *done = true;
    });
    queue.drain();
    if (*done)
        return;
    for (auto begin = keys.cbegin(); begin != keys.cend();) {
        auto end = begin;
        for (qsizetype n = 0; n < kStep && end != keys.cend(); ++n)
            ++end;
        const bool last = end == keys.cend();
        queue.barrierAsync([keys, begin, end, last, insert] { insert(keys, begin, end, last); });
        queue.drain();
        begin = end;
    }
}

// ---- the queue -----------------------------------------------------------

PathCacheQueue &PathCacheQueue::shared()
{
    static PathCacheQueue queue;
    return queue;
}

void PathCacheQueue::barrierAsync(std::function<void()> write)
{
    {
        const std::lock_guard guard(m_postedLock);
        m_posted.push_back(std::move(write));
        m_hasPosted.store(true, std::memory_order_release);
    }
    // Inside a block of this thread the lock is already held (taking it again
    // is undefined): the outer block's owner, or the next reader, applies it.
    if (t_held != Held::none)
        return;
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (lock.owns_lock())
        runPostedLocked();
}

void PathCacheQueue::drain()
{
    Q_ASSERT_X(t_held == Held::none, "PathCacheQueue::drain", "called inside a block");
    applyPosted();
}

void PathCacheQueue::applyPosted()
{
    std::unique_lock lock(m_lock);
    runPostedLocked();
}

void PathCacheQueue::runPostedLocked()
{
    const HeldScope held(Held::exclusive);
    // Writes posted while these run (by other threads, or nested inside them)
    // are picked up by the next turn, before the lock is let go.
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            const std::lock_guard guard(m_postedLock);
            batch.swap(m_posted);
            m_hasPosted.store(false, std::memory_order_release);
        }
        if (batch.empty())
            return;
        for (const std::function<void()> &write : batch)
            write();
    }
}

// ---- the volume-key cache ------------------------------------------------

CachedVolumeKey cachedVolumeKey(const QString &path)
{
    Q_ASSERT_X(PathCacheQueue::insideBlock(), "cachedVolumeKey", "run inside PathCacheQueue::sync");
    const auto it = caches().keys.constFind(path);
    if (it == caches().keys.cend())
        return {};
    if (it->isNull())
        return {CachedVolumeKey::State::cachedNoKey, {}};
    return {CachedVolumeKey::State::cachedKey, *it};
}

std::optional<QString> knownVolumeKey(const QString &path)
{
    Q_ASSERT_X(PathCacheQueue::insideBlock(), "knownVolumeKey", "run inside PathCacheQueue::sync");
    const QString key = caches().keys.value(path);
    if (key.isNull())
        return std::nullopt;
    return key;
}

void setCachedVolumeKey(const QString &path, const std::optional<QString> &key)
{
    Q_ASSERT_X(PathCacheQueue::insideWriteBlock(), "setCachedVolumeKey", "run inside PathCacheQueue::barrierAsync");
    caches().keys.insert(path, key ? *key : QString());
    trimVolumeKeyCache();
}

void clearPathCaches()
{
    Q_ASSERT_X(PathCacheQueue::insideWriteBlock(), "clearPathCaches", "run inside PathCacheQueue::barrierAsync");
    caches() = PathCaches{};
}

std::optional<QString> volumeKeyReadThrough(const QString &path)
{
    PathCacheQueue &queue = PathCacheQueue::shared();
    const CachedVolumeKey cached = queue.sync([&] { return cachedVolumeKey(path); });
    switch (cached.state) {
    case CachedVolumeKey::State::cachedKey:
        return cached.key;
    case CachedVolumeKey::State::cachedNoKey:
        return std::nullopt;
    case CachedVolumeKey::State::notCached:
        break;
    }
    std::optional<QString> key = makeVolumeKey(path);
    queue.barrierAsync([path, key] { setCachedVolumeKey(path, key); });
    return key;
}

} // namespace rc

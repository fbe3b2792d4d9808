#pragma once

// Placing absolute paths on their volumes: mount roots, volume-relative paths,
// volume names and is-local flags (cached per root), and volume keys
// ("Media:Projects/a.mov"), which key the per-file records of the stores and
// survive a volume being unmounted and mounted again.
//
// "/Volumes" below stands for the platform's volumes folder.

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

QString volumeRootPath(const QString &path);
std::optional<QString> volumeRootURL(const QString &path);   // standardized; nothing for "/"
QString volumeRelativePath(const QString &path, const QString &root);
bool isURLWithinOrEqual(const QString &path, const QString &base);

std::optional<QString> cachedVolumeName(const QString &path);
std::optional<bool> cachedVolumeIsLocal(const QString &path);
std::optional<QString> makeVolumeKey(const QString &path);

QCoro::Task<QHash<QString, QString>> makeVolumeKeys(QStringList paths, bool skipExistenceCheck);
void storeVolumeKeys(const QHash<QString, QString> &keys);

// The volume-key cache's three answers.
struct CachedVolumeKey {
    enum class State { notCached, cachedNoKey, cachedKey };
    State state = State::notCached;
    QString key;
};

// The path-cache lock: reads run together, writes are exclusive and posted
// (the caller does not wait), and a read that starts after a write was posted
// sees it. The accessors below do no locking of their own; run them inside.
class PathCacheQueue
{
public:
    static PathCacheQueue &shared();
    // Runs `read` under the shared lock and returns its result.
    template<typename F>
    auto sync(F &&read) -> decltype(read());
    // Posts `write` to run under the exclusive lock, after every earlier block.
    void barrierAsync(std::function<void()> write);
    // Waits until every posted write has run (tests and shutdown).
    void drain();
};

CachedVolumeKey cachedVolumeKey(const QString &path);
std::optional<QString> knownVolumeKey(const QString &path);
void setCachedVolumeKey(const QString &path, const std::optional<QString> &key);
void clearPathCaches();

// The read-through recipe for one path: cached answer, else computed as
// makeVolumeKey does and remembered (a key or its absence).
std::optional<QString> volumeKeyReadThrough(const QString &path);

} // namespace rc

#include "storage/FolderAnalysisRecords.h"

#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"

#include <algorithm>

namespace rc {

FolderAnalysisRecords::FolderAnalysisRecords(Clock &clock, FolderAnalysisStoreOptions options)
    : clock(clock), options(options), cache(options.cacheMaxEntries, options.cacheMaxBytes)
{
}

QDateTime FolderAnalysisRecords::storedAtNowLocked() const
{
    // Dates reach the files as whole seconds. A tombstone is recorded on the
    // next whole second after its removal and no record built later is dated
    // before it, so "stored at or after the tombstone" means the same in
    // memory and after a restart, also within one second.
    const QDateTime now = clock.now();
    return tombstoneTimeFloor.isValid() && now < tombstoneTimeFloor ? tombstoneTimeFloor : now;
}

void FolderAnalysisRecords::storeRecordLocked(const QString &key, const StoredFolderAnalysis &record)
{
    memoryStorage->insert(key, record);
    if (key != record.folderPath)
        pathToStableKeyIndex.insert(record.folderPath, key);
}

void FolderAnalysisRecords::trimMemoryStorageLocked()
{
    if (!memoryStorage || memoryStorage->size() <= options.maxMemoryStorageSize)
        return;
    const qint64 n = memoryStorage->size() - options.maxMemoryStorageSize;
    QList<std::pair<QString, QDateTime>> byDate;
    byDate.reserve(memoryStorage->size());
    for (auto it = memoryStorage->cbegin(); it != memoryStorage->cend(); ++it)
        byDate.append({it.key(), it->storedAt});
    std::stable_sort(byDate.begin(), byDate.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (qint64 i = 0; i < n; ++i) {
        const QString &key = byDate.at(i).first;
        const auto it = memoryStorage->find(key);
        if (it == memoryStorage->end())
            continue;
        cache.setValue(key, *it, kRecordCost);
        memoryStorage->erase(it);
    }
    logLine(QStringLiteral("🧹 [FolderAnalysisStorage] memoryStorage 정리: %1개 제거 (LRU 승격), 현재 %2개")
                .arg(n)
                .arg(memoryStorage->size()));
}

void FolderAnalysisRecords::rebuildPathIndexLocked()
{
    pathToStableKeyIndex.clear();
    if (!memoryStorage)
        return;
    auto add = [this](const QString &key, const StoredFolderAnalysis &record) {
        if (record.folderPath.isEmpty())
            return;
        // A volume key wins over a path key for the same folder.
        if (key.startsWith(u'/')) {
            if (!pathToStableKeyIndex.contains(record.folderPath))
                pathToStableKeyIndex.insert(record.folderPath, key);
        } else {
            pathToStableKeyIndex.insert(record.folderPath, key);
        }
    };
    for (auto it = memoryStorage->cbegin(); it != memoryStorage->cend(); ++it)
        add(it.key(), it.value());
    // Records the memory bound moved into the cache stay findable by path.
    for (const auto &[key, record] : cache.allEntries())
        if (!memoryStorage->contains(key))
            add(key, record);
}

void FolderAnalysisRecords::mergeLoadedLocked(const StoredFolderAnalyses &loaded)
{
    hasLoadedFromDisk = true;
    if (!memoryStorage)
        memoryStorage.emplace();
    qsizetype dropped = 0;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // What the store already holds is newer than the file, in memory or
        // in the cache (saved before the load, then trimmed).
        if (memoryStorage->contains(it.key()) || cache.contains(it.key()))
            continue;
        const QString &folderPath = it->folderPath;
        const bool removed =
            removedKeysBeforeLoad.contains(it.key())
            || std::any_of(removedFoldersBeforeLoad.cbegin(), removedFoldersBeforeLoad.cend(),
                           [&](const QString &folder) { return isSameOrInside(folderPath, folder); });
        if (removed) {
            ++dropped;
            continue;
        }
        memoryStorage->insert(it.key(), it.value());
    }
    removedKeysBeforeLoad.clear();
    removedFoldersBeforeLoad.clear();
    if (dropped > 0)
        writeAfterLoad = true;
    rebuildPathIndexLocked();
    applyTombstonesLocked();
}

void FolderAnalysisRecords::promoteToMemoryLocked(const QString &key, const StoredFolderAnalysis &record)
{
    if (!memoryStorage)
        memoryStorage.emplace();
    memoryStorage->insert(key, record);
}

std::optional<StoredFolderAnalysis> FolderAnalysisRecords::findInMemoryLocked(const QString &key) const
{
    if (memoryStorage) {
        const auto it = memoryStorage->constFind(key);
        if (it != memoryStorage->cend())
            return *it;
    }
    return std::nullopt;
}

std::optional<StoredFolderAnalysis> FolderAnalysisRecords::memoryOrCachedRecord(const QString &key, bool *fromCache)
{
    {
        QMutexLocker lock(&mutex);
        if (fromCache)
            *fromCache = false;
        if (auto found = findInMemoryLocked(key))
            return found;
    }
    QMutexLocker lock(&mutex);
    if (auto cached = cache.value(key)) {
        promoteToMemoryLocked(key, *cached);
        if (fromCache)
            *fromCache = true;
        return cached;
    }
    return std::nullopt;
}

QString FolderAnalysisRecords::tombstoneKeyLocked(const QString &folderPath) const
{
    return pathToStableKeyIndex.value(folderPath, folderPath);
}

void FolderAnalysisRecords::applyTombstonesLocked()
{
    if (tombstoneRecords.isEmpty() || !memoryStorage)
        return;
    for (const FolderAnalysisTombstone &tombstone : std::as_const(tombstoneRecords)) {
        const QString key = tombstoneKeyLocked(tombstone.folderPath);
        const auto it = memoryStorage->find(key);
        if (it == memoryStorage->end() || !(it->storedAt < tombstone.recordedAt))
            continue;
        StoredFolderAnalysis copy = *it;
        copy.storedAt = storedAtNowLocked();
        copy.analysisResult = it->analysisResult.removingPaths(QSet<QString>(tombstone.paths.cbegin(), tombstone.paths.cend()));
        *it = copy;
        cache.setValue(key, copy, kRecordCost);
    }
}

// Every record of the folder or below it, in memory and in the cache (a
// record the memory bound moved out is still the store's).
QStringList FolderAnalysisRecords::removeUnderPathLocked(const QString &path, const FolderAnalysisKeptPath &keep)
{
    auto isUnder = [&](const QString &folderPath) { return isSameOrInside(folderPath, path) && !(keep && keep(folderPath)); };
    QStringList collected;
    QStringList folderPaths;
    for (auto it = memoryStorage->cbegin(); it != memoryStorage->cend(); ++it) {
        if (isUnder(it->folderPath)) {
            collected.append(it.key());
            folderPaths.append(it->folderPath);
        }
    }
    for (const auto &[key, record] : cache.allEntries()) {
        if (!memoryStorage->contains(key) && isUnder(record.folderPath)) {
            collected.append(key);
            folderPaths.append(record.folderPath);
        }
    }
    for (qsizetype i = 0; i < collected.size(); ++i) {
        pathToStableKeyIndex.remove(folderPaths.at(i));
        memoryStorage->remove(collected.at(i));
        cache.removeValue(collected.at(i));
    }
    return collected;
}

StoredFolderAnalyses FolderAnalysisRecords::makeSaveSnapshot() const
{
    StoredFolderAnalyses snapshot;
    QList<std::pair<QString, StoredFolderAnalysis>> cached;
    {
        QMutexLocker lock(&mutex);
        if (memoryStorage)
            snapshot = *memoryStorage;
        cached = cache.allEntries();
    }
    for (auto &[key, record] : cached)
        if (!snapshot.contains(key))
            snapshot.insert(key, std::move(record));
    return snapshot;
}

bool FolderAnalysisRecords::isLoaded() const
{
    QMutexLocker lock(&mutex);
    return isLoadedLocked();
}

std::optional<qsizetype> FolderAnalysisRecords::memoryStorageCount() const
{
    QMutexLocker lock(&mutex);
    return memoryStorage ? std::optional<qsizetype>(memoryStorage->size()) : std::nullopt;
}

std::optional<QString> FolderAnalysisRecords::mappedKey(const QString &folderPath) const
{
    QMutexLocker lock(&mutex);
    const auto it = pathToStableKeyIndex.constFind(folderPath);
    if (it == pathToStableKeyIndex.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> FolderAnalysisRecords::cachedVolumeKeyOf(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
}

} // namespace rc

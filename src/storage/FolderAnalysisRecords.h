#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/LRUCache.h"
#include "storage/FolderAnalysisStoreTypes.h"
#include "storage/FolderAnalysisTombstone.h"
#include "storage/StoredFolderAnalysis.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <optional>

namespace rc {

// The folder analysis store's state (FolderAnalysisStorageManager): its two
// levels, the path index, the tombstones, the one load's progress and the
// pending save.
//
// Two levels: `memoryStorage` holds at most maxMemoryStorageSize records after
// every save; the overflow moves into an LRU cache that also receives every
// saved record. The file, and every question about what the store holds, is
// the union of both (a record in memory wins).
//
// `mutex` is one non-recursive lock that guards every field below it down to
// `tombstoneTimeFloor`; it is never held across file work, a volume service
// or the profiler. A `...Locked` function is called with it held.
struct FolderAnalysisRecords {
    static constexpr qint64 kRecordCost = 2048;

    struct PendingSave {
        qint64 generation = 0;
        CancellationToken token;
    };

    FolderAnalysisRecords(Clock &clock, FolderAnalysisStoreOptions options);

    // ---- with `mutex` held ----
    // No record built from now on is dated before the newest tombstone.
    QDateTime storedAtNowLocked() const;
    void storeRecordLocked(const QString &key, const StoredFolderAnalysis &record);
    // Memory back to its bound: the oldest records move into the cache.
    void trimMemoryStorageLocked();
    void rebuildPathIndexLocked();
    bool isLoadedLocked() const { return memoryStorage && hasLoadedFromDisk; }
    void promoteToMemoryLocked(const QString &key, const StoredFolderAnalysis &record);
    std::optional<StoredFolderAnalysis> findInMemoryLocked(const QString &key) const;
    // What the file held, merged under what the store holds already, less
    // what was removed before the load; then the tombstones applied.
    void mergeLoadedLocked(const StoredFolderAnalyses &loaded);
    QString tombstoneKeyLocked(const QString &folderPath) const;
    void applyTombstonesLocked();
    // Every record of the folder or below it, in memory and in the cache.
    // Their keys.
    QStringList removeUnderPathLocked(const QString &path, const FolderAnalysisKeptPath &keep);

    // ---- taking `mutex` ----
    bool isLoaded() const;
    // None before anything was stored or loaded.
    std::optional<qsizetype> memoryStorageCount() const;
    // Memory first, then the cache (whose record comes back into memory);
    // each look is its own lock section. `fromCache` (may be null): where it
    // was found.
    std::optional<StoredFolderAnalysis> memoryOrCachedRecord(const QString &key, bool *fromCache = nullptr);
    // Memory plus the cache's records that memory lacks.
    StoredFolderAnalyses makeSaveSnapshot() const;
    // The key the path index holds for a folder path.
    std::optional<QString> mappedKey(const QString &folderPath) const;

    // A volume key from the volume-key cache only: never touches the disk.
    static std::optional<QString> cachedVolumeKeyOf(const QString &path);

    Clock &clock;
    const FolderAnalysisStoreOptions options;
    // Set once, never under the lock.
    std::atomic<bool> factoryResetInProgress{false};

    mutable QMutex mutex;
    std::optional<StoredFolderAnalyses> memoryStorage;
    QHash<QString, QString> pathToStableKeyIndex;
    mutable LRUCache<QString, StoredFolderAnalysis> cache;
    std::optional<PendingSave> pendingSave;
    qint64 jsonSaveGeneration = 0;
    QList<FolderAnalysisTombstone> tombstoneRecords;
    qint64 tombstoneGeneration = 0;
    bool hasLoadedFromDisk = false; // the file has been read and merged
    std::optional<QFuture<void>> inFlightLoad;
    quint64 loadEpoch = 0; // raised when the store is emptied: a load under way is dropped
    bool loadKeysChanged = false;
    // Removals made before the load: applied to what the load reads.
    QSet<QString> removedKeysBeforeLoad;
    QStringList removedFoldersBeforeLoad; // standardized folder paths
    bool writeAfterLoad = false;
    QDateTime tombstoneTimeFloor;
};

} // namespace rc

#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/LRUCache.h"
#include "model/FolderAnalysisResult.h"
#include "storage/AwaitableFileWriter.h"
#include "storage/FolderAnalysisTombstone.h"
#include "storage/StoredFolderAnalysis.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class P2RestartProfiler;

// The stored analyses of the media folders against the editor libraries, one
// record per folder under the folder's stable key (its volume key, or its
// path when no volume key can be made), kept in memory and written whole to
// "folder_analysis_storage.json" 500 ms after the last change. Beside it,
// "folder_analysis_tombstones.json" carries removed files across runs until
// a saved analysis file reflects them.
//
// Two levels: `memoryStorage` holds at most maxMemoryStorageSize records after
// every save; the overflow moves into an LRU cache that also receives every
// saved record. The file, and every question about what the store holds, is
// the union of both (a record in memory wins).
//
// Any thread may call the synchronous operations: one non-recursive lock
// guards the state, never held across file work, a volume service or the
// profiler. The coroutines and the debounced save run on the store's thread
// (the main thread).
//
// The file is never written before it has been read and merged: a save, a
// removal or the termination flush that comes first waits for (or starts) the
// one load, and removals made before it are applied to what it reads.
class FolderAnalysisStorageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kStorageFileName = "folder_analysis_storage.json";
    static constexpr const char *kTombstoneFileName = "folder_analysis_tombstones.json";
    static constexpr qint64 kRecordCost = 2048;
    static constexpr std::chrono::milliseconds kSaveDelay{500};

    struct Options {
        qint64 maxMemoryStorageSize = 5000;
        qint64 cacheMaxEntries = 10000;
        qint64 cacheMaxBytes = 104857600;
    };

    // A library now uses a file of a folder.
    struct AppendedMatch {
        QString folderURL; // the media folder's path
        QString libraryPath;
        QString libraryName;
        MatchedFile matchedFile;
    };
    // A file has left a folder.
    struct RemovedMatch {
        QString folderURL;
        QString filePath;
    };
    using TombstoneRecord = FolderAnalysisTombstone;

    struct SaveEntry {
        QString folderURL;
        QDateTime modificationDate;
        FolderAnalysisResult result;
    };
    struct BatchEntry {
        QString folderURL;
        QDateTime modificationDate;
        FolderAnalysisResult result;
        QString storageKey;
        // The library set the batch matched against; absent: not known, and
        // the record is then never reused as still matching the libraries.
        std::optional<LibrarySnapshotID> librarySnapshotID = std::nullopt;
    };
    struct BatchRecord {
        QString storageKey;
        QString folderPath;
        StoredFolderAnalysis data;
        QDateTime modificationDate;
    };
    struct UpdatedEntry {
        QString storageKey;
        StoredFolderAnalysis stored;
    };

    static FolderAnalysisStorageManager &shared();

    FolderAnalysisStorageManager(Clock &clock, P2RestartProfiler &profiler, Options options);
    FolderAnalysisStorageManager(Clock &clock, P2RestartProfiler &profiler);
    ~FolderAnalysisStorageManager() override;
    Q_DISABLE_COPY_MOVE(FolderAnalysisStorageManager)

    // ---- saving ----
    void saveAnalysis(const QString &folderURL, const QDateTime &modificationDate, const FolderAnalysisResult &result);
    void saveAnalyses(const QList<SaveEntry> &entries);
    void saveRecordsBatch(const QList<BatchEntry> &entries);
    static BatchRecord makeBatchRecord(const BatchEntry &entry, const std::optional<QString> &volumeRoot,
                                       const std::optional<QString> &volumeName, const QDateTime &time);
    void scheduleJSONSave();
    // Termination: writes now, on this thread, when a save is pending or
    // tombstones remain.
    void flushPendingJSONSave();
    // Stops every save for good and empties memory, cache and tombstones.
    void prepareForFactoryReset();
    // Memory plus the cache's records that memory lacks.
    StoredFolderAnalyses makeSaveSnapshot() const;

    // ---- loading ----
    QCoro::Task<StoredFolderAnalyses> loadAsync();
    QCoro::Task<> preloadStorageAsync();
    // One record by key; loads the file on this thread (sharing a load under
    // way) when the key is nowhere and the file has not been read yet.
    std::optional<StoredFolderAnalysis> storedRecord(const QString &key);

    // ---- lookups ----
    std::optional<StoredFolderAnalysis> getFromMemory(const QString &folderURL, bool noDiskIO);
    std::optional<StoredFolderAnalysis> refreshForCurrentSnapshot(const StoredFolderAnalysis &record,
                                                                  const QString &folderURL);
    QCoro::Task<std::optional<StoredFolderAnalysis>> getStoredAsync(QString folderURL);
    // Every file path some library uses / every reusable path, over all the
    // records the store holds (memory and cache).
    QSet<QString> allMatchedFilePaths() const;
    QSet<QString> folderUsageStatuses() const;

    // ---- match updates ----
    std::optional<UpdatedEntry> storeUpdatedRecord(const QString &folderURL, const FolderAnalysisResult &updated);
    QList<UpdatedEntry> applyAppendedMatches(const QList<AppendedMatch> &matches);
    QList<UpdatedEntry> applyRemovedMatches(const QList<RemovedMatch> &removals);
    QList<UpdatedEntry> addReusableFiles(const QString &folderURL, qint64 count, const QStringList &paths);

    // ---- removal ----
    void removeAnalysis(const QString &folderURL);
    // Records whose folder path `keep` holds on to stay (the folders another
    // registered folder covers); without `keep` every record under the path goes.
    using KeptPath = std::function<bool(const QString &path)>;
    void removeAnalysesUnderPath(const QString &folderPath, const KeptPath &keep = {});
    QCoro::Task<> removeAnalysesAsync(QString folderPath, KeptPath keep = {});
    QCoro::Task<> removeRecordsAsync(QStringList folderURLs);
    void deleteStorageFiles();

    // ---- tombstones ----
    QCoro::Task<> recordTombstones(QList<RemovedMatch> removed);

    // ---- inspection ----
    bool isLoaded() const;
    std::optional<qsizetype> memoryStorageCount() const;
    bool memoryContains(const QString &key) const;
    bool cacheContains(const QString &key) const;
    QHash<QString, QString> pathToStableKeyIndex() const;
    QList<TombstoneRecord> tombstoneRecords() const;
    qint64 tombstoneGeneration() const;
    bool hasPendingSave() const;
    bool factoryResetInProgress() const { return m_factoryResetInProgress.load(); }
    // Waits until loads and writes asked for so far have ended (their
    // awaiting coroutines still need the event loop).
    void waitForBackgroundWork();

private:
    struct PendingSave {
        qint64 generation = 0;
        CancellationToken token;
    };
    // A write of the records file that was asked for, with what pruning needs.
    struct SubmittedWrite {
        QFuture<bool> done;
        qint64 tombstoneGeneration = 0;
        StoredFolderAnalyses snapshot;
    };
    struct LoadOutcome {
        StoredFolderAnalyses records;
        bool unreadable = false;
        qsizetype skipped = 0; // records that did not decode
        bool keysChanged = false;
    };

    // saving (caller holds m_lock where named ...Locked)
    void storeRecordLocked(const QString &key, const StoredFolderAnalysis &record);
    void trimMemoryStorageLocked();
    void rebuildPathIndexLocked();
    QDateTime storedAtNowLocked() const;
    QCoro::Task<> runSaveTask(qint64 generation, CancellationToken token);
    // The debounced save's run: starts the save of the pending change, if any.
    void startPendingSave();
    std::optional<SubmittedWrite> submitRecordsWrite(bool allowEmpty);
    std::optional<SubmittedWrite> writeRecordsNow(bool allowEmpty, bool *written);
    // The snapshot of a write and the tombstone generation it reflects;
    // m_recordsSubmitLock held.
    SubmittedWrite snapshotForWrite() const;

    // loading
    QFuture<void> startLoadLocked();
    void runLoad(quint64 epoch);
    LoadOutcome readAndMigrate() const;
    static StoredFolderAnalyses migrateToVolumeKeys(const StoredFolderAnalyses &records);
    void mergeLoadedLocked(const StoredFolderAnalyses &loaded);
    void ensureLoadedBlocking();
    bool isLoadedLocked() const { return m_memoryStorage && m_hasLoadedFromDisk; }
    void promoteToMemoryLocked(const QString &key, const StoredFolderAnalysis &record);
    std::optional<StoredFolderAnalysis> findInMemoryLocked(const QString &key) const;
    // Memory first, then the cache (whose record comes back into memory);
    // each look is its own lock section. `fromCache` (may be null): where it
    // was found.
    std::optional<StoredFolderAnalysis> memoryOrCachedRecord(const QString &key, bool *fromCache = nullptr);

    // removal
    QStringList removeUnderPathLocked(const QString &path, const KeptPath &keep);
    void removalWrite(bool removedSomething);

    // tombstones
    void loadTombstones();
    void applyTombstonesLocked();
    void pruneTombstones(qint64 generationLimit, const StoredFolderAnalyses &saved, bool synchronous);
    QFuture<bool> submitTombstoneWrite();
    void writeTombstonesNow();
    QString tombstoneKeyLocked(const QString &folderPath) const;

    QList<UpdatedEntry> finishUpdates(QList<UpdatedEntry> entries);

    Clock &m_clock;
    P2RestartProfiler &m_profiler;
    const Options m_options;
    // The store's thread only; the save it starts is m_pendingSave's.
    std::unique_ptr<Debouncer> m_saveDebouncer;

    mutable QMutex m_lock; // guards every field below down to m_tombstoneTimeFloor
    std::optional<StoredFolderAnalyses> m_memoryStorage;
    QHash<QString, QString> m_pathToStableKeyIndex;
    std::unique_ptr<LRUCache<QString, StoredFolderAnalysis>> m_lruCache;
    std::optional<PendingSave> m_pendingSave;
    qint64 m_jsonSaveGeneration = 0;
    QList<TombstoneRecord> m_tombstoneRecords;
    qint64 m_tombstoneGeneration = 0;
    bool m_hasLoadedFromDisk = false; // the file has been read and merged
    std::optional<QFuture<void>> m_inFlightLoad;
    quint64 m_loadEpoch = 0; // raised when the store is emptied: a load under way is dropped
    bool m_loadKeysChanged = false;
    // Removals made before the load: applied to what the load reads.
    QSet<QString> m_removedKeysBeforeLoad;
    QStringList m_removedFoldersBeforeLoad; // standardized folder paths
    bool m_writeAfterLoad = false;
    // No record built from now on is older than the newest tombstone.
    QDateTime m_tombstoneTimeFloor;

    std::atomic<bool> m_factoryResetInProgress{false};

    // Snapshot and submission go together, so writes land in snapshot order.
    QMutex m_recordsSubmitLock;
    QMutex m_tombstoneSubmitLock;
    AwaitableFileWriter m_recordsFile;
    AwaitableFileWriter m_tombstoneFile;
    QThreadPool m_loadPool;
};

// One LibraryMatch per library (new ids), from library path to its name and
// matched files.
QList<LibraryMatch> makeLibraryMatches(const QHash<QString, QPair<QString, QList<MatchedFile>>> &byLibrary);

} // namespace rc

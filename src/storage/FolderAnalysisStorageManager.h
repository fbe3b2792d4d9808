#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "model/FolderAnalysisResult.h"
#include "storage/FolderAnalysisStoreTypes.h"
#include "storage/FolderAnalysisTombstone.h"
#include "storage/StoredFolderAnalysis.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class FolderAnalysisLookups;
class FolderAnalysisMatchUpdates;
class FolderAnalysisRecordsFile;
class FolderAnalysisRemoval;
class FolderAnalysisTombstones;
class P2RestartProfiler;
struct FolderAnalysisRecords;

// The stored analyses of the media folders against the editor libraries, one
// record per folder under the folder's stable key (its volume key, or its
// path when no volume key can be made), kept in memory and written whole to
// "folder_analysis_storage.json" 500 ms after the last change. Beside it,
// "folder_analysis_tombstones.json" carries removed files across runs until
// a saved analysis file reflects them.
//
// The parts: the state under its one lock, with the two levels of records
// (FolderAnalysisRecords), the records file with its one load
// (FolderAnalysisRecordsFile), the tombstones (FolderAnalysisTombstones),
// the lookups (FolderAnalysisLookups), the changes of records in memory
// (FolderAnalysisMatchUpdates) and the removals (FolderAnalysisRemoval).
// This class saves, and is the one entry point the rest of the system calls.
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
    static constexpr const char *kStorageFileName = kFolderAnalysisStorageFileName;
    static constexpr const char *kTombstoneFileName = kFolderAnalysisTombstoneFileName;
    static constexpr std::chrono::milliseconds kSaveDelay{500};

    using Options = FolderAnalysisStoreOptions;
    using AppendedMatch = FolderAppendedMatch;
    using RemovedMatch = FolderRemovedMatch;
    using TombstoneRecord = FolderAnalysisTombstone;
    using UpdatedEntry = FolderAnalysisUpdatedEntry;
    using KeptPath = FolderAnalysisKeptPath;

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

    // ---- loading (FolderAnalysisRecordsFile) ----
    QCoro::Task<StoredFolderAnalyses> loadAsync();
    QCoro::Task<> preloadStorageAsync();

    // ---- lookups (FolderAnalysisLookups) ----
    // One record by key; loads the file on this thread (sharing a load under
    // way) when the key is nowhere and the file has not been read yet.
    std::optional<StoredFolderAnalysis> storedRecord(const QString &key);
    std::optional<StoredFolderAnalysis> getFromMemory(const QString &folderURL, bool noDiskIO);
    QCoro::Task<std::optional<StoredFolderAnalysis>> getStoredAsync(QString folderURL);
    // Every file path some library uses / every reusable path, over all the
    // records the store holds (memory and cache).
    QSet<QString> allMatchedFilePaths() const;
    QSet<QString> folderUsageStatuses() const;

    // ---- match updates (FolderAnalysisMatchUpdates) ----
    std::optional<UpdatedEntry> storeUpdatedRecord(const QString &folderURL, const FolderAnalysisResult &updated);
    QList<UpdatedEntry> applyAppendedMatches(const QList<AppendedMatch> &matches);
    QList<UpdatedEntry> applyRemovedMatches(const QList<RemovedMatch> &removals);
    QList<UpdatedEntry> addReusableFiles(const QString &folderURL, qint64 count, const QStringList &paths);

    // ---- removal (FolderAnalysisRemoval) ----
    void removeAnalysis(const QString &folderURL);
    // Records whose folder path `keep` holds on to stay (the folders another
    // registered folder covers); without `keep` every record under the path goes.
    void removeAnalysesUnderPath(const QString &folderPath, const KeptPath &keep = {});
    QCoro::Task<> removeAnalysesAsync(QString folderPath, KeptPath keep = {});
    QCoro::Task<> removeRecordsAsync(QStringList folderURLs);
    void deleteStorageFiles();

    // ---- tombstones (FolderAnalysisTombstones) ----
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
    bool factoryResetInProgress() const;
    // Waits until loads and writes asked for so far have ended (their
    // awaiting coroutines still need the event loop).
    void waitForBackgroundWork();

private:
    QCoro::Task<> runSaveTask(qint64 generation, CancellationToken token);
    // The debounced save's run: starts the save of the pending change, if any.
    void startPendingSave();

    P2RestartProfiler &m_profiler;
    std::unique_ptr<FolderAnalysisRecords> m_records;
    // The store's thread only; the save it starts is the records' pending save.
    std::unique_ptr<Debouncer> m_saveDebouncer;
    std::unique_ptr<FolderAnalysisRecordsFile> m_file;
    std::unique_ptr<FolderAnalysisTombstones> m_tombstones;
    std::unique_ptr<FolderAnalysisLookups> m_lookups;
    std::unique_ptr<FolderAnalysisMatchUpdates> m_updates;
    std::unique_ptr<FolderAnalysisRemoval> m_removal;
};

} // namespace rc

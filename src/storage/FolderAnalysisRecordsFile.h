#pragma once

#include "storage/AwaitableFileWriter.h"
#include "storage/FolderAnalysisStoreTypes.h"
#include "storage/StoredFolderAnalysis.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class P2RestartProfiler;
struct FolderAnalysisRecords;

// "folder_analysis_storage.json", the folder analysis store's records file:
// the one load, and the writes of the whole file.
//
// The one load: whoever needs the records first starts it, and everyone
// else (the preload, a lookup that missed, a save or removal that must not
// write before it) waits for the same one. It runs on a pool thread of its
// own, migrates old keys to volume keys, and merges what it read under what
// the store holds.
//
// A write takes its snapshot and is handed to the writer under one lock, so
// writes land in snapshot order.
class FolderAnalysisRecordsFile
{
public:
    // A write of the records file that was asked for, with what pruning needs.
    struct SubmittedWrite {
        QFuture<bool> done;
        qint64 tombstoneGeneration = 0;
        StoredFolderAnalyses snapshot;
    };

    // `owner`: the store, which the coroutines hold weakly.
    FolderAnalysisRecordsFile(FolderAnalysisRecords &records, P2RestartProfiler &profiler, QObject &owner);
    FolderAnalysisRecordsFile(const FolderAnalysisRecordsFile &) = delete;
    FolderAnalysisRecordsFile &operator=(const FolderAnalysisRecordsFile &) = delete;

    // ---- the load ----
    // The load under way, or a new one; the records' lock held.
    QFuture<void> startLoadLocked();
    // Waits on this thread.
    void ensureLoadedBlocking();
    QCoro::Task<StoredFolderAnalyses> loadAsync();
    QCoro::Task<> preloadStorageAsync();
    static StoredFolderAnalyses migrateToVolumeKeys(const StoredFolderAnalyses &records);

    // ---- writes ----
    // Nothing when the store is empty and `allowEmpty` is false.
    std::optional<SubmittedWrite> submitRecordsWrite(bool allowEmpty);
    // On this thread; `written` tells whether the write succeeded.
    std::optional<SubmittedWrite> writeRecordsNow(bool allowEmpty, bool *written);
    // After the writes already asked for, with no new one let in.
    void deleteFile();

    void waitForBackgroundWork();

private:
    struct LoadOutcome {
        StoredFolderAnalyses records;
        bool unreadable = false;
        qsizetype skipped = 0; // records that did not decode
        bool keysChanged = false;
    };
    void runLoad(quint64 epoch);
    LoadOutcome readAndMigrate() const;
    // The snapshot of a write and the tombstone generation it reflects;
    // m_submitLock held.
    SubmittedWrite snapshotForWrite() const;

    FolderAnalysisRecords &m_records;
    P2RestartProfiler &m_profiler;
    QObject &m_owner;
    QMutex m_submitLock;
    AwaitableFileWriter m_file;
    QThreadPool m_loadPool;
};

} // namespace rc

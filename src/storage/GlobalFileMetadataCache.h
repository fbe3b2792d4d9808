#pragma once

#include "core/Clock.h"
#include "core/OriginalFileKeeper.h"
#include "storage/SerialFileWriter.h"
#include "storage/StoredFileMetadata.h"
#include "storage/StoredGlobalFileMetadataCache.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace rc {

// The technical metadata of every media file the system has examined, with
// the size and modification date the file had then, kept across runs in
// "global_file_metadata_cache.json".
//
// The instance lives on the main thread. Its records are mirrored into a
// process-wide lookup table under a lock, which any thread reads through
// lookupRecord(); the table also knows each record under the path it was
// stored through, before symbolic links were resolved.
//
// Memory is bounded: a load keeps the 5000 records with the newest
// modification dates, and a store outside batch mode that finds 5000 or more
// records first drops the 1000 oldest (from memory only: the lookup table
// keeps them until the next load, the file loses them at the next write).
//
// Writes always carry the whole of memory and run one after another on a
// writer thread; a write asked for while one is running is folded into one
// follow-up write of the newest state. The file is never written before its
// load has been merged: a write asked for earlier starts the load (when none
// runs) and goes out once the loaded records have joined memory, so the
// records on disk are never replaced by only those stored this session.
class GlobalFileMetadataCache : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(GlobalFileMetadataCache)
public:
    static constexpr qsizetype maxMemoryEntries = 5000;
    static constexpr qsizetype evictionCount = 1000;
    static QString storageFileName() { return QStringLiteral("global_file_metadata_cache.json"); }

    static GlobalFileMetadataCache &shared();

    // The file is storageFileURL(storageFileName()); `clock` gives the times
    // of records and writes.
    explicit GlobalFileMetadataCache(Clock &clock, QObject *parent = nullptr);
    ~GlobalFileMetadataCache() override;

    // Remembers a file's size, modification date and metadata (none: size
    // and date only) under its resolved path.
    void storeMetadata(const QString &filePath, qint64 sizeBytes, const QDateTime &modificationDate,
                       const std::optional<MediaMetadata> &metadata);
    // Forgets the file's record in memory and in the lookup table; writes
    // nothing (the file keeps it until the next write of any kind).
    void removeMetadata(const QString &filePath);
    // Forgets every record at or under the library bundle's path; returns how
    // many records left memory.
    qsizetype invalidateLibrary(const QString &libraryPath);

    void beginBatchProcessing();
    void endBatchProcessing();
    void writeBatchToDisk();
    void flush();

    // Loads the file into memory and the lookup table. Callers that arrive
    // while a load runs wait for that same load.
    QCoro::Task<> loadAsync();

    void prepareForFactoryReset();
    void deleteStorageFile();

    // The synchronous write of the whole state at termination (registered
    // with TerminationFlush at construction).
    void flushOnTerminate();

    // Any thread: the record the lookup table holds under `path` (pass the
    // standardized path the file was reached through), or nothing.
    static std::optional<StoredFileMetadata> lookupRecord(const QString &path);

    // The key of a file's record: every symbolic link resolved (the last
    // component too), then standardized. Parts that do not exist are kept.
    static QString recordKey(const QString &filePath);
    // The path the lookup table also knows a stored record by.
    static QString lookupPath(const QString &filePath);

    // Read-only views for callers and tests.
    qsizetype memoryCount() const { return m_memory.size(); }
    std::optional<StoredFileMetadata> memoryRecord(const QString &key) const;
    bool isBatchProcessing() const { return m_isBatchProcessing; }

    // Blocks (running this thread's posted events) until no write is running
    // or waiting. For tests and benchmarks.
    void waitUntilWritten();

signals:
    // After each write that ran (true when it landed).
    void writeFinished(bool ok);

private:
    enum class LoadState { notLoaded, loading, merged };
    struct LoadedFile {
        QHash<QString, StoredFileMetadata> records; // already cut to the newest maxMemoryEntries
        qsizetype recordsInFile = 0;
        QList<std::pair<QString, json::DecodeError>> skipped;
        std::optional<QString> unreadable; // why the file could not be read as a whole
    };

    static LoadedFile readFile(const QString &path, qsizetype keepNewest);
    void startLoad();
    void applyLoad(quint64 generation, LoadedFile loaded);
    void mergeLoaded(LoadedFile loaded);
    void evictOldest();
    void requestWrite(const QString &failureMessage);
    void submitWrite(const QString &failureMessage);
    void onWriteFinished(bool ok);
    SerialFileWriter::StreamEncoder encoderForSnapshot() const;
    void forgetChangesBeforeMerge();

    Clock &m_clock;
    QString m_path;
    QHash<QString, StoredFileMetadata> m_memory;
    bool m_isBatchProcessing = false;
    QSet<QString> m_batchPendingKeys;
    bool m_factoryResetInProgress = false;

    // Loading. Removals made before the file's records were merged must also
    // hold for the records that come from the file.
    LoadState m_loadState = LoadState::notLoaded;
    quint64 m_loadGeneration = 0;
    QFuture<LoadedFile> m_loadRead;
    QFuture<void> m_loadDone;
    QSet<QString> m_removedBeforeMerge;
    QStringList m_invalidatedBeforeMerge;
    // A write asked for before the merge: its failure message, sent after it.
    std::optional<QString> m_writeAfterMerge;
    // Told when the file could not be read in full: the original is moved
    // aside (on the writer thread, right before the next write) instead of
    // being replaced.
    OriginalFileKeeper m_original;

    // Writing.
    SerialFileWriter m_writer;
    bool m_writeInFlight = false;
    std::optional<QString> m_pendingWrite; // folded follow-up write, its failure message
};

} // namespace rc

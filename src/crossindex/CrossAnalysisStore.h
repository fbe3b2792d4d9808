#pragma once

#include "core/AsyncSemaphore.h"
#include "core/Clock.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "crossindex/DatabaseActor.h"
#include "crossindex/LibraryAssetRefRow.h"
#include "crossindex/MediaAssetInput.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <expected>
#include <functional>
#include <optional>

#include <qcoro/qcorofuture.h>

namespace rc {

// The writer of the cross-library database. Every public operation holds the
// store's one permit for its whole run, so operations never interleave, not
// even at the waits for page 3's first paint inside a sync: a caller that
// comes in meanwhile (the cache clearing) waits for the running one instead
// of joining its transaction. Its operations are called on one thread (the
// main thread), which also keeps the permit, the pending snapshots and the
// marks of the dirty queue; every statement runs on the database's own
// thread, a chunk at a time, so that the caller's thread only waits: a large
// library's sync is seconds of SQLite, and on the main thread it held the
// window still for all of them.
//
// Database failures are not reported: a sync rolls back and returns false, a
// removal drops its failure.
class CrossAnalysisStore
{
public:
    using Result = std::expected<void, DatabaseError>;

    static constexpr qsizetype kChunkSize = 256; // ids in one IN list
    static constexpr qsizetype kRowBatch = 64;   // rows in one INSERT

    CrossAnalysisStore(QString dbPath, Clock &clock, CrossStoreDirtyQueue &queue);
    CrossAnalysisStore(const CrossAnalysisStore &) = delete;
    CrossAnalysisStore &operator=(const CrossAnalysisStore &) = delete;

    // "cross.sqlite" in the storage folder, the system clock, the shared queue.
    static CrossAnalysisStore &shared();

    DatabaseActor &db() { return m_db; }

    // Replace everything the database knows of one library or folder in one
    // transaction. True when it committed; false leaves the rows as they were.
    QCoro::Task<bool> syncLibraryScan(QString libraryPath, QString libraryName, QDateTime libraryModified,
                                      QList<LibraryAssetRefRow> rows);
    QCoro::Task<bool> syncMediaScan(QString folderPath, QString folderName, QDateTime folderModified,
                                    QList<MediaAssetInput> inputs);

    QCoro::Task<bool> removeLibraryScan(QString libraryPath);
    QCoro::Task<bool> removeMediaScan(QString folderPath);

    QCoro::Task<std::expected<std::optional<QString>, DatabaseError>> metaValue(QString key);
    QCoro::Task<Result> setMetaValue(QString key, QString value);

    // Start-up: clears and queues the half whose snapshot id or signature
    // changed. The new id and signature are stored only once every path
    // queued for that half was synced (entryFinished), so a quit before that
    // is seen as a change again at the next start.
    QCoro::Task<bool> reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                            QString librarySnapshotID, QString mediaSignature);

    // Gives back the connection's page cache (up to 64 MB, kept for a sync's
    // working set; between syncs the file system's own cache serves the few
    // reads there are).
    QCoro::Task<> releaseCacheMemory();

    // A half cleared by the reconciliation some of whose queued paths the
    // idle worker has not carried out yet. Ends once each was carried out,
    // a failed one too: nothing in this session syncs that path again
    // unless it is marked anew, so a wait for this must end.
    bool awaitsQueuedSyncs() const
    {
        return (m_pendingLibrarySnapshot && !m_pendingLibrarySnapshot->paths.isEmpty())
               || (m_pendingMediaSignature && !m_pendingMediaSignature->paths.isEmpty());
    }
    // Queued paths whose sync failed and has not succeeded since: their half
    // stays unrecorded (the next start rebuilds it), and the database does
    // not mirror the stores for them.
    QStringList failedQueuedSyncs() const;

    // The idle worker reports each entry it carried out, successful or not.
    QCoro::Task<> entryFinished(CrossStoreDirtyQueue::Kind kind, QString path, bool succeeded);

    // The settings window's cache clearing (the worker is stopped first):
    // empties both scan tables, and with them every other table but
    // cross_meta, after any running operation has finished.
    QCoro::Task<> clearScanTables();

    // Tests and benchmarks: whether a statement runs or waits on the
    // database thread, and a wait until none does.
    bool isDatabaseThreadBusy() const { return m_databaseThread.activeThreadCount() > 0; }
    void waitForDatabaseThread() { m_databaseThread.waitForDone(); }

    // What the database holds now (blocks until the database thread has
    // read it; tests).
    QSet<QString> assetRefIDs(const QString &libraryPath);

private:
    // Runs `work` on the database's thread; name the future before awaiting
    // it (GCC 12 and lambda temporaries in co_await).
    template<typename Work>
    QFuture<std::invoke_result_t<Work>> onDatabaseThread(Work work)
    {
        return QtConcurrent::run(&m_databaseThread, std::move(work));
    }
    // The ids one library or folder has in the database (a query of one
    // column, one path parameter); database thread.
    static constexpr const char *kLibraryRefIDsSQL =
        "SELECT ref_stable_id FROM cross_library_asset_ref WHERE library_path = ?";
    static constexpr const char *kFolderAssetIDsSQL =
        "SELECT asset_row_id FROM cross_media_asset WHERE root_folder_path = ?";
    QSet<QString> readIDs(const char *sql, const QString &path);

    struct PendingSnapshot {
        QString value;
        QSet<QString> paths;  // not carried out yet
        QSet<QString> failed; // carried out and failed; a later success takes it out
    };

    double nowSeconds() const;
    QCoro::Task<> yieldToFirstPaint();
    // Waits for the store's permit; give it back with a PermitRelease.
    QCoro::Task<> lock();

    // What tells the library half from the folder half in the statements
    // both halves run: the table whose ids drive the statement (also the
    // edge tables' column of that id) and the join texts.
    struct EdgeRule {
        const char *kind;
        const char *joinOn;
        const char *condition;
    };
    struct ScanSide {
        const char *rowTable;       // "cross_library_asset_ref"
        const char *key;            // "ref_stable_id"
        const char *from;           // "cross_library_asset_ref r"
        const char *join;           // "cross_media_asset a"
        const char *keyColumn;      // "r.ref_stable_id"
        EdgeRule edges[3];          // in the order that makes their precedence
        const char *nameSizeOn;     // the candidates' join condition
        const char *summaryColumn;  // "library_path": this half's path in the summary
        const char *summarySelect;  // "a.root_folder_path, ?"
        const char *summaryWhere;   // "r.library_path"
        const char *summaryGroupBy; // "a.root_folder_path"
    };
    static const ScanSide kLibrarySide;
    static const ScanSide kFolderSide;

    QCoro::Task<Result> upsertAssetRefs(const QList<LibraryAssetRefRow> &rows, const QString &libraryPath,
                                        double time);

    QCoro::Task<Result> upsertMediaAssets(const QList<MediaAssetInput> &inputs, const QString &folderPath,
                                          double time);

    // The shared bodies of the operations above.
    // The transaction of one sync, both halves: scan row, stale rows out,
    // rows in, edges and summary. Runs under the caller's permit.
    using UpsertStep = std::function<QCoro::Task<Result>()>;
    QCoro::Task<bool> replaceScan(const ScanSide &side, const char *scanUpsert, QList<SqliteValue> scanRow,
                                  QString path, double now, QSet<QString> existing, QSet<QString> incoming,
                                  UpsertStep upsertRows);
    // Its stale rows out, its rows in, their edges rebuilt; false at the
    // first failure.
    QCoro::Task<bool> replaceRows(const ScanSide &side, QStringList stale, QSet<QString> incoming,
                                  const UpsertStep &upsertRows);
    // Appends the `columns` parameters of row i.
    using RowBinder = std::function<void(qsizetype row, QList<SqliteValue> &parameters)>;
    QCoro::Task<Result> upsertInBatches(qsizetype rowCount, const char *head, const char *tail, qsizetype columns,
                                        RowBinder bindRow);
    QCoro::Task<Result> deleteRows(const ScanSide &side, QStringList ids);
    QCoro::Task<Result> rebuildEdges(const ScanSide &side, QStringList ids);
    Result rebuildSummary(const ScanSide &side, const QString &path, double time);
    static QString edgeInsertSQL(const ScanSide &side, const EdgeRule &rule, const QString &placeholders);
    static QString candidateInsertSQL(const ScanSide &side, const QString &placeholders);

    // Calls body for each chunk of at most kChunkSize ids with the chunk's
    // placeholder list, giving way before each; stops at the first failure.
    using ChunkBody = std::function<Result(const QList<SqliteValue> &ids, const QString &placeholders)>;
    QCoro::Task<Result> forEachIdChunk(QStringList ids, ChunkBody body);

    QCoro::Task<Result> recordFinishedSnapshots();
    Result setMeta(const QString &key, const QString &value);
    std::expected<std::optional<QString>, DatabaseError> readMeta(const QString &key);

    DatabaseActor m_db;
    Clock &m_clock;
    CrossStoreDirtyQueue &m_queue;
    AsyncSemaphore m_permit{1};
    std::optional<PendingSnapshot> m_pendingLibrarySnapshot;
    std::optional<PendingSnapshot> m_pendingMediaSignature;
    // Where what the database thread tells this thread is delivered.
    QObject m_ownerThread;
    // One thread, so statements keep their order. Declared last: it is
    // taken down first, after the statement it runs has ended.
    QThreadPool m_databaseThread;
};

// "?,?,?" for n ids.
QString sqlPlaceholders(qsizetype count);
// m groups "(?,...,?)" of k marks, joined by ",".
QString sqlRowGroups(qsizetype rows, qsizetype columns);

} // namespace rc

#pragma once

#include "core/Clock.h"
#include "crossindex/CrossStoreConnection.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "crossindex/DatabaseActor.h"
#include "crossindex/LibraryAssetRefRow.h"
#include "crossindex/MediaAssetInput.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace rc {

class CrossStoreSnapshots;
class LibraryScanSync;
class MediaScanSync;
class ScanReplacement;

// The writer of the cross-library database. Every public operation holds the
// store's one permit for its whole run (CrossStoreConnection), so operations
// never interleave, not even at the waits for page 3's first paint inside a
// sync: a caller that comes in meanwhile (the cache clearing) waits for the
// running one instead of joining its transaction. Its operations are called
// on one thread (the main thread), which also keeps the permit, the pending
// snapshots and the marks of the dirty queue; every statement runs on the
// database's own thread, a chunk at a time, so that the caller's thread only
// waits: a large library's sync is seconds of SQLite, and on the main thread
// it held the window still for all of them.
//
// The parts: the two halves' syncs (LibraryScanSync, MediaScanSync) over
// their shared transaction (ScanReplacement), and the snapshots each half
// mirrors (CrossStoreSnapshots).
//
// Database failures are not reported: a sync rolls back and returns false, a
// removal drops its failure.
class CrossAnalysisStore
{
public:
    using Result = std::expected<void, DatabaseError>;

    CrossAnalysisStore(QString dbPath, Clock &clock, CrossStoreDirtyQueue &queue);
    // Waits for the statement the database thread runs: it uses the parts.
    ~CrossAnalysisStore();
    CrossAnalysisStore(const CrossAnalysisStore &) = delete;
    CrossAnalysisStore &operator=(const CrossAnalysisStore &) = delete;

    // "cross.sqlite" in the storage folder, the system clock, the shared queue.
    static CrossAnalysisStore &shared();

    DatabaseActor &db() { return m_connection.db(); }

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
    bool awaitsQueuedSyncs() const;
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
    bool isDatabaseThreadBusy() const { return m_connection.isDatabaseThreadBusy(); }
    void waitForDatabaseThread() { m_connection.waitForDatabaseThread(); }

    // What the database holds now (blocks until the database thread has
    // read it; tests).
    QSet<QString> assetRefIDs(const QString &libraryPath);

private:
    CrossStoreConnection m_connection;
    CrossStoreDirtyQueue &m_queue;
    std::unique_ptr<ScanReplacement> m_replacement;
    std::unique_ptr<LibraryScanSync> m_librarySync;
    std::unique_ptr<MediaScanSync> m_mediaSync;
    std::unique_ptr<CrossStoreSnapshots> m_snapshots;
};

} // namespace rc

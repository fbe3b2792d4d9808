#include "crossindex/CrossAnalysisStore.h"

#include "crossindex/CrossStoreSnapshots.h"
#include "crossindex/LibraryScanSync.h"
#include "crossindex/MediaScanSync.h"
#include "crossindex/PermitRelease.h"
#include "crossindex/ScanReplacement.h"
#include "storage/StorageFacade.h"

#include <qcoro/qcorofuture.h>

namespace rc {

CrossAnalysisStore::CrossAnalysisStore(QString dbPath, Clock &clock, CrossStoreDirtyQueue &queue)
    : m_connection(std::move(dbPath), clock), m_queue(queue),
      m_replacement(std::make_unique<ScanReplacement>(m_connection)),
      m_librarySync(std::make_unique<LibraryScanSync>(m_connection, *m_replacement)),
      m_mediaSync(std::make_unique<MediaScanSync>(m_connection, *m_replacement)),
      m_snapshots(std::make_unique<CrossStoreSnapshots>(m_connection, queue))
{
    // A damaged file was replaced by an empty one: everything it mirrored
    // is synced again (the idle worker lists what there is). Told on the
    // database thread; the queue lives on this one. Posted before the
    // statement's own answer, so it is seen before the operation goes on.
    m_connection.db().setOnRebuilt([this] {
        QMetaObject::invokeMethod(&m_connection.ownerThread(), [this] { m_queue.requestFullSync(); },
                                  Qt::QueuedConnection);
    });
}

CrossAnalysisStore::~CrossAnalysisStore()
{
    m_connection.waitForDatabaseThread();
}

CrossAnalysisStore &CrossAnalysisStore::shared()
{
    static CrossAnalysisStore store(storageFileURL(QStringLiteral("cross.sqlite")), Clock::system(),
                                    CrossStoreDirtyQueue::shared());
    return store;
}

QCoro::Task<bool> CrossAnalysisStore::syncLibraryScan(QString libraryPath, QString libraryName,
                                                      QDateTime libraryModified, QList<LibraryAssetRefRow> rows)
{
    return m_librarySync->sync(libraryPath, libraryName, libraryModified, rows);
}

QCoro::Task<bool> CrossAnalysisStore::syncMediaScan(QString folderPath, QString folderName, QDateTime folderModified,
                                                    QList<MediaAssetInput> inputs)
{
    return m_mediaSync->sync(folderPath, folderName, folderModified, inputs);
}

QCoro::Task<bool> CrossAnalysisStore::removeLibraryScan(QString libraryPath)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<bool> removing = m_connection.onDatabaseThread([this, libraryPath] {
        return db().execute(QStringLiteral("DELETE FROM cross_library_scan WHERE library_path = ?"), {libraryPath})
            .has_value();
    });
    co_return co_await removing;
}

QCoro::Task<bool> CrossAnalysisStore::removeMediaScan(QString folderPath)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<bool> removing = m_connection.onDatabaseThread([this, folderPath] {
        return db().execute(QStringLiteral("DELETE FROM cross_media_scan WHERE folder_path = ?"), {folderPath})
            .has_value();
    });
    co_return co_await removing;
}

QCoro::Task<std::expected<std::optional<QString>, DatabaseError>> CrossAnalysisStore::metaValue(QString key)
{
    return m_snapshots->metaValue(key);
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::setMetaValue(QString key, QString value)
{
    return m_snapshots->setMetaValue(key, value);
}

QCoro::Task<bool> CrossAnalysisStore::reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                                            QString librarySnapshotID, QString mediaSignature)
{
    return m_snapshots->reconcileSnapshotMeta(libraryPaths, folderPaths, librarySnapshotID, mediaSignature);
}

bool CrossAnalysisStore::awaitsQueuedSyncs() const
{
    return m_snapshots->awaitsQueuedSyncs();
}

QStringList CrossAnalysisStore::failedQueuedSyncs() const
{
    return m_snapshots->failedQueuedSyncs();
}

QCoro::Task<> CrossAnalysisStore::entryFinished(CrossStoreDirtyQueue::Kind kind, QString path, bool succeeded)
{
    return m_snapshots->entryFinished(kind, path, succeeded);
}

QCoro::Task<> CrossAnalysisStore::clearScanTables()
{
    return m_snapshots->clearScanTables();
}

QCoro::Task<> CrossAnalysisStore::releaseCacheMemory()
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<void> releasing = m_connection.onDatabaseThread([this] {
        DatabaseActor &db = m_connection.db();
        if (db.isSetUp())
            (void)db.execute(QStringLiteral("PRAGMA shrink_memory"));
    });
    co_await releasing;
}

// The waits end the job first: a future's result() runs a job that has not
// started yet in the waiting thread itself.
QSet<QString> CrossAnalysisStore::assetRefIDs(const QString &libraryPath)
{
    QFuture<QSet<QString>> reading = m_connection.onDatabaseThread([this, libraryPath] {
        return m_connection.readIDs(CrossStoreConnection::kLibraryRefIDsSQL, libraryPath);
    });
    waitForDatabaseThread();
    return reading.result();
}

} // namespace rc

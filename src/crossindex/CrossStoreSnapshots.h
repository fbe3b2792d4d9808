#pragma once

#include "crossindex/CrossStoreDirtyQueue.h"
#include "crossindex/DatabaseError.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace rc {

class CrossStoreConnection;
class DatabaseActor;

// Which snapshot of the stores each half of the cross database mirrors (the
// library snapshot id, the media signature, in cross_meta), and the other
// values kept there. Each operation holds the store's permit for its run.
class CrossStoreSnapshots
{
public:
    using Result = std::expected<void, DatabaseError>;

    CrossStoreSnapshots(CrossStoreConnection &connection, CrossStoreDirtyQueue &queue);

    QCoro::Task<std::expected<std::optional<QString>, DatabaseError>> metaValue(QString key);
    QCoro::Task<Result> setMetaValue(QString key, QString value);

    // Start-up: clears and queues the half whose snapshot id or signature
    // changed. The new id and signature are stored only once every path
    // queued for that half was synced (entryFinished), so a quit before that
    // is seen as a change again at the next start.
    QCoro::Task<bool> reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                            QString librarySnapshotID, QString mediaSignature);
    // The idle worker reports each entry it carried out, successful or not.
    QCoro::Task<> entryFinished(CrossStoreDirtyQueue::Kind kind, QString path, bool succeeded);

    // A half cleared by the reconciliation some of whose queued paths the
    // idle worker has not carried out yet.
    bool awaitsQueuedSyncs() const
    {
        return (m_pendingLibrarySnapshot && !m_pendingLibrarySnapshot->paths.isEmpty())
               || (m_pendingMediaSignature && !m_pendingMediaSignature->paths.isEmpty());
    }
    // Queued paths whose sync failed and has not succeeded since.
    QStringList failedQueuedSyncs() const;

    // Empties both scan tables (and with them every other table but
    // cross_meta) and forgets both snapshots, so that the next start sees
    // them changed and fills the mirror again.
    QCoro::Task<> clearScanTables();

private:
    struct PendingSnapshot {
        QString value;
        QSet<QString> paths;  // not carried out yet
        QSet<QString> failed; // carried out and failed; a later success takes it out
    };

    QCoro::Task<Result> recordFinishedSnapshots();
    // Database thread.
    DatabaseActor &db();
    Result setMeta(const QString &key, const QString &value);
    std::expected<std::optional<QString>, DatabaseError> readMeta(const QString &key);

    CrossStoreConnection &m_connection;
    CrossStoreDirtyQueue &m_queue;
    std::optional<PendingSnapshot> m_pendingLibrarySnapshot;
    std::optional<PendingSnapshot> m_pendingMediaSignature;
};

} // namespace rc

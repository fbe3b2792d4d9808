#include "crossindex/CrossStoreSnapshots.h"

#include "core/Log.h"
#include "crossindex/CrossStoreConnection.h"
#include "crossindex/PermitRelease.h"

#include <QLocale>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {
const QString kLibrarySnapshotKey = QStringLiteral("last_library_snapshot_id");
const QString kMediaSignatureKey = QStringLiteral("last_media_signature");
const QString kRebuildAtKey = QStringLiteral("last_rebuild_at");
} // namespace

CrossStoreSnapshots::CrossStoreSnapshots(CrossStoreConnection &connection, CrossStoreDirtyQueue &queue)
    : m_connection(connection), m_queue(queue)
{
}

DatabaseActor &CrossStoreSnapshots::db()
{
    return m_connection.db();
}

std::expected<std::optional<QString>, DatabaseError> CrossStoreSnapshots::readMeta(const QString &key)
{
    const auto rows = db().query(QStringLiteral("SELECT value FROM cross_meta WHERE key = ?"), {key});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->isEmpty())
        return std::optional<QString>();
    return sqliteText(rows->first().value(QStringLiteral("value")));
}

CrossStoreSnapshots::Result CrossStoreSnapshots::setMeta(const QString &key, const QString &value)
{
    return db().execute(QStringLiteral("    INSERT INTO cross_meta (key, value) VALUES (?, ?)\n"
                                       "    ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                        {key, value});
}

QCoro::Task<std::expected<std::optional<QString>, DatabaseError>> CrossStoreSnapshots::metaValue(QString key)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<std::expected<std::optional<QString>, DatabaseError>> reading =
        m_connection.onDatabaseThread([this, key] { return readMeta(key); });
    co_return co_await reading;
}

QCoro::Task<CrossStoreSnapshots::Result> CrossStoreSnapshots::setMetaValue(QString key, QString value)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<Result> writing = m_connection.onDatabaseThread([this, key, value] { return setMeta(key, value); });
    co_return co_await writing;
}

QCoro::Task<bool> CrossStoreSnapshots::reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                                            QString librarySnapshotID, QString mediaSignature)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());

    // What changed, found and cleared on the database thread (emptying the
    // half of a large library is a cascade over every one of its rows).
    struct Halves {
        bool ok = false;
        bool libraryCleared = false;
        bool mediaCleared = false;
    };
    QFuture<Halves> clearing = m_connection.onDatabaseThread([this, &librarySnapshotID, &mediaSignature] {
        Halves halves;
        const auto storedLibrary = readMeta(kLibrarySnapshotKey);
        if (!storedLibrary)
            return halves;
        if (!*storedLibrary || **storedLibrary != librarySnapshotID) {
            if (!db().execute(QStringLiteral("DELETE FROM cross_library_scan")))
                return halves;
            halves.libraryCleared = true;
        }
        const auto storedMedia = readMeta(kMediaSignatureKey);
        if (!storedMedia)
            return halves;
        if (!*storedMedia || **storedMedia != mediaSignature) {
            if (!db().execute(QStringLiteral("DELETE FROM cross_media_scan")))
                return halves;
            halves.mediaCleared = true;
        }
        halves.ok = true;
        return halves;
    });
    const Halves halves = co_await clearing;
    // A half cleared before a later step failed is queued all the same: its
    // rows are gone, and the marks stay for a worker started later.
    if (halves.libraryCleared) {
        // The id is written once these paths are synced, not now: a quit
        // before then must read as a change at the next start.
        m_pendingLibrarySnapshot = PendingSnapshot{librarySnapshotID, QSet<QString>(libraryPaths.begin(), libraryPaths.end())};
        for (const QString &path : libraryPaths)
            m_queue.mark(CrossStoreDirtyQueue::Kind::library, path, CrossStoreDirtyQueue::Op::sync);
    }
    if (halves.mediaCleared) {
        m_pendingMediaSignature = PendingSnapshot{mediaSignature, QSet<QString>(folderPaths.begin(), folderPaths.end())};
        for (const QString &path : folderPaths)
            m_queue.mark(CrossStoreDirtyQueue::Kind::folder, path, CrossStoreDirtyQueue::Op::sync);
    }
    if (!halves.ok)
        co_return false;

    // A half with nothing queued is complete already.
    const Result recorded = co_await recordFinishedSnapshots();
    co_return recorded.has_value();
}

QCoro::Task<> CrossStoreSnapshots::entryFinished(CrossStoreDirtyQueue::Kind kind, QString path, bool succeeded)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    auto &pending = kind == CrossStoreDirtyQueue::Kind::library ? m_pendingLibrarySnapshot : m_pendingMediaSignature;
    if (!succeeded) {
        logLine(QStringLiteral("❌ [CrossAnalysisStore] 동기화 실패: ") + path);
        // Its half stays unrecorded, so the next start rebuilds it; the path
        // counts as carried out all the same, or a wait for the queued syncs
        // would never end.
        if (pending && pending->paths.remove(path))
            pending->failed.insert(path);
        co_return;
    }
    if (!pending)
        co_return;
    pending->paths.remove(path);
    pending->failed.remove(path);
    (void)co_await recordFinishedSnapshots();
}

QStringList CrossStoreSnapshots::failedQueuedSyncs() const
{
    QStringList paths;
    for (const auto *pending : {&m_pendingLibrarySnapshot, &m_pendingMediaSignature})
        if (*pending)
            paths += QStringList((*pending)->failed.cbegin(), (*pending)->failed.cend());
    paths.sort();
    return paths;
}

QCoro::Task<CrossStoreSnapshots::Result> CrossStoreSnapshots::recordFinishedSnapshots()
{
    std::optional<QString> library, media;
    const auto complete = [](const std::optional<PendingSnapshot> &pending) {
        return pending && pending->paths.isEmpty() && pending->failed.isEmpty();
    };
    if (complete(m_pendingLibrarySnapshot))
        library = m_pendingLibrarySnapshot->value;
    if (complete(m_pendingMediaSignature))
        media = m_pendingMediaSignature->value;
    if (!library && !media)
        co_return Result{};
    const bool completesBoth = (library || !m_pendingLibrarySnapshot) && (media || !m_pendingMediaSignature);
    const QString now = QString::number(m_connection.nowSeconds(), 'f', QLocale::FloatingPointShortest);
    struct Recorded {
        Result result;
        bool library = false;
        bool media = false;
    };
    QFuture<Recorded> recording = m_connection.onDatabaseThread([this, library, media, completesBoth, now] {
        Recorded recorded;
        if (library) {
            if (recorded.result = setMeta(kLibrarySnapshotKey, *library); !recorded.result)
                return recorded;
            recorded.library = true;
        }
        if (media) {
            if (recorded.result = setMeta(kMediaSignatureKey, *media); !recorded.result)
                return recorded;
            recorded.media = true;
        }
        if (completesBoth)
            recorded.result = setMeta(kRebuildAtKey, now);
        return recorded;
    });
    const Recorded recorded = co_await recording;
    if (recorded.library)
        m_pendingLibrarySnapshot.reset();
    if (recorded.media)
        m_pendingMediaSignature.reset();
    co_return recorded.result;
}

QCoro::Task<> CrossStoreSnapshots::clearScanTables()
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());
    QFuture<void> clearing = m_connection.onDatabaseThread([this] {
        (void)db().execute(QStringLiteral("DELETE FROM cross_library_scan"));
        (void)db().execute(QStringLiteral("DELETE FROM cross_media_scan"));
        // Without this the next start would find the snapshots unchanged and
        // leave the emptied mirror empty for good.
        (void)db().execute(QStringLiteral("DELETE FROM cross_meta WHERE key IN (?, ?)"),
                           {kLibrarySnapshotKey, kMediaSignatureKey});
    });
    co_await clearing;
    m_pendingLibrarySnapshot.reset();
    m_pendingMediaSignature.reset();
}

} // namespace rc

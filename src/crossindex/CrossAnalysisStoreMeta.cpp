#include "crossindex/CrossAnalysisStore.h"

#include "crossindex/PermitRelease.h"

#include <QLocale>

namespace rc {

namespace {
const QString kLibrarySnapshotKey = QStringLiteral("last_library_snapshot_id");
const QString kMediaSignatureKey = QStringLiteral("last_media_signature");
const QString kRebuildAtKey = QStringLiteral("last_rebuild_at");
} // namespace

QCoro::Task<bool> CrossAnalysisStore::removeLibraryScan(QString libraryPath)
{
    co_await lock();
    PermitRelease release(m_permit);
    co_return m_db.execute(QStringLiteral("DELETE FROM cross_library_scan WHERE library_path = ?"), {libraryPath})
        .has_value();
}

QCoro::Task<bool> CrossAnalysisStore::removeMediaScan(QString folderPath)
{
    co_await lock();
    PermitRelease release(m_permit);
    co_return m_db.execute(QStringLiteral("DELETE FROM cross_media_scan WHERE folder_path = ?"), {folderPath})
        .has_value();
}

std::expected<std::optional<QString>, DatabaseError> CrossAnalysisStore::readMeta(const QString &key)
{
    const auto rows = m_db.query(QStringLiteral("SELECT value FROM cross_meta WHERE key = ?"), {key});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->isEmpty())
        return std::optional<QString>();
    return sqliteText(rows->first().value(QStringLiteral("value")));
}

CrossAnalysisStore::Result CrossAnalysisStore::setMeta(const QString &key, const QString &value)
{
    return m_db.execute(QStringLiteral("    INSERT INTO cross_meta (key, value) VALUES (?, ?)\n"
                                       "    ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                        {key, value});
}

QCoro::Task<std::expected<std::optional<QString>, DatabaseError>> CrossAnalysisStore::metaValue(QString key)
{
    co_await lock();
    PermitRelease release(m_permit);
    co_return readMeta(key);
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::setMetaValue(QString key, QString value)
{
    co_await lock();
    PermitRelease release(m_permit);
    co_return setMeta(key, value);
}

QCoro::Task<bool> CrossAnalysisStore::reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                                            QString librarySnapshotID, QString mediaSignature)
{
    co_await lock();
    PermitRelease release(m_permit);

    const auto storedLibrary = readMeta(kLibrarySnapshotKey);
    if (!storedLibrary)
        co_return false;
    if (!*storedLibrary || **storedLibrary != librarySnapshotID) {
        if (!m_db.execute(QStringLiteral("DELETE FROM cross_library_scan")))
            co_return false;
        // The id is written once these paths are synced, not now: a quit
        // before then must read as a change at the next start.
        m_pendingLibrarySnapshot = PendingSnapshot{librarySnapshotID, QSet<QString>(libraryPaths.begin(), libraryPaths.end())};
        for (const QString &path : libraryPaths)
            m_queue.mark(CrossStoreDirtyQueue::Kind::library, path, CrossStoreDirtyQueue::Op::sync);
    }

    const auto storedMedia = readMeta(kMediaSignatureKey);
    if (!storedMedia)
        co_return false;
    if (!*storedMedia || **storedMedia != mediaSignature) {
        if (!m_db.execute(QStringLiteral("DELETE FROM cross_media_scan")))
            co_return false;
        m_pendingMediaSignature = PendingSnapshot{mediaSignature, QSet<QString>(folderPaths.begin(), folderPaths.end())};
        for (const QString &path : folderPaths)
            m_queue.mark(CrossStoreDirtyQueue::Kind::folder, path, CrossStoreDirtyQueue::Op::sync);
    }

    // A half with nothing queued is complete already.
    const Result recorded = co_await recordFinishedSnapshots();
    co_return recorded.has_value();
}

QCoro::Task<> CrossAnalysisStore::entryFinished(CrossStoreDirtyQueue::Kind kind, QString path, bool succeeded)
{
    co_await lock();
    PermitRelease release(m_permit);
    // A failed entry keeps its half unrecorded, so the next start rebuilds it.
    if (!succeeded)
        co_return;
    auto &pending = kind == CrossStoreDirtyQueue::Kind::library ? m_pendingLibrarySnapshot : m_pendingMediaSignature;
    if (!pending)
        co_return;
    pending->paths.remove(path);
    (void)co_await recordFinishedSnapshots();
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::recordFinishedSnapshots()
{
    bool recordedAny = false;
    if (m_pendingLibrarySnapshot && m_pendingLibrarySnapshot->paths.isEmpty()) {
        if (Result done = setMeta(kLibrarySnapshotKey, m_pendingLibrarySnapshot->value); !done)
            co_return done;
        m_pendingLibrarySnapshot.reset();
        recordedAny = true;
    }
    if (m_pendingMediaSignature && m_pendingMediaSignature->paths.isEmpty()) {
        if (Result done = setMeta(kMediaSignatureKey, m_pendingMediaSignature->value); !done)
            co_return done;
        m_pendingMediaSignature.reset();
        recordedAny = true;
    }
    if (recordedAny && !m_pendingLibrarySnapshot && !m_pendingMediaSignature) {
        const QString now = QString::number(nowSeconds(), 'f', QLocale::FloatingPointShortest);
        co_return setMeta(kRebuildAtKey, now);
    }
    co_return Result{};
}

QCoro::Task<> CrossAnalysisStore::clearScanTables()
{
    co_await lock();
    PermitRelease release(m_permit);
    (void)m_db.execute(QStringLiteral("DELETE FROM cross_library_scan"));
    (void)m_db.execute(QStringLiteral("DELETE FROM cross_media_scan"));
    // Without this the next start would find the snapshots unchanged and
    // leave the emptied mirror empty for good.
    (void)m_db.execute(QStringLiteral("DELETE FROM cross_meta WHERE key IN (?, ?)"),
                       {kLibrarySnapshotKey, kMediaSignatureKey});
    m_pendingLibrarySnapshot.reset();
    m_pendingMediaSignature.reset();
}

} // namespace rc

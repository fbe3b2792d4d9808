#include "crossindex/CrossAnalysisStore.h"

#include "crossindex/PermitRelease.h"
#include "crossindex/SqliteTransaction.h"

namespace rc {

namespace {

const char *const kUpsertLibraryScan =
    "    INSERT INTO cross_library_scan (library_path, library_name, library_mtime, ref_count, scanned_at)\n"
    "    VALUES (?, ?, ?, ?, ?)\n"
    "    ON CONFLICT(library_path) DO UPDATE SET\n"
    "        library_name = excluded.library_name,\n"
    "        library_mtime = excluded.library_mtime,\n"
    "        ref_count = excluded.ref_count,\n"
    "        scanned_at = excluded.scanned_at,\n"
    "        updated_at = strftime('%s','now')";

const char *const kUpsertRefsHead =
    "    INSERT INTO cross_library_asset_ref (\n"
    "        ref_stable_id, library_path, role, abs_path, symlink_target,\n"
    "        missing_media_id, missing_metadata_id,\n"
    "        missing_expected_relative_path, missing_event_database_path,\n"
    "        file_name, size_bytes, media_type, target_stable_key, updated_at\n"
    "    ) VALUES ";

const char *const kUpsertRefsTail =
    "\n    ON CONFLICT(ref_stable_id) DO UPDATE SET\n"
    "        library_path = excluded.library_path,\n"
    "        role = excluded.role,\n"
    "        abs_path = excluded.abs_path,\n"
    "        symlink_target = excluded.symlink_target,\n"
    "        missing_media_id = excluded.missing_media_id,\n"
    "        missing_metadata_id = excluded.missing_metadata_id,\n"
    "        missing_expected_relative_path = excluded.missing_expected_relative_path,\n"
    "        missing_event_database_path = excluded.missing_event_database_path,\n"
    "        file_name = excluded.file_name,\n"
    "        size_bytes = excluded.size_bytes,\n"
    "        media_type = excluded.media_type,\n"
    "        target_stable_key = excluded.target_stable_key,\n"
    "        updated_at = excluded.updated_at";

constexpr qsizetype kRefColumns = 14;

QString edgeFromRefs(const char *kind, const char *joinOn, const char *extraCondition, const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_asset_match_edge (ref_stable_id, asset_row_id, match_kind, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, '%1', ?\n"
                          "      FROM cross_library_asset_ref r\n"
                          "      JOIN cross_media_asset a ON %2\n"
                          "     WHERE r.ref_stable_id IN (")
               .arg(QLatin1String(kind), QLatin1String(joinOn))
           + p + QStringLiteral(")\n       AND ") + QLatin1String(extraCondition);
}

QString candidatesFromRefs(const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_relink_candidate_edge (ref_stable_id, asset_row_id, candidate_kind, confidence, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, 'nameSize', 60, ?\n"
                          "      FROM cross_library_asset_ref r\n"
                          "      JOIN cross_media_asset a\n"
                          "        ON a.file_name = r.file_name\n"
                          "       AND a.size_bytes = r.size_bytes\n"
                          "       AND r.size_bytes > 0\n"
                          "       AND a.size_bytes > 0\n"
                          "     WHERE r.ref_stable_id IN (")
           + p
           + QStringLiteral(")\n"
                            "       AND NOT EXISTS (\n"
                            "            SELECT 1 FROM cross_asset_match_edge e\n"
                            "             WHERE e.ref_stable_id = r.ref_stable_id AND e.asset_row_id = a.asset_row_id\n"
                            "       )");
}

} // namespace

QCoro::Task<bool> CrossAnalysisStore::syncLibraryScan(QString libraryPath, QString libraryName,
                                                      QDateTime libraryModified, QList<LibraryAssetRefRow> rows)
{
    co_await lock();
    PermitRelease release(m_permit);

    const double now = nowSeconds();
    const double mtime = double(libraryModified.toMSecsSinceEpoch()) / 1000.0;
    const QSet<QString> existing = assetRefIDs(libraryPath);
    QSet<QString> incoming;
    incoming.reserve(rows.size());
    for (const LibraryAssetRefRow &row : rows)
        incoming.insert(row.id);
    const QStringList stale = (existing - incoming).values();
    const QStringList incomingIDs = incoming.values();

    // The transaction lives across the chunk waits; the store's permit keeps
    // every other statement out of it meanwhile.
    SqliteTransaction transaction(m_db.connection());
    if (!transaction.began())
        co_return false;
    if (!m_db.execute(QString::fromUtf8(kUpsertLibraryScan),
                      {libraryPath, libraryName, mtime, qint64(rows.size()), now}))
        co_return false;
    const Result deleted = co_await deleteAssetRefs(stale);
    if (!deleted)
        co_return false;
    const Result upserted = co_await upsertAssetRefs(rows, libraryPath, now);
    if (!upserted)
        co_return false;
    const Result rebuilt = co_await rebuildEdgesForRefs(incomingIDs);
    if (!rebuilt)
        co_return false;
    if (!rebuildLibrarySummary(libraryPath, now))
        co_return false;
    co_return transaction.commit().has_value();
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::upsertAssetRefs(const QList<LibraryAssetRefRow> &rows,
                                                                            const QString &libraryPath, double time)
{
    for (qsizetype start = 0; start < rows.size(); start += kRowBatch) {
        co_await yieldToFirstPaint();
        const qsizetype count = std::min(kRowBatch, rows.size() - start);
        const QString sql = QString::fromUtf8(kUpsertRefsHead) + sqlRowGroups(count, kRefColumns)
                            + QString::fromUtf8(kUpsertRefsTail);
        QList<SqliteValue> parameters;
        parameters.reserve(count * kRefColumns);
        for (qsizetype i = start; i < start + count; ++i) {
            const LibraryAssetRefRow &row = rows[i];
            parameters << row.id << libraryPath << row.role << sqliteValue(row.absPath)
                       << sqliteValue(row.symlinkTarget) << sqliteValue(row.missingMediaID)
                       << sqliteValue(row.missingMetadataID) << sqliteValue(row.missingExpectedRelativePath)
                       << sqliteValue(row.missingEventDatabasePath) << row.fileName << row.sizeBytes
                       << row.mediaType << sqliteValue(row.targetStableKey) << time;
        }
        const Result done = m_db.execute(sql, parameters);
        if (!done)
            co_return done;
    }
    co_return Result{};
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::deleteAssetRefs(const QStringList &ids)
{
    co_return co_await forEachIdChunk(ids, [this](const QList<SqliteValue> &chunk, const QString &p) {
        return m_db.execute(QStringLiteral("DELETE FROM cross_library_asset_ref WHERE ref_stable_id IN (") + p
                                + QLatin1Char(')'),
                            chunk);
    });
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::rebuildEdgesForRefs(const QStringList &ids)
{
    const double detectedAt = nowSeconds();
    co_return co_await forEachIdChunk(ids, [this, detectedAt](const QList<SqliteValue> &chunk, const QString &p) {
        const QList<SqliteValue> timed = QList<SqliteValue>{detectedAt} + chunk;
        // The first insert to meet a pair wins, which makes the kinds rank
        // symlinkTarget, exactPath, stableKey.
        const std::pair<QString, const QList<SqliteValue> *> statements[] = {
            {QStringLiteral("DELETE FROM cross_asset_match_edge WHERE ref_stable_id IN (") + p + QLatin1Char(')'), &chunk},
            {QStringLiteral("DELETE FROM cross_relink_candidate_edge WHERE ref_stable_id IN (") + p + QLatin1Char(')'),
             &chunk},
            {edgeFromRefs("symlinkTarget", "a.abs_path = r.symlink_target", "r.symlink_target IS NOT NULL", p), &timed},
            {edgeFromRefs("exactPath", "a.abs_path = r.abs_path", "r.abs_path IS NOT NULL", p), &timed},
            {edgeFromRefs("stableKey", "a.stable_key = r.target_stable_key",
                          "r.target_stable_key IS NOT NULL AND a.stable_key IS NOT NULL", p),
             &timed},
            {candidatesFromRefs(p), &timed},
        };
        for (const auto &[sql, parameters] : statements) {
            if (Result done = m_db.execute(sql, *parameters); !done)
                return done;
        }
        return Result{};
    });
}

CrossAnalysisStore::Result CrossAnalysisStore::rebuildLibrarySummary(const QString &libraryPath, double time)
{
    if (Result done = m_db.execute(QStringLiteral("DELETE FROM cross_folder_match_summary WHERE library_path = ?"),
                                   {libraryPath});
        !done)
        return done;
    return m_db.execute(
        QStringLiteral("    INSERT INTO cross_folder_match_summary (folder_path, library_path, matched_count, last_match_at)\n"
                       "    SELECT a.root_folder_path, ?, COUNT(*), ?\n"
                       "      FROM cross_asset_match_edge e\n"
                       "      JOIN cross_library_asset_ref r ON r.ref_stable_id = e.ref_stable_id\n"
                       "      JOIN cross_media_asset a       ON a.asset_row_id  = e.asset_row_id\n"
                       "     WHERE r.library_path = ?\n"
                       "     GROUP BY a.root_folder_path"),
        {libraryPath, time, libraryPath});
}

} // namespace rc

#include "crossindex/CrossAnalysisStore.h"

#include "crossindex/PermitRelease.h"
#include "crossindex/SqliteTransaction.h"

namespace rc {

namespace {

const char *const kUpsertMediaScan =
    "    INSERT INTO cross_media_scan (folder_path, folder_name, folder_mtime, file_count, scanned_at)\n"
    "    VALUES (?, ?, ?, ?, ?)\n"
    "    ON CONFLICT(folder_path) DO UPDATE SET\n"
    "        folder_name = excluded.folder_name,\n"
    "        folder_mtime = excluded.folder_mtime,\n"
    "        file_count = excluded.file_count,\n"
    "        scanned_at = excluded.scanned_at,\n"
    "        updated_at = strftime('%s','now')";

const char *const kUpsertAssetsHead =
    "    INSERT INTO cross_media_asset (\n"
    "        asset_row_id, root_folder_path, abs_path, relative_path_from_root,\n"
    "        volume_name, stable_key, file_name, size_bytes, mod_date, media_type, updated_at\n"
    "    ) VALUES ";

const char *const kUpsertAssetsTail =
    "\n    ON CONFLICT(asset_row_id) DO UPDATE SET\n"
    "        root_folder_path = excluded.root_folder_path,\n"
    "        abs_path = excluded.abs_path,\n"
    "        relative_path_from_root = excluded.relative_path_from_root,\n"
    "        volume_name = excluded.volume_name,\n"
    "        stable_key = excluded.stable_key,\n"
    "        file_name = excluded.file_name,\n"
    "        size_bytes = excluded.size_bytes,\n"
    "        mod_date = excluded.mod_date,\n"
    "        media_type = excluded.media_type,\n"
    "        updated_at = excluded.updated_at";

constexpr qsizetype kAssetColumns = 11;

QString edgeFromAssets(const char *kind, const char *joinOn, const char *extraCondition, const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_asset_match_edge (ref_stable_id, asset_row_id, match_kind, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, '%1', ?\n"
                          "      FROM cross_media_asset a\n"
                          "      JOIN cross_library_asset_ref r ON %2\n"
                          "     WHERE a.asset_row_id IN (")
               .arg(QLatin1String(kind), QLatin1String(joinOn))
           + p + QStringLiteral(")\n       AND ") + QLatin1String(extraCondition);
}

QString candidatesFromAssets(const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_relink_candidate_edge (ref_stable_id, asset_row_id, candidate_kind, confidence, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, 'nameSize', 60, ?\n"
                          "      FROM cross_media_asset a\n"
                          "      JOIN cross_library_asset_ref r\n"
                          "        ON r.file_name = a.file_name\n"
                          "       AND r.size_bytes = a.size_bytes\n"
                          "       AND r.size_bytes > 0\n"
                          "       AND a.size_bytes > 0\n"
                          "     WHERE a.asset_row_id IN (")
           + p
           + QStringLiteral(")\n"
                            "       AND NOT EXISTS (\n"
                            "            SELECT 1 FROM cross_asset_match_edge e\n"
                            "             WHERE e.ref_stable_id = r.ref_stable_id AND e.asset_row_id = a.asset_row_id\n"
                            "       )");
}

} // namespace

QCoro::Task<bool> CrossAnalysisStore::syncMediaScan(QString folderPath, QString folderName, QDateTime folderModified,
                                                    QList<MediaAssetInput> inputs)
{
    co_await lock();
    PermitRelease release(m_permit);

    const double now = nowSeconds();
    const double mtime = double(folderModified.toMSecsSinceEpoch()) / 1000.0;
    const QSet<QString> existing = mediaAssetIDs(folderPath);
    QSet<QString> incoming;
    incoming.reserve(inputs.size());
    for (const MediaAssetInput &input : inputs)
        incoming.insert(mediaAssetRowID(folderPath, input.absPath));
    const QStringList stale = (existing - incoming).values();
    const QStringList incomingIDs = incoming.values();

    SqliteTransaction transaction(m_db.connection());
    if (!transaction.began())
        co_return false;
    if (!m_db.execute(QString::fromUtf8(kUpsertMediaScan),
                      {folderPath, folderName, mtime, qint64(inputs.size()), now}))
        co_return false;
    const Result deleted = co_await deleteMediaAssets(stale);
    if (!deleted)
        co_return false;
    const Result upserted = co_await upsertMediaAssets(inputs, folderPath, now);
    if (!upserted)
        co_return false;
    const Result rebuilt = co_await rebuildEdgesForAssets(incomingIDs);
    if (!rebuilt)
        co_return false;
    if (!rebuildFolderSummary(folderPath, now))
        co_return false;
    co_return transaction.commit().has_value();
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::upsertMediaAssets(const QList<MediaAssetInput> &inputs,
                                                                              const QString &folderPath, double time)
{
    for (qsizetype start = 0; start < inputs.size(); start += kRowBatch) {
        co_await yieldToFirstPaint();
        const qsizetype count = std::min(kRowBatch, inputs.size() - start);
        const QString sql = QString::fromUtf8(kUpsertAssetsHead) + sqlRowGroups(count, kAssetColumns)
                            + QString::fromUtf8(kUpsertAssetsTail);
        QList<SqliteValue> parameters;
        parameters.reserve(count * kAssetColumns);
        for (qsizetype i = start; i < start + count; ++i) {
            const MediaAssetInput &input = inputs[i];
            const SqliteValue modDate = input.modDate ? SqliteValue(double(input.modDate->toMSecsSinceEpoch()) / 1000.0)
                                                      : SqliteValue(std::monostate{});
            parameters << mediaAssetRowID(folderPath, input.absPath) << folderPath << input.absPath
                       << input.relativePathFromRoot << sqliteValue(input.volumeName) << sqliteValue(input.stableKey)
                       << input.fileName << input.sizeBytes << modDate << input.mediaType << time;
        }
        const Result done = m_db.execute(sql, parameters);
        if (!done)
            co_return done;
    }
    co_return Result{};
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::deleteMediaAssets(const QStringList &ids)
{
    co_return co_await forEachIdChunk(ids, [this](const QList<SqliteValue> &chunk, const QString &p) {
        return m_db.execute(QStringLiteral("DELETE FROM cross_media_asset WHERE asset_row_id IN (") + p
                                + QLatin1Char(')'),
                            chunk);
    });
}

QCoro::Task<CrossAnalysisStore::Result> CrossAnalysisStore::rebuildEdgesForAssets(const QStringList &ids)
{
    const double detectedAt = nowSeconds();
    co_return co_await forEachIdChunk(ids, [this, detectedAt](const QList<SqliteValue> &chunk, const QString &p) {
        const QList<SqliteValue> timed = QList<SqliteValue>{detectedAt} + chunk;
        const std::pair<QString, const QList<SqliteValue> *> statements[] = {
            {QStringLiteral("DELETE FROM cross_asset_match_edge WHERE asset_row_id IN (") + p + QLatin1Char(')'), &chunk},
            {QStringLiteral("DELETE FROM cross_relink_candidate_edge WHERE asset_row_id IN (") + p + QLatin1Char(')'),
             &chunk},
            {edgeFromAssets("symlinkTarget", "r.symlink_target = a.abs_path", "r.symlink_target IS NOT NULL", p), &timed},
            {edgeFromAssets("exactPath", "r.abs_path = a.abs_path", "r.abs_path IS NOT NULL", p), &timed},
            {edgeFromAssets("stableKey", "r.target_stable_key = a.stable_key",
                            "a.stable_key IS NOT NULL AND r.target_stable_key IS NOT NULL", p),
             &timed},
            {candidatesFromAssets(p), &timed},
        };
        for (const auto &[sql, parameters] : statements) {
            if (Result done = m_db.execute(sql, *parameters); !done)
                return done;
        }
        return Result{};
    });
}

CrossAnalysisStore::Result CrossAnalysisStore::rebuildFolderSummary(const QString &folderPath, double time)
{
    if (Result done = m_db.execute(QStringLiteral("DELETE FROM cross_folder_match_summary WHERE folder_path = ?"),
                                   {folderPath});
        !done)
        return done;
    return m_db.execute(
        QStringLiteral("    INSERT INTO cross_folder_match_summary (folder_path, library_path, matched_count, last_match_at)\n"
                       "    SELECT ?, r.library_path, COUNT(*), ?\n"
                       "      FROM cross_asset_match_edge e\n"
                       "      JOIN cross_library_asset_ref r ON r.ref_stable_id = e.ref_stable_id\n"
                       "      JOIN cross_media_asset a       ON a.asset_row_id  = e.asset_row_id\n"
                       "     WHERE a.root_folder_path = ?\n"
                       "     GROUP BY r.library_path"),
        {folderPath, time, folderPath});
}

} // namespace rc

#include "crossindex/MediaScanSync.h"

#include "crossindex/CrossStoreConnection.h"
#include "crossindex/PermitRelease.h"

#include <qcoro/qcorofuture.h>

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

const ScanSide kFolderSide = {
    "cross_media_asset",
    "asset_row_id",
    "cross_media_asset a",
    "cross_library_asset_ref r",
    "a.asset_row_id",
    {{"symlinkTarget", "r.symlink_target = a.abs_path", "r.symlink_target IS NOT NULL"},
     {"exactPath", "r.abs_path = a.abs_path", "r.abs_path IS NOT NULL"},
     {"stableKey", "r.target_stable_key = a.stable_key", "a.stable_key IS NOT NULL AND r.target_stable_key IS NOT NULL"}},
    "r.file_name = a.file_name\n       AND r.size_bytes = a.size_bytes",
    "folder_path",
    "?, r.library_path",
    "a.root_folder_path",
    "r.library_path",
};

} // namespace

MediaScanSync::MediaScanSync(CrossStoreConnection &connection, ScanReplacement &replacement)
    : m_connection(connection), m_replacement(replacement)
{
}

QCoro::Task<bool> MediaScanSync::sync(QString folderPath, QString folderName, QDateTime folderModified,
                                      QList<MediaAssetInput> inputs)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());

    const double now = m_connection.nowSeconds();
    const double mtime = double(folderModified.toMSecsSinceEpoch()) / 1000.0;
    // Each row id is a digest of the file's path: 100,000 of them for a
    // large folder, made on the database thread with the ids read there.
    QSet<QString> existing, incoming;
    QFuture<void> reading = m_connection.onDatabaseThread([&] {
        existing = m_connection.readIDs(CrossStoreConnection::kFolderAssetIDsSQL, folderPath);
        incoming.reserve(inputs.size());
        for (const MediaAssetInput &input : inputs)
            incoming.insert(mediaAssetRowID(folderPath, input.absPath));
    });
    co_await reading;
    // Named, not temporaries of the co_await: those can be destroyed twice.
    const QList<SqliteValue> scanRow{folderPath, folderName, mtime, qint64(inputs.size()), now};
    const ScanReplacement::UpsertStep upsert = [&] { return upsertMediaAssets(inputs, folderPath, now); };
    co_return co_await m_replacement.replaceScan(kFolderSide, kUpsertMediaScan, scanRow, folderPath, now, existing,
                                                 incoming, upsert);
}

QCoro::Task<ScanReplacement::Result> MediaScanSync::upsertMediaAssets(const QList<MediaAssetInput> &inputs,
                                                                      const QString &folderPath, double time)
{
    co_return co_await m_replacement.upsertInBatches(
        inputs.size(), kUpsertAssetsHead, kUpsertAssetsTail, kAssetColumns,
        [&](qsizetype i, QList<SqliteValue> &parameters) {
            const MediaAssetInput &input = inputs[i];
            const SqliteValue modDate = input.modDate ? SqliteValue(double(input.modDate->toMSecsSinceEpoch()) / 1000.0)
                                                      : SqliteValue(std::monostate{});
            parameters << mediaAssetRowID(folderPath, input.absPath) << folderPath << input.absPath
                       << input.relativePathFromRoot << sqliteValue(input.volumeName) << sqliteValue(input.stableKey)
                       << input.fileName << input.sizeBytes << modDate << input.mediaType << time;
        });
}

} // namespace rc

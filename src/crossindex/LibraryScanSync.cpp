#include "crossindex/LibraryScanSync.h"

#include "crossindex/CrossStoreConnection.h"
#include "crossindex/PermitRelease.h"

#include <qcoro/qcorofuture.h>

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

const ScanSide kLibrarySide = {
    "cross_library_asset_ref",
    "ref_stable_id",
    "cross_library_asset_ref r",
    "cross_media_asset a",
    "r.ref_stable_id",
    {{"symlinkTarget", "a.abs_path = r.symlink_target", "r.symlink_target IS NOT NULL"},
     {"exactPath", "a.abs_path = r.abs_path", "r.abs_path IS NOT NULL"},
     {"stableKey", "a.stable_key = r.target_stable_key", "r.target_stable_key IS NOT NULL AND a.stable_key IS NOT NULL"}},
    "a.file_name = r.file_name\n       AND a.size_bytes = r.size_bytes",
    "library_path",
    "a.root_folder_path, ?",
    "r.library_path",
    "a.root_folder_path",
};

} // namespace

LibraryScanSync::LibraryScanSync(CrossStoreConnection &connection, ScanReplacement &replacement)
    : m_connection(connection), m_replacement(replacement)
{
}

QCoro::Task<bool> LibraryScanSync::sync(QString libraryPath, QString libraryName,
                                        QDateTime libraryModified, QList<LibraryAssetRefRow> rows)
{
    co_await m_connection.lock();
    PermitRelease release(m_connection.permit());

    const double now = m_connection.nowSeconds();
    const double mtime = double(libraryModified.toMSecsSinceEpoch()) / 1000.0;
    // A large library's ids are 100,000 texts read and hashed: on the
    // database thread as well.
    QSet<QString> existing, incoming;
    QFuture<void> reading = m_connection.onDatabaseThread([&] {
        existing = m_connection.readIDs(CrossStoreConnection::kLibraryRefIDsSQL, libraryPath);
        incoming.reserve(rows.size());
        for (const LibraryAssetRefRow &row : rows)
            incoming.insert(row.id);
    });
    co_await reading;
    // Named, not temporaries of the co_await: those can be destroyed twice.
    const QList<SqliteValue> scanRow{libraryPath, libraryName, mtime, qint64(rows.size()), now};
    const ScanReplacement::UpsertStep upsert = [&] { return upsertAssetRefs(rows, libraryPath, now); };
    co_return co_await m_replacement.replaceScan(kLibrarySide, kUpsertLibraryScan, scanRow, libraryPath, now, existing,
                                                 incoming, upsert);
}

QCoro::Task<ScanReplacement::Result> LibraryScanSync::upsertAssetRefs(const QList<LibraryAssetRefRow> &rows,
                                                                      const QString &libraryPath, double time)
{
    co_return co_await m_replacement.upsertInBatches(
        rows.size(), kUpsertRefsHead, kUpsertRefsTail, kRefColumns,
        [&](qsizetype i, QList<SqliteValue> &parameters) {
            const LibraryAssetRefRow &row = rows[i];
            parameters << row.id << libraryPath << row.role << sqliteValue(row.absPath)
                       << sqliteValue(row.symlinkTarget) << sqliteValue(row.missingMediaID)
                       << sqliteValue(row.missingMetadataID) << sqliteValue(row.missingExpectedRelativePath)
                       << sqliteValue(row.missingEventDatabasePath) << row.fileName << row.sizeBytes
                       << row.mediaType << sqliteValue(row.targetStableKey) << time;
        });
}

} // namespace rc

#include "crossindex/CrossIndexSchema.h"

#include "core/Log.h"
#include "crossindex/DatabaseActor.h"

#include <array>

namespace rc {

namespace {

// Every statement says IF NOT EXISTS, so running them on each start is
// harmless and brings back tables that a damaged file lost.
const std::array<const char *, 8> kCreateTables = {
    "CREATE TABLE IF NOT EXISTS cross_library_scan (\n"
    "    library_path TEXT PRIMARY KEY,\n"
    "    library_name TEXT NOT NULL,\n"
    "    library_mtime REAL NOT NULL,\n"
    "    ref_count INTEGER NOT NULL DEFAULT 0,\n"
    "    schema_revision INTEGER NOT NULL DEFAULT 1,\n"
    "    scanned_at REAL NOT NULL,\n"
    "    updated_at REAL NOT NULL DEFAULT (strftime('%s','now'))\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_library_asset_ref (\n"
    "    ref_stable_id TEXT PRIMARY KEY,\n"
    "    library_path TEXT NOT NULL,\n"
    "    role TEXT NOT NULL CHECK(role IN ('original','symlink','missingRef')),\n"
    "    abs_path TEXT,\n"
    "    symlink_target TEXT,\n"
    "    missing_media_id TEXT,\n"
    "    missing_metadata_id INTEGER,\n"
    "    missing_expected_relative_path TEXT,\n"
    "    missing_event_database_path TEXT,\n"
    "    file_name TEXT NOT NULL,\n"
    "    size_bytes INTEGER NOT NULL DEFAULT 0,\n"
    "    media_type TEXT,\n"
    "    target_stable_key TEXT,\n"
    "    updated_at REAL NOT NULL,\n"
    "    FOREIGN KEY (library_path) REFERENCES cross_library_scan(library_path) ON DELETE CASCADE\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_media_scan (\n"
    "    folder_path TEXT PRIMARY KEY,\n"
    "    folder_name TEXT NOT NULL,\n"
    "    folder_mtime REAL NOT NULL,\n"
    "    file_count INTEGER NOT NULL DEFAULT 0,\n"
    "    scanned_at REAL NOT NULL,\n"
    "    updated_at REAL NOT NULL DEFAULT (strftime('%s','now'))\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_media_asset (\n"
    "    asset_row_id TEXT PRIMARY KEY,\n"
    "    root_folder_path TEXT NOT NULL,\n"
    "    abs_path TEXT NOT NULL,\n"
    "    relative_path_from_root TEXT NOT NULL,\n"
    "    volume_name TEXT,\n"
    "    stable_key TEXT,\n"
    "    file_name TEXT NOT NULL,\n"
    "    size_bytes INTEGER NOT NULL DEFAULT 0,\n"
    "    mod_date REAL,\n"
    "    media_type TEXT,\n"
    "    updated_at REAL NOT NULL,\n"
    "    FOREIGN KEY (root_folder_path) REFERENCES cross_media_scan(folder_path) ON DELETE CASCADE\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_asset_match_edge (\n"
    "    ref_stable_id TEXT NOT NULL,\n"
    "    asset_row_id TEXT NOT NULL,\n"
    "    match_kind TEXT NOT NULL CHECK(match_kind IN ('symlinkTarget','exactPath','stableKey')),\n"
    "    detected_at REAL NOT NULL,\n"
    "    PRIMARY KEY (ref_stable_id, asset_row_id),\n"
    "    FOREIGN KEY (ref_stable_id) REFERENCES cross_library_asset_ref(ref_stable_id) ON DELETE CASCADE,\n"
    "    FOREIGN KEY (asset_row_id)  REFERENCES cross_media_asset(asset_row_id)         ON DELETE CASCADE\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_relink_candidate_edge (\n"
    "    ref_stable_id TEXT NOT NULL,\n"
    "    asset_row_id TEXT NOT NULL,\n"
    "    candidate_kind TEXT NOT NULL CHECK(candidate_kind IN ('nameSize','stableKeyFallback','fingerprintHint')),\n"
    "    confidence INTEGER NOT NULL DEFAULT 60,\n"
    "    detected_at REAL NOT NULL,\n"
    "    PRIMARY KEY (ref_stable_id, asset_row_id, candidate_kind),\n"
    "    FOREIGN KEY (ref_stable_id) REFERENCES cross_library_asset_ref(ref_stable_id) ON DELETE CASCADE,\n"
    "    FOREIGN KEY (asset_row_id)  REFERENCES cross_media_asset(asset_row_id)         ON DELETE CASCADE\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_folder_match_summary (\n"
    "    folder_path TEXT NOT NULL,\n"
    "    library_path TEXT NOT NULL,\n"
    "    matched_count INTEGER NOT NULL DEFAULT 0,\n"
    "    last_match_at REAL NOT NULL,\n"
    "    PRIMARY KEY (folder_path, library_path),\n"
    "    FOREIGN KEY (folder_path)  REFERENCES cross_media_scan(folder_path)   ON DELETE CASCADE,\n"
    "    FOREIGN KEY (library_path) REFERENCES cross_library_scan(library_path) ON DELETE CASCADE\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cross_meta (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT\n"
    ")",
};

const std::array<const char *, 15> kCreateIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_clar_lib    ON cross_library_asset_ref(library_path)",
    "CREATE INDEX IF NOT EXISTS idx_clar_target ON cross_library_asset_ref(symlink_target)",
    "CREATE INDEX IF NOT EXISTS idx_clar_abs    ON cross_library_asset_ref(abs_path)",
    "CREATE INDEX IF NOT EXISTS idx_clar_skey   ON cross_library_asset_ref(target_stable_key)",
    "CREATE INDEX IF NOT EXISTS idx_clar_role   ON cross_library_asset_ref(role)",
    "CREATE INDEX IF NOT EXISTS idx_clar_namesz ON cross_library_asset_ref(file_name, size_bytes)",
    "CREATE INDEX IF NOT EXISTS idx_cma_root    ON cross_media_asset(root_folder_path)",
    "CREATE INDEX IF NOT EXISTS idx_cma_relpath ON cross_media_asset(root_folder_path, relative_path_from_root)",
    "CREATE INDEX IF NOT EXISTS idx_cma_abs     ON cross_media_asset(abs_path)",
    "CREATE INDEX IF NOT EXISTS idx_cma_skey    ON cross_media_asset(stable_key)",
    "CREATE INDEX IF NOT EXISTS idx_cma_namesz  ON cross_media_asset(file_name, size_bytes)",
    "CREATE INDEX IF NOT EXISTS idx_came_ref    ON cross_asset_match_edge(ref_stable_id)",
    "CREATE INDEX IF NOT EXISTS idx_came_asset  ON cross_asset_match_edge(asset_row_id)",
    "CREATE INDEX IF NOT EXISTS idx_crce_ref    ON cross_relink_candidate_edge(ref_stable_id)",
    "CREATE INDEX IF NOT EXISTS idx_crce_asset  ON cross_relink_candidate_edge(asset_row_id)",
};

} // namespace

void createCrossIndexTables(DatabaseActor &db)
{
    logLine(QStringLiteral("[DatabaseActor.cross] cross.sqlite 스키마 생성 중..."));
    for (const char *statement : kCreateTables) {
        const QString sql = QString::fromUtf8(statement);
        if (auto done = db.execute(sql); !done)
            logLine(QStringLiteral("[DatabaseActor.cross] 쿼리 실행 오류: ") + done.error().description()
                    + QStringLiteral(", 쿼리: ") + sql);
    }
    for (const char *statement : kCreateIndexes) {
        if (auto done = db.execute(QString::fromUtf8(statement)); !done)
            logLine(QStringLiteral("[DatabaseActor.cross] 인덱스 생성 오류: ") + done.error().description());
    }
}

void markCrossIndexSchemaVersion(DatabaseActor &db)
{
    const auto rows = db.query(QStringLiteral("PRAGMA user_version"));
    if (rows && !rows->isEmpty()) {
        const SqliteRow &row = rows->first();
        // The first value of the first row; a pragma row has one column.
        if (!row.isEmpty()) {
            if (const auto *version = std::get_if<qint64>(&row.constBegin().value()); version && *version > 0)
                return;
        }
    }
    if (auto done = db.execute(QStringLiteral("PRAGMA user_version = 1")); !done)
        logLine(QStringLiteral("PRAGMA user_version 설정 실패: ") + done.error().description());
}

} // namespace rc

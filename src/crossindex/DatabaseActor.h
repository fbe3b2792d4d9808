#pragma once

#include "crossindex/DatabaseIntegrityCheck.h"
#include "crossindex/SqliteDatabase.h"

#include <functional>
#include <memory>

namespace rc {

// The one connection of the cross-library index to "cross.sqlite". It opens
// the file on the first statement, applies the pragmas and the schema once,
// and runs one statement at a time. Bound to the thread that uses it (the
// store's); it is owned by CrossAnalysisStore.
//
// Every statement that fails is logged with SQLite's message. A damaged file
// is noticed and rebuilt. At open, a first read of the schema must succeed,
// and "PRAGMA quick_check" starts on a thread of its own (it reads the whole
// file: about a second per 200 MB, too long for the connection's thread);
// when it does not answer "ok", or when any statement fails with
// SQLITE_CORRUPT or SQLITE_NOTADB, the file counts as damaged and the next
// statement first rebuilds it: the connection is closed, the file and its
// "-wal" and "-shm" are moved aside ("cross.sqlite.unreadable-<stamp>",
// moveUnreadableFileAside), a new empty database is set up and onRebuilt is
// told. The index is derived data: the owner queues everything for a full
// sync.
class DatabaseActor
{
public:
    enum class Role { cross };

    // Creates the file's folder; a failure shows up as a failed open later.
    explicit DatabaseActor(QString dbPath, Role role = Role::cross);
    DatabaseActor(const DatabaseActor &) = delete;
    DatabaseActor &operator=(const DatabaseActor &) = delete;

    QString dbPath() const { return m_dbPath; }
    bool isSetUp() const { return m_isDatabaseSetupCompleted; }

    // Without a connection (the open failed) the statement is dropped:
    // execute succeeds and query gives no rows.
    std::expected<void, DatabaseError> execute(const QString &sql, const QList<SqliteValue> &parameters = {});
    std::expected<QList<SqliteRow>, DatabaseError> query(const QString &sql,
                                                         const QList<SqliteValue> &parameters = {});

    // The connection for scoped transactions; opens it first (and rebuilds a
    // file found damaged).
    SqliteDatabase &connection();

    // Called after each rebuild, once the new database is set up.
    void setOnRebuilt(std::function<void()> onRebuilt) { m_onRebuilt = std::move(onRebuilt); }

    // Waits for the integrity check of the file opened last and takes its
    // verdict, so that the next statement rebuilds a damaged file (tests,
    // benchmarks).
    void waitForIntegrityCheck();

private:
    void openIfNeeded();
    bool openFile();
    bool schemaIsReadable();
    void takeIntegrityVerdict();
    bool moveDamagedFileAside();
    void applySettingsAndSchema();
    void noteFailure(const QString &sql, const DatabaseError &error);

    Role m_role;
    QString m_dbPath;
    SqliteDatabase m_db;
    bool m_isDatabaseSetupCompleted = false;
    bool m_isSettingUp = false;
    // A statement met a damaged file; the next one rebuilds it first.
    bool m_damaged = false;
    // A damaged file that could not be moved: used as it is, not rebuilt
    // again and again.
    bool m_cannotRebuild = false;
    bool m_rebuiltSinceSetUp = false;
    std::function<void()> m_onRebuilt;
    // Declared last: it ends (interrupted) before the connection closes.
    std::unique_ptr<DatabaseIntegrityCheck> m_integrityCheck;
};

} // namespace rc

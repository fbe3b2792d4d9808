#pragma once

#include "crossindex/DatabaseError.h"
#include "crossindex/SqliteValue.h"

#include <expected>

struct sqlite3;
struct sqlite3_stmt;

namespace rc {

// One prepared statement, finalized with the object. Prepared once and run
// many times: run() and the row reads reset it, so the next use only binds
// anew. Parameters are copied by SQLite (SQLITE_TRANSIENT), so the caller's
// values need not outlive the call.
class SqliteStatement
{
public:
    static std::expected<SqliteStatement, DatabaseError> prepare(sqlite3 *db, const QString &sql);

    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    // Clears earlier bindings, then binds value i to position i + 1.
    void bindAll(const QList<SqliteValue> &values);
    void bind(int position, const SqliteValue &value);

    // Steps once expecting no row (SQLITE_DONE); anything else is
    // executionFailed. The statement is reset either way.
    std::expected<void, DatabaseError> run();

    // Steps once: true with a row to read, false when done; a failed step is
    // executionFailed. Call reset() when finished reading.
    std::expected<bool, DatabaseError> step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    SqliteValue column(int column) const;

private:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// SQLite's current message for the connection, "Unknown error" when none.
QString sqliteErrorMessage(sqlite3 *db);

} // namespace rc

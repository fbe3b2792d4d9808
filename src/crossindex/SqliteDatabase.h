#pragma once

#include "crossindex/DatabaseError.h"
#include "crossindex/SqliteStatement.h"
#include "crossindex/SqliteValue.h"

#include <QHash>

#include <expected>
#include <functional>
#include <memory>

struct sqlite3;

namespace rc {

// One SQLite connection, closed with the object. Statements run through
// execute() and query() are prepared once per text and kept for reuse, so a
// sync that runs the same 64-row insert a thousand times prepares it once.
// Not thread-safe: the owner keeps it on one thread.
class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Plain open: read and write, created when missing. A failed open closes
    // the handle SQLite hands back, so the next open starts afresh.
    std::expected<void, DatabaseError> open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // A statement that returns no row; one that does is executionFailed.
    std::expected<void, DatabaseError> execute(const QString &sql, const QList<SqliteValue> &parameters = {});

    // The rows in SQLite's order. Only a failed prepare is an error: a step
    // that fails ends the rows gathered so far.
    std::expected<QList<SqliteRow>, DatabaseError> query(const QString &sql,
                                                         const QList<SqliteValue> &parameters = {});

    // The cached statement for this text, prepared on first use.
    std::expected<SqliteStatement *, DatabaseError> statement(const QString &sql);

    // The connection itself, for tests that plant hooks on it.
    sqlite3 *handle() const { return m_db; }

    // Whether a transaction is open (the connection is out of autocommit).
    bool inTransaction() const;

    // Told of every statement that fails on this connection, with its text:
    // a failed prepare or step, also the step that quietly ends a query's
    // rows. Called after the statement has been reset.
    using FailureObserver = std::function<void(const QString &sql, const DatabaseError &error)>;
    void setFailureObserver(FailureObserver observer) { m_observer = std::move(observer); }

private:
    template<typename T>
    std::expected<T, DatabaseError> observed(const QString &sql, std::expected<T, DatabaseError> result) const;

    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_statements;
    FailureObserver m_observer;
};

} // namespace rc

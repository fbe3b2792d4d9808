#include "crossindex/SqliteDatabase.h"

#include <sqlite3.h>

#include <optional>

namespace rc {

namespace {
// Chunk tails give each chunked statement up to a few hundred distinct texts;
// past this many the cache is dropped and refilled rather than grow forever.
constexpr qsizetype kStatementCacheLimit = 1024;
} // namespace

SqliteDatabase::~SqliteDatabase()
{
    close();
}

std::expected<void, DatabaseError> SqliteDatabase::open(const QString &path)
{
    close();
    const QByteArray utf8 = path.toUtf8();
    sqlite3 *db = nullptr;
    if (const int result = sqlite3_open(utf8.constData(), &db); result != SQLITE_OK) {
        DatabaseError error{DatabaseError::Kind::unknown, sqliteErrorMessage(db), result};
        sqlite3_close(db);
        return std::unexpected(error);
    }
    m_db = db;
    return {};
}

void SqliteDatabase::close()
{
    // Statements first: sqlite3_close refuses a connection with live ones.
    m_statements.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

template<typename T>
std::expected<T, DatabaseError> SqliteDatabase::observed(const QString &sql, std::expected<T, DatabaseError> result) const
{
    if (!result && m_observer)
        m_observer(sql, result.error());
    return result;
}

std::expected<SqliteStatement *, DatabaseError> SqliteDatabase::statement(const QString &sql)
{
    if (auto found = m_statements.constFind(sql); found != m_statements.constEnd())
        return found.value().get();
    auto prepared = SqliteStatement::prepare(m_db, sql);
    if (!prepared)
        return std::unexpected(prepared.error());
    if (m_statements.size() >= kStatementCacheLimit)
        m_statements.clear();
    auto shared = std::make_shared<SqliteStatement>(std::move(*prepared));
    m_statements.insert(sql, shared);
    return shared.get();
}

std::expected<void, DatabaseError> SqliteDatabase::execute(const QString &sql, const QList<SqliteValue> &parameters)
{
    auto prepared = statement(sql);
    if (!prepared)
        return observed<void>(sql, std::unexpected(prepared.error()));
    SqliteStatement *statement = *prepared;
    statement->bindAll(parameters);
    return observed(sql, statement->run());
}

std::expected<QList<SqliteRow>, DatabaseError> SqliteDatabase::query(const QString &sql,
                                                                    const QList<SqliteValue> &parameters)
{
    auto prepared = statement(sql);
    if (!prepared)
        return observed<QList<SqliteRow>>(sql, std::unexpected(prepared.error()));
    SqliteStatement *statement = *prepared;
    statement->bindAll(parameters);
    QList<SqliteRow> rows;
    std::optional<DatabaseError> failedStep;
    while (true) {
        const auto stepped = statement->step();
        if (!stepped)
            failedStep = stepped.error();
        if (!stepped || !*stepped)
            break;
        SqliteRow row;
        const int columns = statement->columnCount();
        for (int column = 0; column < columns; ++column)
            row.insert(statement->columnName(column), statement->column(column));
        rows.append(std::move(row));
    }
    statement->reset();
    // The rows gathered stay the result; the failure is only told.
    if (failedStep)
        (void)observed<void>(sql, std::unexpected(*failedStep));
    return rows;
}

} // namespace rc

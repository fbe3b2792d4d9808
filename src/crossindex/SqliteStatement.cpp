#include "crossindex/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace rc {

QString sqliteErrorMessage(sqlite3 *db)
{
    const char *message = db ? sqlite3_errmsg(db) : nullptr;
    if (!message || !*message)
        return QStringLiteral("Unknown error");
    return QString::fromUtf8(message);
}

std::expected<SqliteStatement, DatabaseError> SqliteStatement::prepare(sqlite3 *db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (const int result = sqlite3_prepare_v2(db, utf8.constData(), -1, &statement, nullptr); result != SQLITE_OK) {
        DatabaseError error{DatabaseError::Kind::prepareFailed, sqliteErrorMessage(db), result};
        sqlite3_finalize(statement);
        return std::unexpected(error);
    }
    return SqliteStatement(db, statement);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bindAll(const QList<SqliteValue> &values)
{
    sqlite3_clear_bindings(m_statement);
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(int(i + 1), values[i]);
}

void SqliteStatement::bind(int position, const SqliteValue &value)
{
    struct Binder {
        sqlite3_stmt *statement;
        int position;
        void operator()(std::monostate) const { sqlite3_bind_null(statement, position); }
        void operator()(const QString &text) const
        {
            const QByteArray utf8 = text.toUtf8();
            sqlite3_bind_text(statement, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        void operator()(qint64 number) const { sqlite3_bind_int64(statement, position, number); }
        void operator()(double number) const { sqlite3_bind_double(statement, position, number); }
        void operator()(const QByteArray &bytes) const
        {
            sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
    };
    std::visit(Binder{m_statement, position}, value);
}

std::expected<void, DatabaseError> SqliteStatement::run()
{
    const int result = sqlite3_step(m_statement);
    if (result != SQLITE_DONE) {
        // Read the message before the reset, which may replace it.
        DatabaseError error{DatabaseError::Kind::executionFailed, sqliteErrorMessage(m_db), result};
        sqlite3_reset(m_statement);
        return std::unexpected(error);
    }
    sqlite3_reset(m_statement);
    return {};
}

std::expected<bool, DatabaseError> SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    return std::unexpected(DatabaseError{DatabaseError::Kind::executionFailed, sqliteErrorMessage(m_db), result});
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

SqliteValue SqliteStatement::column(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        return size > 0 ? QByteArray(bytes, size) : QByteArray();
    }
    default:
        return std::monostate{};
    }
}

} // namespace rc

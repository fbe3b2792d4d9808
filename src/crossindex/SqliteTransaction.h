#pragma once

#include "crossindex/DatabaseError.h"

#include <expected>

namespace rc {

class SqliteDatabase;

// A scoped transaction: the constructor begins, commit() ends it, and the
// destructor rolls back whatever was not committed, so an early return from
// a half-done sync can never leave half of it in the file.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // The BEGIN's outcome; a failed BEGIN is rolled back all the same.
    const std::expected<void, DatabaseError> &began() const { return m_began; }

    std::expected<void, DatabaseError> commit();
    void rollback();

private:
    SqliteDatabase &m_db;
    std::expected<void, DatabaseError> m_began;
    bool m_finished = false;
};

} // namespace rc

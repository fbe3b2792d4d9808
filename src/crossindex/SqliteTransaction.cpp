#include "crossindex/SqliteTransaction.h"

#include "crossindex/SqliteDatabase.h"

namespace rc {

SqliteTransaction::SqliteTransaction(SqliteDatabase &db)
    : m_db(db), m_began(db.execute(QStringLiteral("BEGIN TRANSACTION")))
{
}

SqliteTransaction::~SqliteTransaction()
{
    rollback();
}

std::expected<void, DatabaseError> SqliteTransaction::commit()
{
    if (!m_began)
        return std::unexpected(m_began.error());
    if (m_finished)
        return std::unexpected(DatabaseError{DatabaseError::Kind::executionFailed,
                                             QStringLiteral("transaction already finished")});
    auto committed = m_db.execute(QStringLiteral("COMMIT"));
    if (committed)
        m_finished = true;
    return committed;
}

void SqliteTransaction::rollback()
{
    if (m_finished)
        return;
    m_finished = true;
    // Nothing open (BEGIN failed, or SQLite already rolled back after an
    // error): a ROLLBACK could only fail, and every failing statement is
    // logged.
    if (!m_db.inTransaction())
        return;
    (void)m_db.execute(QStringLiteral("ROLLBACK"));
}

} // namespace rc

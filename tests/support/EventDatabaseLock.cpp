#include "support/EventDatabaseLock.h"

#include <QFile>

#include <sqlite3.h>

namespace rc::test {

EventDatabaseLock::EventDatabaseLock(const QString &databasePath)
{
    sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    m_locked = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

EventDatabaseLock::~EventDatabaseLock()
{
    if (m_db)
        release();
}

void EventDatabaseLock::release()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

} // namespace rc::test

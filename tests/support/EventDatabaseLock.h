#pragma once

#include <QString>

struct sqlite3;

namespace rc::test {

// A second connection to an event database that holds the write lock
// readers cannot pass, until release() or its end.
class EventDatabaseLock
{
public:
    explicit EventDatabaseLock(const QString &databasePath);
    ~EventDatabaseLock();
    EventDatabaseLock(const EventDatabaseLock &) = delete;
    EventDatabaseLock &operator=(const EventDatabaseLock &) = delete;

    // The database opened and the lock was taken.
    bool locked() const { return m_locked; }
    void release();

private:
    sqlite3 *m_db = nullptr;
    bool m_locked = false;
};

} // namespace rc::test

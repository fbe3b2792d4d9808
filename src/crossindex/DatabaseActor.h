#pragma once

#include "crossindex/SqliteDatabase.h"

namespace rc {

// The one connection of the cross-library index to "cross.sqlite". It opens
// the file on the first statement, applies the pragmas and the schema once,
// and runs one statement at a time. Bound to the thread that uses it (the
// store's); it is owned by CrossAnalysisStore.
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

    // The connection for scoped transactions; opens it first.
    SqliteDatabase &connection();

private:
    void openIfNeeded();
    void setUpSchemaIfNeeded();
    void createCrossSchema();

    Role m_role;
    QString m_dbPath;
    SqliteDatabase m_db;
    bool m_isDatabaseSetupCompleted = false;
    bool m_isSettingUp = false;
};

} // namespace rc

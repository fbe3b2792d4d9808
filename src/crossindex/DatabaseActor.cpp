#include "crossindex/DatabaseActor.h"

#include "core/Log.h"

#include <QDir>
#include <QFileInfo>

namespace rc {

DatabaseActor::DatabaseActor(QString dbPath, Role role) : m_role(role), m_dbPath(std::move(dbPath))
{
    QDir().mkpath(QFileInfo(m_dbPath).absolutePath());
}

void DatabaseActor::openIfNeeded()
{
    if (m_isDatabaseSetupCompleted || m_isSettingUp)
        return;
    m_isSettingUp = true;
    if (!m_db.isOpen()) {
        // The wrapper closes the handle of a failed open, so the next
        // statement tries the file afresh instead of failing on a dead handle.
        if (!m_db.open(m_dbPath)) {
            logLine(QStringLiteral("데이터베이스 열기 실패: ") + m_dbPath);
            m_isSettingUp = false;
            return;
        }
    }
    // journal_mode answers with a row, which execute counts as a failure; the
    // mode is applied all the same.
    (void)execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    (void)execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    (void)execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A full sync touches six indexes of the reference table; with SQLite's
    // default 2 MB page cache they no longer fit and every chunk re-reads
    // pages from the file. 64 MB holds a large library's working set.
    (void)execute(QStringLiteral("PRAGMA cache_size = -65536"));
    // Every multi-row statement inside the sync's transaction keeps a
    // statement journal of the pages it changes, so that a failing statement
    // can be undone alone. On disk (the default) those journals spill into
    // temporary files past 64 KB: eight syncs of 20,000 references made two
    // million writes, five in six of them to those files, and spent more
    // time in the kernel than in SQLite. They live only for the statement,
    // so memory holds them well.
    (void)execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    if (m_role == Role::cross) {
        createCrossSchema();
        setUpSchemaIfNeeded();
    }
    m_isDatabaseSetupCompleted = true;
    m_isSettingUp = false;
}

SqliteDatabase &DatabaseActor::connection()
{
    openIfNeeded();
    return m_db;
}

std::expected<void, DatabaseError> DatabaseActor::execute(const QString &sql, const QList<SqliteValue> &parameters)
{
    openIfNeeded();
    if (!m_db.isOpen())
        return {};
    return m_db.execute(sql, parameters);
}

std::expected<QList<SqliteRow>, DatabaseError> DatabaseActor::query(const QString &sql,
                                                                   const QList<SqliteValue> &parameters)
{
    openIfNeeded();
    if (!m_db.isOpen())
        return QList<SqliteRow>();
    return m_db.query(sql, parameters);
}

} // namespace rc

#include "crossindex/DatabaseActor.h"

#include "core/Log.h"
#include "core/StoreFile.h"
#include "crossindex/CrossIndexSchema.h"

#include <QDir>
#include <QFileInfo>

namespace rc {

namespace {

const QString kDatabaseActorTag = QStringLiteral("DatabaseActor.cross");

// The statement as one line, cut short: a 64-row insert is kilobytes of "?".
QString statementForLog(const QString &sql)
{
    constexpr qsizetype kShown = 200;
    QString text = sql.simplified();
    if (text.size() > kShown) {
        text.truncate(kShown);
        text += QStringLiteral("…");
    }
    return text;
}

} // namespace

DatabaseActor::DatabaseActor(QString dbPath, Role role) : m_role(role), m_dbPath(std::move(dbPath))
{
    QDir().mkpath(QFileInfo(m_dbPath).absolutePath());
    m_db.setFailureObserver([this](const QString &sql, const DatabaseError &error) { noteFailure(sql, error); });
}

void DatabaseActor::noteFailure(const QString &sql, const DatabaseError &error)
{
    logLine(QStringLiteral("[DatabaseActor.cross] ") + error.description() + QStringLiteral(", 쿼리: ")
            + statementForLog(sql));
    if (error.isDamage())
        m_damaged = true;
}

// The first page and the schema: a file that is no database, or whose
// schema is damaged, fails here at once.
bool DatabaseActor::schemaIsReadable()
{
    m_damaged = false;
    (void)query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    return !m_damaged;
}

void DatabaseActor::takeIntegrityVerdict()
{
    if (!m_integrityCheck || m_integrityCheck->verdict() == DatabaseIntegrityCheck::Verdict::running)
        return;
    const DatabaseIntegrityCheck::Verdict verdict = m_integrityCheck->verdict();
    const QString answer = m_integrityCheck->answer();
    m_integrityCheck.reset();
    if (verdict == DatabaseIntegrityCheck::Verdict::damaged) {
        // The check lists every fault it met, one a line: the first few say enough.
        logLine(QStringLiteral("🔴 [DatabaseActor.cross] cross.sqlite 무결성 검사 실패: ")
                + statementForLog(answer.section(u'\n', 0, 2)));
        m_damaged = true;
    } else if (verdict == DatabaseIntegrityCheck::Verdict::unknown) {
        logLine(QStringLiteral("⚠️ [DatabaseActor.cross] cross.sqlite 무결성 검사를 하지 못함: ") + answer);
    }
}

void DatabaseActor::waitForIntegrityCheck()
{
    if (m_integrityCheck)
        m_integrityCheck->waitForFinished();
    takeIntegrityVerdict();
}

bool DatabaseActor::moveDamagedFileAside()
{
    m_integrityCheck.reset();
    m_db.close();
    if (moveUnreadableFileAside(m_dbPath, kDatabaseActorTag, {QStringLiteral("-wal"), QStringLiteral("-shm")}))
        return true;
    logLine(QStringLiteral("🔴 [DatabaseActor.cross] 손상된 cross.sqlite를 옮기지 못해 그대로 씀: ") + m_dbPath);
    m_cannotRebuild = true;
    return false;
}

// Opens the file; one that is damaged goes aside for a new, empty one.
bool DatabaseActor::openFile()
{
    // The wrapper closes the handle of a failed open, so the next statement
    // tries the file afresh instead of failing on a dead handle.
    if (!m_db.open(m_dbPath)) {
        logLine(QStringLiteral("데이터베이스 열기 실패: ") + m_dbPath);
        return false;
    }
    if (m_cannotRebuild || schemaIsReadable())
        return true;
    logLine(QStringLiteral("🔴 [DatabaseActor.cross] cross.sqlite가 손상됨: 옆으로 옮기고 새로 만듦"));
    if (moveDamagedFileAside())
        m_rebuiltSinceSetUp = true;
    m_damaged = false;
    if (!m_db.open(m_dbPath)) {
        logLine(QStringLiteral("데이터베이스 열기 실패: ") + m_dbPath);
        return false;
    }
    return true;
}

void DatabaseActor::openIfNeeded()
{
    if (m_isSettingUp)
        return;
    takeIntegrityVerdict();
    if (m_isDatabaseSetupCompleted) {
        if (!m_damaged || m_cannotRebuild)
            return;
        // A statement since the open found the file damaged: every later one
        // would fail as well. The failed statement's caller has rolled back.
        logLine(QStringLiteral("🔴 [DatabaseActor.cross] cross.sqlite가 손상됨: 옆으로 옮기고 새로 만듦"));
        m_isDatabaseSetupCompleted = false;
        m_damaged = false;
        if (moveDamagedFileAside())
            m_rebuiltSinceSetUp = true;
    }
    m_isSettingUp = true;
    const bool opening = !m_db.isOpen();
    if (opening && !openFile()) {
        m_isSettingUp = false;
        return;
    }
    applySettingsAndSchema();
    m_isDatabaseSetupCompleted = true;
    m_isSettingUp = false;
    const bool rebuilt = std::exchange(m_rebuiltSinceSetUp, false);
    // After the settings: the switch to WAL needs the file to itself. A new
    // empty database needs no check.
    if (opening && !rebuilt && !m_cannotRebuild)
        m_integrityCheck = std::make_unique<DatabaseIntegrityCheck>(m_dbPath);
    if (rebuilt && m_onRebuilt)
        m_onRebuilt();
}

void DatabaseActor::applySettingsAndSchema()
{
    // journal_mode answers with a row (the mode now in force), so it runs as
    // a query; a failure of any of these is logged and set-up goes on.
    (void)query(QStringLiteral("PRAGMA journal_mode = WAL"));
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
        createCrossIndexTables(*this);
        markCrossIndexSchemaVersion(*this);
    }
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

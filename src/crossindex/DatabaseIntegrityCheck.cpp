#include "crossindex/DatabaseIntegrityCheck.h"

#include "crossindex/SqliteStatement.h"

#include <QMutex>

#include <sqlite3.h>

#include <atomic>

namespace rc {

struct DatabaseIntegrityCheck::State {
    QString path;
    std::atomic<bool> cancelled{false};
    std::atomic<Verdict> verdict{Verdict::running};
    mutable QMutex lock; // guards answer
    QString answer;

    void finish(sqlite3 *db, Verdict result, const QString &text)
    {
        sqlite3_close(db);
        QMutexLocker locker(&lock);
        answer = text;
        verdict.store(result);
    }

    static bool isDamage(int code)
    {
        const int primary = code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }

    void run()
    {
        sqlite3 *db = nullptr;
        const QByteArray utf8 = path.toUtf8();
        if (sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return finish(db, Verdict::unknown, sqliteErrorMessage(db));
        // The file's own connection may be checkpointing for a moment.
        sqlite3_busy_timeout(db, 2000);
        // A check no one waits for any more stops within a few thousand steps.
        sqlite3_progress_handler(
            db, 1000, [](void *self) { return static_cast<State *>(self)->cancelled.load() ? 1 : 0; }, this);
        sqlite3_stmt *statement = nullptr;
        if (const int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr); code != SQLITE_OK) {
            const QString message = sqliteErrorMessage(db);
            sqlite3_finalize(statement);
            return finish(db, isDamage(code) ? Verdict::damaged : Verdict::unknown, message);
        }
        const int code = sqlite3_step(statement);
        Verdict result = isDamage(code) ? Verdict::damaged : Verdict::unknown;
        QString text = sqliteErrorMessage(db);
        if (code == SQLITE_ROW) {
            const auto *first = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            text = first ? QString::fromUtf8(first) : QString();
            result = text == QStringLiteral("ok") ? Verdict::sound : Verdict::damaged;
        }
        sqlite3_finalize(statement);
        finish(db, result, text);
    }
};

DatabaseIntegrityCheck::DatabaseIntegrityCheck(QString path) : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
    m_thread = std::thread([state = m_state] { state->run(); });
}

DatabaseIntegrityCheck::~DatabaseIntegrityCheck()
{
    m_state->cancelled.store(true);
    waitForFinished();
}

DatabaseIntegrityCheck::Verdict DatabaseIntegrityCheck::verdict() const
{
    return m_state->verdict.load();
}

QString DatabaseIntegrityCheck::answer() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->answer;
}

void DatabaseIntegrityCheck::waitForFinished()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace rc

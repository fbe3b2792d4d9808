#pragma once

#include <QString>

#include <memory>
#include <thread>

namespace rc {

// "PRAGMA quick_check" of a database file, on a thread and a read-only
// connection of its own. On a large file the check reads every page (0.9 s
// for a file of 210 MB, 10 libraries of 20,000 references), which the
// thread of the file's own connection, the main thread, must not wait for.
// The file is only read, and a file that is gone is not created.
class DatabaseIntegrityCheck
{
public:
    enum class Verdict {
        running,
        sound,   // the check answered "ok"
        damaged, // the check found faults, or SQLite called the file corrupt or no database
        unknown, // the check could not run (busy, gone, interrupted)
    };

    // Starts the check.
    explicit DatabaseIntegrityCheck(QString path);
    // Interrupts a check still running and waits for its thread.
    ~DatabaseIntegrityCheck();
    DatabaseIntegrityCheck(const DatabaseIntegrityCheck &) = delete;
    DatabaseIntegrityCheck &operator=(const DatabaseIntegrityCheck &) = delete;

    Verdict verdict() const;
    // What the check said: its first answer for a damaged file, SQLite's
    // message when it could not run.
    QString answer() const;
    void waitForFinished();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace rc

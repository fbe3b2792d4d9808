#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace rc {

// Stores that debounce their writes must write what is pending before the
// process ends: when the application is about to quit, and also on SIGINT and
// SIGTERM (a desktop session that logs out, a terminal's ^C), which would
// otherwise end the process without unwinding. Flushers run on the main
// thread, in registration order, once per termination.
class TerminationFlush : public QObject
{
    Q_OBJECT
public:
    static TerminationFlush &shared();

    // `owner` scopes the registration: a destroyed owner is never called.
    void add(QObject *owner, std::function<void()> flush);

    // Runs every flusher now (aboutToQuit and the signal path call this).
    void flushAll();

    // Installs the SIGINT/SIGTERM handlers (the primary instance calls this
    // once at start; tests need not). The handler only wakes the event loop
    // through a socket pair; there the signal is logged, the running file
    // operations are cancelled and given a bounded time to end their current
    // file, every flusher runs once and the event loop ends with status 0. A
    // second signal ends the process at once.
    void installSignalHandlers();

private:
    TerminationFlush();
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> flush;
    };
    QList<Entry> m_entries;
    bool m_flushing = false;
    bool m_flushedForSignal = false;
    bool m_stopping = false;
};

} // namespace rc

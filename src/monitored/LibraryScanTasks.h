#pragma once

#include "core/CancellationToken.h"

#include <QHash>
#include <QUuid>

namespace rc {

// The running library scan of each monitored folder: at most one per folder,
// and a newer scan (or a caller that sets the list itself) cancels the older.
// A scan that ends removes its own entry only, never a newer scan's, so that
// the newer one can still be cancelled. Main thread.
class LibraryScanTasks
{
public:
    struct Ticket {
        QUuid folder;
        CancellationToken token;
        quint64 serial = 0;
    };

    ~LibraryScanTasks() { cancelAll(); }

    // Cancels the folder's running scan, and registers a new one.
    Ticket start(const QUuid &folder);
    // The scan ended (cancelled or not): its entry goes, if it still is its own.
    void finish(const Ticket &ticket);
    void cancel(const QUuid &folder);
    void cancelAll();
    bool isRunning(const QUuid &folder) const { return m_running.contains(folder); }

private:
    QHash<QUuid, Ticket> m_running;
    quint64 m_nextSerial = 0;
};

} // namespace rc

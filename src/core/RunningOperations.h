#pragma once

#include "core/CancellationToken.h"

#include <QHash>
#include <QMutex>
#include <QObject>

namespace rc {

// The file operations running now, each by the token that stops it. The end
// of the process (a logout's SIGTERM) cancels them all and gives each a
// bounded time to put its current file back before the stores flush; an
// operation leaves the list when it has nothing half done any more. Any
// thread; finished() is emitted on the thread that removed the last one.
class RunningOperations : public QObject
{
    Q_OBJECT
public:
    static RunningOperations &shared();

    using Id = quint64;
    Id add(CancellationToken token);
    void remove(Id id);

    void cancelAll();
    bool isEmpty() const;

    // Cancels every operation and runs the event loop until all have left
    // or `timeoutMs` has passed. True when none is left.
    bool cancelAllAndWait(int timeoutMs);

signals:
    void finished();

private:
    RunningOperations() = default;
    mutable QMutex m_lock;
    QHash<Id, CancellationToken> m_running;
    Id m_next = 1;
};

} // namespace rc

#pragma once

#include "core/Continuation.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <utility>

#include <qcoro/qcorotask.h>

namespace rc {

// What one drain hands the idle worker. A path is in at most one list.
struct DrainedBatch {
    QStringList librarySync;
    QStringList libraryRemove;
    QStringList folderSync;
    QStringList folderRemove;

    bool isEmpty() const
    {
        return librarySync.isEmpty() && libraryRemove.isEmpty() && folderSync.isEmpty() && folderRemove.isEmpty();
    }
};

// The work still owed to the cross-library database, one op per path: marks
// of the same path coalesce to the last one. Memory only. Bound to the main
// thread, where the marks come from and the worker runs.
class CrossStoreDirtyQueue
{
public:
    enum class Op { sync, remove };
    enum class Kind { library, folder };

    CrossStoreDirtyQueue() = default;
    CrossStoreDirtyQueue(const CrossStoreDirtyQueue &) = delete;
    CrossStoreDirtyQueue &operator=(const CrossStoreDirtyQueue &) = delete;

    static CrossStoreDirtyQueue &shared();

    // Records op for the path (replacing an earlier one), then wakes waiters.
    void mark(Kind kind, const QString &path, Op op);

    // At most maxLibrary library and maxFolder folder entries, removals first.
    DrainedBatch drainBatch(int maxLibrary, int maxFolder);

    // Every stored library and registered folder is owed a sync (the
    // database was rebuilt empty). The queue cannot list them itself: the
    // worker that drains it marks them all when it takes the request.
    void requestFullSync();
    bool takeFullSyncRequest() { return std::exchange(m_fullSyncRequested, false); }

    // Returns at once while anything is pending, else after the next notify.
    QCoro::Task<> awaitDirty();
    void notifyDirty();

    bool isEmpty() const { return m_libraryOps.isEmpty() && m_folderOps.isEmpty() && !m_fullSyncRequested; }
    int waiterCount() const { return int(m_wakeContinuations.size()); }

private:
    QHash<QString, Op> m_libraryOps;
    QHash<QString, Op> m_folderOps;
    bool m_fullSyncRequested = false;
    QList<Continuation> m_wakeContinuations;
};

} // namespace rc

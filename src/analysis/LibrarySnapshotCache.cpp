#include "analysis/LibrarySnapshotCache.h"

#include "core/ReleaseOffMainThread.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace rc {

std::optional<LibrarySnapshotID> LibrarySnapshotCache::cached(const LibraryRecords &libraries) const
{
    if (libraries.isSharedWith(m_libraries) && !m_snapshot.hash.isEmpty())
        return m_snapshot;
    return std::nullopt;
}

QCoro::Task<LibrarySnapshotID> LibrarySnapshotCache::snapshotOf(LibraryRecords libraries)
{
    // A copy: handing out the member itself would move it out of the cache.
    if (std::optional<LibrarySnapshotID> kept = cached(libraries))
        co_return *kept;
    QFuture<LibrarySnapshotID> hashing = QtConcurrent::run([libraries] { return LibrarySnapshotID::compute(libraries); });
    const LibrarySnapshotID snapshot = co_await hashing;
    // The records replaced are often the last copy of the libraries as they
    // were (every file's locations): freed on the pool, not between two turns
    // of the main thread's loop.
    releaseOffMainThread(std::exchange(m_libraries, libraries));
    m_snapshot = snapshot;
    co_return snapshot;
}

} // namespace rc

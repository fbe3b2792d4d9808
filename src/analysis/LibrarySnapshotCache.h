#pragma once

#include "analysis/MatchRules.h"
#include "model/LibrarySnapshotID.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// The digest of the library records last seen: the store hands out the same
// shared records until one changes, so most analyses skip the digest, which
// reads every file of every library. Main thread; the digest is computed on
// the pool over a copy.
class LibrarySnapshotCache
{
public:
    QCoro::Task<LibrarySnapshotID> snapshotOf(LibraryRecords libraries);
    // The digest kept for these very records, or nothing when it must be
    // computed (other records, or an empty store's empty digest).
    std::optional<LibrarySnapshotID> cached(const LibraryRecords &libraries) const;

private:
    LibraryRecords m_libraries;
    LibrarySnapshotID m_snapshot;
};

} // namespace rc

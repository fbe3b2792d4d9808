#pragma once

#include "model/LibrarySnapshotID.h"
#include "storage/MediaSourceReference.h"

#include <QHash>
#include <QList>
#include <QString>

namespace rc {

using MediaSourceReferenceIndex = QHash<QString, QList<MediaSourceReference>>;

// What the stores read of the cross-library reverse index. The index, which
// lives above the stores, installs itself at start-up; until then there is
// no index: not ready, no snapshot, no references.
class ReverseIndexView
{
public:
    virtual ~ReverseIndexView() = default;

    // The library set the index was last built from (empty hash: none).
    // Read from any thread, without waiting for the index.
    virtual LibrarySnapshotID currentSnapshotID() const = 0;
    // The rest is read on the main thread.
    virtual bool isIndexReady() const = 0;
    virtual MediaSourceReferenceIndex primaryIndex() const = 0;   // absolute path -> references
    virtual MediaSourceReferenceIndex stableKeyIndex() const = 0; // volume key -> references
};

// The installed index, or nullptr. The installer keeps it alive until it
// installs nullptr again.
ReverseIndexView *reverseIndexView();
void installReverseIndexView(ReverseIndexView *view);

// The installed index's snapshot, or an empty one.
LibrarySnapshotID currentLibrarySnapshotID();

} // namespace rc

#pragma once

#include "model/LibrarySnapshotID.h"
#include "model/MediaFolder.h"
#include "storage/StoredGlobalFileUsage.h"

#include <QList>
#include <QString>

namespace rc {

// What a usage snapshot was computed from: the monitored folders' number, the
// registered media folders' number, their files' total, and a digest of
// their content. The counts alone let a snapshot pass after a file was
// renamed or a library re-analysed; the digest covers every folder's path,
// every subfolder's and file's path with each file's size, in tree order,
// and the digest of the library store.
struct UsageFingerprint {
    qint64 libraryCount = 0;
    qint64 mediaFolderCount = 0;
    qint64 totalFileCount = 0;
    QString contentHash;

    // Pure, any thread: the folders are implicitly shared values.
    static UsageFingerprint of(qint64 monitoredFolderCount, const QList<MediaFolder> &folders,
                               const LibrarySnapshotID &libraries);
    static UsageFingerprint of(const StoredGlobalFileUsage &snapshot);

    bool countsEqual(const UsageFingerprint &other) const
    {
        return libraryCount == other.libraryCount && mediaFolderCount == other.mediaFolderCount &&
               totalFileCount == other.totalFileCount;
    }
    bool operator==(const UsageFingerprint &) const = default;
};

// The digest alone (32 lower-case hex digits). Stable within one build of
// the program on one machine; a snapshot from elsewhere only counts as stale.
QString usageContentHash(const QList<MediaFolder> &folders, const LibrarySnapshotID &libraries);

} // namespace rc

#pragma once

#include "core/JsonDecoded.h"
#include "model/FolderLoadState.h"
#include "model/MediaSubfolder.h"

#include <QByteArray>

namespace rc {

struct CachedMediaFolderStructure;

// One media folder the user registered on page 2, with its tree and the run
// time state of loading and scanning it. Compared and identified by `id`
// alone. Only the bookmark, the registration date, the last known place, the
// volume's locality and the four cached counts are stored; every other field
// starts at its initial value below when a folder is made or read back.
//
// A plain value: copying a folder copies its whole tree by sharing it
// (implicitly shared lists), so handing a tree of 100,000 files to another
// thread costs no deep copy.
struct MediaFolder {
    QUuid id;
    QByteArray bookmarkData;
    QDateTime addedAt;
    std::optional<QString> lastKnownPath;
    std::optional<QString> lastKnownVolumeName;
    std::optional<QString> resolvedURL; // absolute path as resolved in this run
    bool isAccessible = true;
    bool isOffline = false;
    QList<MediaSubfolder> subfolders;
    QList<MediaFile> files;
    bool isScanComplete = false;
    qint64 estimatedFileCount = 0;
    qint64 scannedFileCount = 0;
    bool isBookmarkPending = false;
    bool needsGlobalAnalysis = false;
    bool isFullyLoaded = false;
    double loadingProgress = 0.0; // fraction, 1.0 when the tree is complete
    FolderLoadState loadState = FolderLoadState::registered;
    std::optional<ScanCompletionReason> scanCompletionReason;
    bool isLocalVolume = true;
    QString volumeKey = QStringLiteral("__internal__");
    IncrementalUpdateState incrementalUpdateState = IncrementalUpdateState::upToDate;
    QDateTime lastValidationTime = distantPast();
    // Caches: stale after files or subfolders change, until a recount.
    qint64 cachedTotalFileCount = 0;
    qint64 cachedVideoCount = 0;
    qint64 cachedAudioCount = 0;
    qint64 cachedImageCount = 0;

    // 1 January of year 1, 00:00 UTC: "never validated".
    static QDateTime distantPast();

    QString displayName() const;
    QString displayPath() const;

    // Recounts the whole tree, every subfolder included.
    void recalculateCachedCounts();
    // Recounts only the folder's own four counts, from its files and the
    // counts its direct subfolders hold now (no descent): for start-up, where
    // the subfolders come with their counts already.
    void updateCachedCountsFromSubfolders();

    // Replaces the tree with one rebuilt from a cached structure (new ids),
    // marks the folder as shown from its last known tree (offline, fully
    // loaded, complete), points it at the structure's path and recounts. The
    // caller has matched the structure to this folder.
    void applyCachedStructure(const CachedMediaFolderStructure &structure);

    bool operator==(const MediaFolder &other) const { return id == other.id; }
    // Whether this value is, field by field, the one `earlier` was, with the
    // very same trees (shared lists, not merely equal ones): what was made
    // from `earlier` can be kept. False whenever that is not certain.
    bool isUnchangedFrom(const MediaFolder &earlier) const;

    QJsonValue toJson() const;
    static json::Decoded<MediaFolder> fromJson(const QJsonValue &value, const QString &path);
};

inline size_t qHash(const MediaFolder &folder, size_t seed = 0) noexcept { return ::qHash(folder.id, seed); }

} // namespace rc

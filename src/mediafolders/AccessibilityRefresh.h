#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "mediafolders/MediaFolderScanning.h"
#include "mediafolders/ScanRecords.h"
#include "mediafolders/VolumeMountHandling.h"

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class FolderScanQueue;
class MediaFoldersManager;

// One folder the rescan check decides about.
struct RescanItem {
    qint64 index = 0;
    QString folderUrl;
    QUuid folderId;
};
struct RescanDecision {
    qint64 index = 0;
    bool needsRescan = true;
    QString name;
    QHash<QString, QString> context;
};
// What the check knows of the folder's stored structure, read from the store
// on the main thread before the disk is asked.
struct StoredScanFacts {
    std::optional<qint64> rootItemCount; // none: no structure, or none recorded
    std::optional<QDateTime> lastScanDate;
};

// Restore step 5: every folder's bookmark resolved, stale ones renewed; the
// reachable folders without a stored analysis checked cheaply against their
// stored structure (entry count on FAT-family volumes, whose folder dates
// cannot be trusted; the folder's date elsewhere); those that changed, or
// never finished a scan, rebuilt volume by volume (volumes side by side, the
// folders of one volume one after another; incrementally from a structure
// less than a week old, else in full) under a 300 s watchdog; unreachable
// folders shown offline with their stored trees; all of it merged into the
// live list by id and published once.
//
// Main thread; every file-system call runs on a worker, on value copies.
class AccessibilityRefresh
{
public:
    AccessibilityRefresh(MediaFoldersManager &registry, FolderScanQueue &queue, VolumeMountHandling &volumes,
                         Clock &clock);

    static constexpr std::chrono::seconds kPassTimeout{300};
    static constexpr qint64 kMaxCachedStructureAgeSeconds = 604800;

    QCoro::Task<> refreshAccessibility(MediaFolderScanning::FolderProgress progress);

    // One result per folder, in order. Reads the file system: on a worker.
    static QList<BookmarkAccess> resolveFolderBookmarks(const QList<MediaFolder> &folders);
    // The decision of one folder (reads the disk: on a worker).
    static RescanDecision evaluateNeedsRescan(const RescanItem &item, const StoredScanFacts &stored);
    QCoro::Task<QHash<qint64, bool>> decideRescanNeeds(QList<RescanItem> items);

    std::optional<std::pair<QDateTime, CachedMediaFolderStructure>> recentCachedStructure(const QUuid &folderId);
    QCoro::Task<MediaFolder> restoreOrRescanFolder(MediaFolder folder, CancellationToken token);
    QCoro::Task<QList<std::pair<qint64, MediaFolder>>> scanVolumesInParallel(QHash<QString, QList<ScanTarget>> volumes,
                                                                             CancellationToken token);
    std::optional<QDateTime> lastRefreshCompletionTime() const { return m_lastRefreshCompletionTime; }

    // Told the folders and the new state revision each time a refresh has
    // published them (the relink's media index is built ahead for them).
    using Published = std::function<void(const QList<MediaFolder> &folders, quint64 revision)>;
    void setOnPublished(Published onPublished) { m_onPublished = std::move(onPublished); }

private:
    QCoro::Task<QList<std::pair<qint64, MediaFolder>>> scanVolumeFolders(QList<ScanTarget> targets,
                                                                         CancellationToken token);

    MediaFoldersManager &m_registry;
    FolderScanQueue &m_queue;
    VolumeMountHandling &m_volumes;
    Clock &m_clock;
    std::optional<QDateTime> m_lastRefreshCompletionTime;
    Published m_onPublished;
};

} // namespace rc

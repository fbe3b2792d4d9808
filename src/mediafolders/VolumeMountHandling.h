#pragma once

#include "core/BookmarkResolution.h"
#include "mediafolders/ScanRecords.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

class FolderScanQueue;
class MediaFoldersManager;

// A folder's place as a bookmark resolves it now: the path, whether it can
// be read, whether the bookmark should be made again.
struct BookmarkAccess {
    std::optional<QString> url;
    bool isAccessible = false;
    bool isStale = false;
};
// Resolves a folder's bookmark (reads the file system: call on a worker).
// No path: "Bookmark 복원 실패: 복원 가능한 URL이 없습니다." is logged,
// unless the failures are asked to be quiet.
BookmarkAccess resolveBookmarkAccess(const QByteArray &bookmarkData,
                                     BookmarkFailures failures = BookmarkFailures::logged);

// Registered folders follow their volumes. An unmount takes every online
// folder on that volume offline (its scan and analysis stopped, its tree and
// place kept); a mount finds offline folders of a volume of that name (and,
// where the platform tells file systems apart, of that very file system) at
// their stored relative path, reconnects them with a new bookmark and shows
// their stored tree, then asks for a rescan before they count as complete;
// afterwards every folder still unreachable tries its own bookmark once more.
//
// Main thread; the existence checks and bookmark work run on workers. Each
// folder changed here raises the volume-event revision and records it, so a
// restore pass that started earlier leaves those folders as set here.
class VolumeMountHandling
{
public:
    VolumeMountHandling(MediaFoldersManager &registry, FolderScanQueue &queue);

    // Each event logs one line, whatever it changed.
    QCoro::Task<> handleVolumeMounted(QString volumePath);
    QCoro::Task<> handleVolumeUnmounted(QString volumePath);
    // How many folders their bookmarks brought back.
    QCoro::Task<qint64> recoverBookmarksOnMount(QSet<QUuid> excluded);
    void applyPreparedMountMatches(const QList<PreparedMountMatch> &prepared, const QString &volumeName);

    quint64 volumeEventRevision() const { return m_volumeEventRevision; }
    const QHash<QUuid, quint64> &folderVolumeEventRevisions() const { return m_folderVolumeEventRevisions; }
    // The refresh keeps the entries written after it started.
    void keepRevisionsAfter(quint64 revision);

    // The volume name of a path by its components alone (the volume has gone
    // when an unmount is handled): the volume of the volumes folder, else the
    // internal disk for any other absolute path, else none.
    static std::optional<QString> volumeNameOfPath(const QString &path);

private:
    // What the mount restored, as the end of its log line.
    QCoro::Task<QString> reconnectOnMount(QString volumePath);
    void noteVolumeEvent(const QUuid &folderId);

    MediaFoldersManager &m_registry;
    FolderScanQueue &m_queue;
    quint64 m_volumeEventRevision = 0;
    QHash<QUuid, quint64> m_folderVolumeEventRevisions;
};

PreparedMountMatch makePreparedMountMatch(const PreVolumeMatch &match);
qint64 countCachedFiles(const CachedMediaSubfolder &subfolder);

} // namespace rc

#include "mediafolders/VolumeMountHandling.h"

#include "core/BookmarkResolution.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "mediafolders/FolderBookmark.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderScanQueue.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/MetadataPreloadHooks.h"
#include "model/CachedTreeConversion.h"
#include "platform/VolumeInfo.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// The end of a mount's line: what it restored, then what the folders'
// own bookmarks brought back.
QString recoveredText(qint64 recovered, QString restored)
{
    if (recovered >= 1)
        restored += (restored.isEmpty() ? QStringLiteral(" — ") : QStringLiteral(", ")) + QStringLiteral("북마크 복구: ")
                    + QString::number(recovered) + QStringLiteral("개");
    return restored;
}

} // namespace

BookmarkAccess resolveBookmarkAccess(const QByteArray &bookmarkData, BookmarkFailures failures)
{
    const BookmarkResolution resolved = resolveSecurityScopedBookmark(bookmarkData, failures);
    if (!resolved.path) {
        if (failures == BookmarkFailures::logged)
            logLine(QStringLiteral("Bookmark 복원 실패: 복원 가능한 URL이 없습니다."));
        return {};
    }
    // There is no security scope to open here: a path that can be reached is accessible.
    return {resolved.path, QFileInfo::exists(*resolved.path), resolved.isStale};
}

std::optional<QString> VolumeMountHandling::volumeNameOfPath(const QString &path)
{
    const QString folder = platform::volumeInfo().volumesFolder();
    if (const std::optional<QString> below = pathBelow(path, folder)) {
        const QString name = below->section(u'/', 0, 0);
        if (!name.isEmpty())
            return name;
    }
    if (path.startsWith(u'/') && path.size() > 1)
        return platform::volumeInfo().internalDiskName();
    return std::nullopt;
}

qint64 countCachedFiles(const CachedMediaSubfolder &subfolder)
{
    qint64 total = subfolder.files.size();
    for (const CachedMediaSubfolder &child : subfolder.subfolders)
        total += countCachedFiles(child);
    return total;
}

PreparedMountMatch makePreparedMountMatch(const PreVolumeMatch &match)
{
    PreparedMountMatch prepared;
    prepared.folderID = match.folderID;
    prepared.reconstructedURL = match.reconstructedURL;
    prepared.bookmarkData = match.bookmarkData;
    qint64 total = match.cached.files.size();
    for (const CachedMediaSubfolder &sub : match.cached.subfolders)
        total += countCachedFiles(sub);
    prepared.totalCachedFiles = total;
    if (total >= 1) {
        prepared.restoredSubfolders = makeSubfoldersFromCache(match.cached.subfolders);
        prepared.restoredFiles = makeFilesFromCache(match.cached.files);
    }
    return prepared;
}

VolumeMountHandling::VolumeMountHandling(MediaFoldersManager &registry, FolderScanQueue &queue)
    : m_registry(registry), m_queue(queue)
{
}

void VolumeMountHandling::noteVolumeEvent(const QUuid &folderId)
{
    ++m_volumeEventRevision;
    m_folderVolumeEventRevisions.insert(folderId, m_volumeEventRevision);
}

void VolumeMountHandling::keepRevisionsAfter(quint64 revision)
{
    m_folderVolumeEventRevisions.removeIf([revision](const auto &entry) { return entry.value() <= revision; });
}

QCoro::Task<> VolumeMountHandling::handleVolumeMounted(QString volumePath)
{
    // One line per event, whatever it changed: a mount anywhere on the
    // machine (another program's bind or FUSE mount) comes here too.
    const QString outcome = co_await reconnectOnMount(volumePath);
    logLine(QStringLiteral("🔵 [VolumeMounted] ") + volumePath + outcome);
}

QCoro::Task<QString> VolumeMountHandling::reconnectOnMount(QString volumePath)
{
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    QFuture<std::optional<QString>> naming = QtConcurrent::run([volumePath] { return cachedVolumeName(volumePath); });
    const std::optional<QString> volumeName = co_await naming;
    if (!volumeName || !alive || !owner)
        co_return QString();

    // The offline folders whose stored structure names this volume.
    struct Candidate {
        QUuid folderId;
        CachedMediaFolderStructure cached;
        QString path;
    };
    QList<Candidate> candidates;
    for (const MediaFolder &folder : m_registry.folderList()) {
        if (!folder.isOffline)
            continue;
        // Straight from the store: the registry's own reading logs a line,
        // one per offline folder at every mount.
        std::optional<CachedMediaFolderStructure> cached = m_registry.services().structures.loadStructure(folder.id);
        if (!cached || !cached->volumeName || !cached->relativePath || *cached->volumeName != *volumeName)
            continue;
        QString path = volumePath;
        if (!cached->relativePath->startsWith(u'/'))
            path += u'/';
        path += *cached->relativePath;
        candidates.append({folder.id, *cached, QDir::cleanPath(path)});
    }
    // Whether each is there, on this very file system, and its new
    // bookmark: on a worker. A volume that merely bears the name (another
    // card named like the first) reports another identity; where the
    // platform knows none, on either side, the name decides.
    QFuture<QList<PreVolumeMatch>> finding = QtConcurrent::run([candidates, volumePath] {
        QList<PreVolumeMatch> found;
        const std::optional<QString> mounted =
            candidates.isEmpty() ? std::nullopt : platform::volumeInfo().fileSystemIdentity(volumePath);
        for (const Candidate &candidate : candidates) {
            if (mounted && candidate.cached.volumeIdentity && *candidate.cached.volumeIdentity != *mounted)
                continue;
            if (!QFileInfo::exists(candidate.path))
                continue;
            std::expected<QByteArray, platform::BookmarkError> bookmark = makeFolderBookmark(candidate.path);
            if (!bookmark)
                continue;
            found.append({candidate.folderId, candidate.cached, candidate.path, *bookmark});
        }
        return found;
    });
    const QList<PreVolumeMatch> matches = co_await finding;
    if (!alive || !owner)
        co_return QString();
    if (matches.isEmpty()) {
        const QSet<QUuid> none;
        co_return recoveredText(co_await recoverBookmarksOnMount(none), QString());
    }
    QList<PreparedMountMatch> prepared;
    prepared.reserve(matches.size());
    for (const PreVolumeMatch &match : matches)
        prepared.append(makePreparedMountMatch(match));
    const QString restored = QStringLiteral(" — ") + *volumeName + QStringLiteral(": ")
                             + QString::number(prepared.size()) + QStringLiteral("개 폴더 복원");
    applyPreparedMountMatches(prepared, *volumeName);
    m_registry.saveAsync();
    m_registry.scheduleCheckpointSave();
    m_registry.bumpStateRevision();
    m_registry.metadata().scheduleHealAfterMount(volumePath);
    QSet<QUuid> excluded;
    for (const PreVolumeMatch &match : matches)
        excluded.insert(match.folderID);
    co_return recoveredText(co_await recoverBookmarksOnMount(excluded), restored);
}

void VolumeMountHandling::applyPreparedMountMatches(const QList<PreparedMountMatch> &prepared,
                                                    const QString &volumeName)
{
    FolderAnalysisStorageManager &analyses = m_registry.services().folderAnalyses;
    for (const PreparedMountMatch &match : prepared) {
        bool restored = false;
        const bool found = m_registry.updateFolder(match.folderID, [&](MediaFolder &folder) {
            folder.bookmarkData = match.bookmarkData;
            folder.resolvedURL = match.reconstructedURL;
            folder.lastKnownPath = match.reconstructedURL;
            folder.lastKnownVolumeName = volumeName;
            folder.isAccessible = true;
            folder.isOffline = false;
            if (match.totalCachedFiles < 1) {
                folder.isFullyLoaded = false;
                folder.loadState = FolderLoadState::registered;
                folder.loadingProgress = 0;
                return;
            }
            // The stored tree is shown at once, but a volume of the same name
            // may hold other files: the folder is usable, not complete, until
            // the rescan asked for below has compared it with the disk.
            folder.subfolders = match.restoredSubfolders;
            folder.files = match.restoredFiles;
            folder.isFullyLoaded = false;
            folder.loadState = FolderLoadState::usable;
            folder.recalculateCachedCounts();
            restored = true;
        });
        if (!found)
            continue;
        noteVolumeEvent(match.folderID);
        if (restored && !m_registry.subfolderAnalysisCacheIndex().contains(match.folderID)
            && analyses.getFromMemory(match.reconstructedURL, true))
            m_registry.addToSubfolderAnalysisCacheIndex(match.folderID);
        m_queue.enqueueFolderScan(match.folderID, match.reconstructedURL);
    }
}

QCoro::Task<qint64> VolumeMountHandling::recoverBookmarksOnMount(QSet<QUuid> excluded)
{
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    if (m_registry.folderList().isEmpty())
        co_return 0;
    QList<std::pair<QUuid, QByteArray>> tried;
    for (const MediaFolder &folder : m_registry.folderList()) {
        if ((folder.isAccessible && !folder.isOffline) || excluded.contains(folder.id))
            continue;
        tried.append({folder.id, folder.bookmarkData});
    }
    QFuture<QList<std::pair<QUuid, BookmarkAccess>>> resolving = QtConcurrent::run([tried] {
        QList<std::pair<QUuid, BookmarkAccess>> out;
        // Most of them stay where they were at every mount: their failures
        // are the normal answer here, not news worth a line each.
        for (const auto &[id, bookmark] : tried)
            out.append({id, resolveBookmarkAccess(bookmark, BookmarkFailures::quiet)});
        return out;
    });
    const QList<std::pair<QUuid, BookmarkAccess>> results = co_await resolving;
    if (!alive || !owner)
        co_return 0;
    FolderAnalysisStorageManager &analyses = m_registry.services().folderAnalyses;
    qint64 count = 0;
    for (const auto &[id, access] : results) {
        if (!access.isAccessible || !access.url)
            continue;
        const MediaFolder *current = firstFolderWithId(m_registry.folderList(), id);
        // Changed meanwhile (reconnected by another event, removed): left alone.
        if (!current || (current->isAccessible && !current->isOffline))
            continue;
        const bool analysed = analyses.getFromMemory(*access.url, true).has_value();
        const QString url = *access.url;
        m_registry.updateFolder(id, [&](MediaFolder &folder) {
            folder.resolvedURL = url;
            folder.lastKnownPath = url;
            folder.lastKnownVolumeName = platform::volumeInfo().volumeName(url);
            folder.isAccessible = true;
            folder.isOffline = false;
            folder.loadState = analysed ? FolderLoadState::complete : FolderLoadState::registered;
            folder.loadingProgress = 0;
            folder.isFullyLoaded = analysed;
        });
        if (analysed)
            m_registry.addToSubfolderAnalysisCacheIndex(id);
        noteVolumeEvent(id);
        ++count;
    }
    if (count >= 1) {
        m_registry.saveAsync();
        m_registry.scheduleCheckpointSave();
        m_registry.bumpStateRevision();
    }
    co_return count;
}

QCoro::Task<> VolumeMountHandling::handleVolumeUnmounted(QString volumePath)
{
    // One line per event, whatever it changed: an unmount anywhere on the
    // machine comes here, and a line per registered folder made each one
    // a page of log.
    const QString mountPoint = QDir::cleanPath(volumePath);
    const std::optional<QString> name = volumeNameOfPath(mountPoint);
    if (!name || mountPoint == u'/') {
        logLine(QStringLiteral("⚠️ [MediaFoldersManager] 볼륨 이름 추출 실패: ") + volumePath);
        co_return;
    }
    const QString event = QStringLiteral("🔴 [MediaFoldersManager] 볼륨 언마운트 감지: ") + volumePath
                          + QStringLiteral(" (") + *name + QStringLiteral(") — ");

    QStringList wentOffline;
    for (qsizetype i = 0; i < m_registry.folderList().size(); ++i) {
        const MediaFolder folder = m_registry.folderList().at(i);
        // Offline already, unreachable, or of no known place: nothing to take.
        if (folder.isOffline || !folder.isAccessible || !folder.resolvedURL)
            continue;
        const QString folderPath = *folder.resolvedURL;
        if (!volumeNameOfPath(folderPath))
            continue;
        // On the volume that went: inside its mount point. Folders elsewhere
        // that merely go by the same volume name (the internal disk's name
        // for every path outside the volumes folder) stay online.
        if (!isSameOrInside(folderPath, mountPoint))
            continue;
        m_queue.cancelFolderScanTask(folder.id);
        m_registry.analysis().cancelFolderAnalysis(folder.id);
        m_registry.updateFolderAt(i, [](MediaFolder &f) {
            f.isAccessible = false;
            f.isOffline = true;
            f.scanCompletionReason = ScanCompletionReason::volumeLost;
            if (!f.isFullyLoaded)
                f.loadState = FolderLoadState::degraded;
        });
        noteVolumeEvent(folder.id);
        m_registry.bumpStateRevision();
        m_registry.saveAsync();
        wentOffline.append(folder.displayName());
    }
    if (wentOffline.isEmpty()) {
        logLine(event + QStringLiteral("매칭되는 폴더 없음"));
        co_return;
    }
    m_registry.announceFoldersChanged();
    m_registry.saveAsync();
    logLine(event + QString::number(wentOffline.size()) + QStringLiteral("개 폴더 오프라인 전환 완료: ")
            + wentOffline.join(QStringLiteral(", ")));
}

} // namespace rc

#include "mediafolders/VolumeMountHandling.h"

#include "core/BookmarkResolution.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "mediafolders/FolderBookmark.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderScanQueue.h"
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

QString componentsText(const QString &path)
{
    QStringList parts;
    if (path.startsWith(u'/'))
        parts.append(QStringLiteral("\"/\""));
    for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts))
        parts.append(u'"' + piece + u'"');
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

BookmarkAccess resolveBookmarkAccess(const QByteArray &bookmarkData)
{
    const BookmarkResolution resolved = resolveSecurityScopedBookmark(bookmarkData);
    if (!resolved.path) {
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
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    logLine(QStringLiteral("🔵 [VolumeMounted] ") + volumePath);
    QFuture<std::optional<QString>> naming = QtConcurrent::run([volumePath] { return cachedVolumeName(volumePath); });
    const std::optional<QString> volumeName = co_await naming;
    if (!volumeName || !alive || !owner)
        co_return;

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
        std::optional<CachedMediaFolderStructure> cached = m_registry.loadFromCache(folder.id);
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
        co_return;
    if (matches.isEmpty()) {
        const QSet<QUuid> none;
        co_await recoverBookmarksOnMount(none);
        co_return;
    }
    QList<PreparedMountMatch> prepared;
    prepared.reserve(matches.size());
    for (const PreVolumeMatch &match : matches)
        prepared.append(makePreparedMountMatch(match));
    logLine(QStringLiteral("🔵 [VolumeMounted] ") + *volumeName + QStringLiteral(": ")
            + QString::number(prepared.size()) + QStringLiteral("개 폴더 복원"));
    applyPreparedMountMatches(prepared, *volumeName);
    m_registry.saveAsync();
    m_registry.scheduleCheckpointSave();
    m_registry.bumpStateRevision();
    m_registry.metadata().scheduleHealAfterMount(volumePath);
    QSet<QUuid> excluded;
    for (const PreVolumeMatch &match : matches)
        excluded.insert(match.folderID);
    co_await recoverBookmarksOnMount(excluded);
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

QCoro::Task<> VolumeMountHandling::recoverBookmarksOnMount(QSet<QUuid> excluded)
{
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    if (m_registry.folderList().isEmpty())
        co_return;
    QList<std::pair<QUuid, QByteArray>> tried;
    for (const MediaFolder &folder : m_registry.folderList()) {
        if ((folder.isAccessible && !folder.isOffline) || excluded.contains(folder.id))
            continue;
        tried.append({folder.id, folder.bookmarkData});
    }
    QFuture<QList<std::pair<QUuid, BookmarkAccess>>> resolving = QtConcurrent::run([tried] {
        QList<std::pair<QUuid, BookmarkAccess>> out;
        for (const auto &[id, bookmark] : tried)
            out.append({id, resolveBookmarkAccess(bookmark)});
        return out;
    });
    const QList<std::pair<QUuid, BookmarkAccess>> results = co_await resolving;
    if (!alive || !owner)
        co_return;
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
        logLine(QStringLiteral("🟢 [VolumeMounted] 북마크 복구: ") + QString::number(count) + QStringLiteral("개"));
    }
}

QCoro::Task<> VolumeMountHandling::handleVolumeUnmounted(QString volumePath)
{
    const QString mountPoint = QDir::cleanPath(volumePath);
    logLine(QStringLiteral("🔴 [MediaFoldersManager] 볼륨 언마운트 감지: ") + volumePath);
    logLine(QStringLiteral("   🔍 pathComponents: ") + componentsText(volumePath));
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    const bool inVolumesFolder = pathBelow(mountPoint, volumesFolder).has_value();
    const std::optional<QString> name = volumeNameOfPath(mountPoint);
    if (!name || mountPoint == u'/') {
        logLine(QStringLiteral("⚠️ [MediaFoldersManager] 볼륨 이름 추출 실패: ") + volumePath);
        co_return;
    }
    if (inVolumesFolder)
        logLine(QStringLiteral("   ✅ 외장 드라이브 감지: ") + *name);
    else
        logLine(QStringLiteral("   ✅ 루트 볼륨 감지: ") + *name);
    logLine(QStringLiteral("   - 언마운트된 볼륨 이름: ") + *name);
    const QList<MediaFolder> &folders = m_registry.folderList();
    logLine(QStringLiteral("   - 등록된 폴더 수: ") + QString::number(folders.size()));
    logLine(QStringLiteral("\n   📋 등록된 폴더 목록:"));
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const MediaFolder &folder = folders.at(i);
        logLine(QStringLiteral("      [") + QString::number(i) + QStringLiteral("] ") + folder.displayName());
        logLine(QStringLiteral("          - isOffline: ") + flag(folder.isOffline));
        logLine(QStringLiteral("          - isAccessible: ") + flag(folder.isAccessible));
        logLine(QStringLiteral("          - resolvedURL: ") + folder.resolvedURL.value_or(QStringLiteral("nil")));
        if (folder.resolvedURL)
            logLine(QStringLiteral("          - 볼륨 이름 (경로파싱): ")
                    + volumeNameOfPath(*folder.resolvedURL).value_or(platform::volumeInfo().internalDiskName()));
    }
    logLine(QString());
    if (folders.isEmpty()) {
        logLine(QStringLiteral("🔴 [MediaFoldersManager] 매칭되는 폴더 없음"));
        co_return;
    }

    qint64 count = 0;
    for (qsizetype i = 0; i < m_registry.folderList().size(); ++i) {
        const MediaFolder folder = m_registry.folderList().at(i);
        const QString prefix = QStringLiteral("   ⏭️  [") + QString::number(i) + QStringLiteral("] ") + folder.displayName();
        if (folder.isOffline) {
            logLine(prefix + QStringLiteral(" - 이미 오프라인, 스킵"));
            continue;
        }
        if (!folder.isAccessible) {
            logLine(prefix + QStringLiteral(" - 접근 불가, 스킵"));
            continue;
        }
        if (!folder.resolvedURL) {
            logLine(prefix + QStringLiteral(" - resolvedURL 없음, 스킵"));
            continue;
        }
        const QString folderPath = *folder.resolvedURL;
        const std::optional<QString> folderVolume = volumeNameOfPath(folderPath);
        if (!folderVolume) {
            logLine(prefix + QStringLiteral(" - 볼륨 이름 추출 실패 (경로 파싱), 스킵"));
            continue;
        }
        // On the volume that went: inside its mount point. Folders elsewhere
        // that merely go by the same volume name (the internal disk's name
        // for every path outside the volumes folder) stay online.
        const bool matches = isSameOrInside(folderPath, mountPoint);
        logLine(QStringLiteral("   🔍 [") + QString::number(i) + QStringLiteral("] ") + folder.displayName());
        logLine(QStringLiteral("       - 폴더 경로: ") + folderPath);
        logLine(QStringLiteral("       - 폴더 pathComponents: ") + componentsText(folderPath));
        logLine(QStringLiteral("       - 폴더 볼륨 (경로파싱): '") + *folderVolume + u'\'');
        logLine(QStringLiteral("       - 언마운트 볼륨: '") + *name + u'\'');
        logLine(QStringLiteral("       - 매칭 결과: ") + flag(matches));
        if (!matches) {
            logLine(QStringLiteral("       ❌ 볼륨 불일치, 스킵"));
            continue;
        }
        logLine(QStringLiteral("   ⚠️ 오프라인 전환: ") + folder.displayName());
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
        ++count;
    }
    if (count >= 1) {
        m_registry.announceFoldersChanged();
        m_registry.saveAsync();
        logLine(QStringLiteral("🔴 [MediaFoldersManager] ") + QString::number(count) + QStringLiteral("개 폴더 오프라인 전환 완료"));
    } else {
        logLine(QStringLiteral("🔴 [MediaFoldersManager] 매칭되는 폴더 없음"));
    }
}

} // namespace rc

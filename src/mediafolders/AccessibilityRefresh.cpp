#include "mediafolders/AccessibilityRefresh.h"

#include "core/BookmarkResolution.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "mediafolders/CachedTreeMerge.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderBookmark.h"
#include "mediafolders/FolderScanQueue.h"
#include "mediafolders/FolderTreeCache.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/VolumeMetadata.h"
#include "platform/DirectoryWalker.h"
#include "platform/VolumeInfo.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

namespace rc {
namespace {

// A path inside the volumes folder whose volume is not there.
bool isPathOnUnmountedVolume(const QString &path)
{
    const platform::VolumeInfoProvider &volumes = platform::volumeInfo();
    const std::optional<QString> volume = topFolderBelow(path, volumes.volumesFolder());
    return volume && !volumes.isVolumeMounted(*volume);
}

std::optional<qint64> topLevelEntryCount(const QString &path)
{
    platform::WalkOptions options;
    options.skipHidden = false;
    options.wantStat = false;
    options.maxDepth = 1;
    bool failed = false;
    options.onListingError = [&failed](const QString &, int) { failed = true; };
    qint64 count = 0;
    const bool opened = platform::walkDirectory(path, options, [&count](const platform::DirEntry &) {
        ++count;
        return platform::WalkAction::proceed;
    });
    if (!opened || failed)
        return std::nullopt;
    return count;
}

QString secondsText(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

void applyRebuiltTree(MediaFolder &folder, ScanResult tree)
{
    folder.subfolders = std::move(tree.subfolders);
    folder.files = std::move(tree.files);
    folder.recalculateCachedCounts();
    folder.isScanComplete = true;
    folder.scannedFileCount = folder.cachedTotalFileCount;
    folder.estimatedFileCount = std::max<qint64>(folder.cachedTotalFileCount, 1);
    folder.loadingProgress = 1.0;
    folder.isFullyLoaded = true;
    folder.loadState = FolderLoadState::complete;
    folder.isOffline = false;
}

} // namespace

AccessibilityRefresh::AccessibilityRefresh(MediaFoldersManager &registry, FolderScanQueue &queue,
                                           VolumeMountHandling &volumes, Clock &clock)
    : m_registry(registry), m_queue(queue), m_volumes(volumes), m_clock(clock)
{
}

QList<BookmarkAccess> AccessibilityRefresh::resolveFolderBookmarks(const QList<MediaFolder> &folders)
{
    QList<BookmarkAccess> results;
    results.reserve(folders.size());
    for (const MediaFolder &folder : folders) {
        if (folder.lastKnownPath && isPathOnUnmountedVolume(*folder.lastKnownPath)) {
            results.append(BookmarkAccess{});
            continue;
        }
        results.append(resolveBookmarkAccess(folder.bookmarkData));
    }
    return results;
}

RescanDecision AccessibilityRefresh::evaluateNeedsRescan(const RescanItem &item, const StoredScanFacts &stored)
{
    RescanDecision decision;
    decision.index = item.index;
    decision.name = QFileInfo(item.folderUrl).fileName();
    decision.context.insert(QStringLiteral("folder"), decision.name);
    const double weight = fileSystemWeight(item.folderUrl);
    if (weight > 1.5) {
        const qint64 current = topLevelEntryCount(item.folderUrl).value_or(-1);
        const qint64 cached = stored.rootItemCount.value_or(-2);
        decision.needsRescan = current != cached;
        decision.context.insert(QStringLiteral("method"), QStringLiteral("itemCount"));
        decision.context.insert(QStringLiteral("currentCount"), QString::number(current));
        decision.context.insert(QStringLiteral("cachedCount"), QString::number(cached));
    } else {
        decision.context.insert(QStringLiteral("method"), QStringLiteral("timestamp"));
        const QFileInfo info(item.folderUrl);
        const QDateTime modified = info.exists() ? info.lastModified().toUTC() : QDateTime();
        if (!stored.lastScanDate) {
            decision.needsRescan = true;
            decision.context.insert(QStringLiteral("reason"), QStringLiteral("noLastScanDate"));
        } else if (!modified.isValid()) {
            decision.needsRescan = true;
            decision.context.insert(QStringLiteral("reason"), QStringLiteral("noModDate"));
        } else {
            const double diff = double(stored.lastScanDate->msecsTo(modified)) / 1000.0;
            decision.needsRescan = diff > weight;
            decision.context.insert(QStringLiteral("diffSeconds"), QString::asprintf("%.2f", diff));
            decision.context.insert(QStringLiteral("tolerance"), secondsText(weight));
        }
    }
    decision.context.insert(QStringLiteral("result"), decision.needsRescan ? QStringLiteral("rescan") : QStringLiteral("skip"));
    return decision;
}

QCoro::Task<QHash<qint64, bool>> AccessibilityRefresh::decideRescanNeeds(QList<RescanItem> items)
{
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    MediaFolderStructureStorageManager &structures = m_registry.services().structures;
    if (!items.isEmpty() && !structures.hasLoadedFromDisk())
        structures.loadSynchronously();
    // The store is read here, on the main thread; the disk on the workers.
    std::vector<QFuture<RescanDecision>> children;
    for (const RescanItem &item : items) {
        StoredScanFacts stored;
        if (const auto it = structures.memoryStorage().constFind(item.folderId); it != structures.memoryStorage().cend())
            stored.rootItemCount = it->rootItemCount;
        stored.lastScanDate = structures.lastScanDate(item.folderId);
        children.push_back(QtConcurrent::run([item, stored] { return evaluateNeedsRescan(item, stored); }));
    }
    QHash<qint64, bool> result;
    for (QFuture<RescanDecision> &child : children) {
        const RescanDecision decision = co_await child;
        if (!alive || !owner)
            co_return result;
        m_registry.services().profiler.mark(QStringLiteral("restore.needsRescan.decision"), decision.context);
        result.insert(decision.index, decision.needsRescan);
    }
    co_return result;
}

std::optional<std::pair<QDateTime, CachedMediaFolderStructure>>
AccessibilityRefresh::recentCachedStructure(const QUuid &folderId)
{
    MediaFolderStructureStorageManager &structures = m_registry.services().structures;
    const std::optional<QDateTime> lastScan = structures.lastScanDate(folderId);
    if (!lastScan || lastScan->secsTo(m_clock.now()) >= kMaxCachedStructureAgeSeconds)
        return std::nullopt;
    std::optional<CachedMediaFolderStructure> data = structures.loadStructure(folderId);
    if (!data)
        return std::nullopt;
    return std::pair{*lastScan, *data};
}

QCoro::Task<MediaFolder> AccessibilityRefresh::restoreOrRescanFolder(MediaFolder folder, CancellationToken token)
{
    if (!folder.resolvedURL || !folder.isAccessible)
        co_return folder;
    QPointer<FolderScanQueue> owner(&m_queue);
    const QString url = *folder.resolvedURL;
    const auto cached = recentCachedStructure(folder.id);
    QFuture<VolumeMetadata> classifying = QtConcurrent::run([url] { return computeVolumeMetadata(url); });
    const VolumeMetadata volume = co_await classifying;
    if (!owner)
        co_return folder;
    ScanResult tree;
    if (volume.isLocal) {
        QFuture<ScanResult> rebuilding = QtConcurrent::run([cached, url] {
            if (!cached)
                return scanDirectory(url, url);
            return mergeRescanIntoCachedTree(cached->second, incrementalScanSideBySide(url, url, cached->first));
        });
        tree = co_await rebuilding;
    } else if (cached) {
        const ScanResult changed = co_await incrementalScanNASParallel(url, url, cached->first,
                                                                       m_queue.nasScanIOSemaphore(), token);
        const CachedMediaFolderStructure structure = cached->second;
        QFuture<ScanResult> merging =
            QtConcurrent::run([structure, changed] { return mergeRescanIntoCachedTree(structure, changed); });
        tree = co_await merging;
    } else {
        ChunkedScanRequest request;
        request.directory = url;
        request.root = url;
        request.isLocal = false;
        request.semaphore = &m_queue.nasScanIOSemaphore();
        request.token = token;
        tree = co_await scanDirectoryChunked(request);
    }
    applyRebuiltTree(folder, std::move(tree));
    co_return folder;
}

QCoro::Task<QList<std::pair<qint64, MediaFolder>>> AccessibilityRefresh::scanVolumeFolders(QList<ScanTarget> targets,
                                                                                        CancellationToken token)
{
    QList<std::pair<qint64, MediaFolder>> pairs;
    QPointer<FolderScanQueue> owner(&m_queue);
    for (const ScanTarget &target : targets) {
        if (token.isCancelled() || !owner)
            break;
        MediaFolder updated = co_await restoreOrRescanFolder(target.folder, token);
        pairs.append({target.index, std::move(updated)});
    }
    co_return pairs;
}

QCoro::Task<QList<std::pair<qint64, MediaFolder>>>
AccessibilityRefresh::scanVolumesInParallel(QHash<QString, QList<ScanTarget>> volumes, CancellationToken token)
{
    std::vector<QCoro::Task<QList<std::pair<qint64, MediaFolder>>>> children;
    for (const QList<ScanTarget> &targets : std::as_const(volumes))
        children.push_back(scanVolumeFolders(targets, token)); // all volumes start at once
    QList<std::pair<qint64, MediaFolder>> joined;
    for (auto &child : children)
        joined.append(co_await std::move(child));
    co_return joined;
}

QCoro::Task<> AccessibilityRefresh::refreshAccessibility(MediaFolderScanning::FolderProgress progress)
{
    QPointer<MediaFoldersManager> alive(&m_registry);
    QPointer<FolderScanQueue> owner(&m_queue); // gone with the scanner that owns this
    MediaFoldersManager &registry = m_registry;
    const quint64 startRevision = m_volumes.volumeEventRevision();
    QList<MediaFolder> snapshot = registry.folders();

    QFuture<QList<BookmarkAccess>> resolving = QtConcurrent::run([snapshot] { return resolveFolderBookmarks(snapshot); });
    const QList<BookmarkAccess> results = co_await resolving;
    if (!alive || !owner)
        co_return;
    // Stale bookmarks of reachable folders are made again (on a worker).
    QList<std::pair<qsizetype, QString>> stale;
    for (qsizetype i = 0; i < snapshot.size() && i < results.size(); ++i) {
        const BookmarkAccess &result = results.at(i);
        MediaFolder &folder = snapshot[i];
        folder.resolvedURL = result.url;
        folder.isAccessible = result.isAccessible;
        if (result.isStale && result.url && result.isAccessible)
            stale.append({i, *result.url});
        if (result.isAccessible && result.url) {
            folder.lastKnownPath = *result.url;
            folder.lastKnownVolumeName = platform::volumeInfo().volumeName(*result.url);
        }
    }
    if (!stale.isEmpty()) {
        QFuture<QList<std::pair<qsizetype, QByteArray>>> renewing = QtConcurrent::run([stale] {
            QList<std::pair<qsizetype, QByteArray>> renewed;
            for (const auto &[index, url] : stale)
                if (auto bookmark = makeFolderBookmark(url))
                    renewed.append({index, *bookmark});
            return renewed;
        });
        const QList<std::pair<qsizetype, QByteArray>> renewed = co_await renewing;
        for (const auto &[index, bookmark] : renewed)
            snapshot[index].bookmarkData = bookmark;
        if (!alive || !owner)
            co_return;
    }

    // Which reachable folders are checked, which are rebuilt.
    FolderAnalysisStorageManager &analyses = registry.services().folderAnalyses;
    QSet<qint64> analysed;
    QList<RescanItem> candidates;
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const MediaFolder &folder = snapshot.at(i);
        if (!folder.isAccessible || !folder.resolvedURL || !folder.isScanComplete || folder.cachedTotalFileCount < 1)
            continue;
        if (analyses.getFromMemory(*folder.resolvedURL, true) || registry.subfolderAnalysisCacheIndex().contains(folder.id))
            analysed.insert(i);
        else
            candidates.append({i, *folder.resolvedURL, folder.id});
    }
    QHash<qint64, bool> decisions;
    if (!candidates.isEmpty()) {
        P2RestartProfiler &profiler = registry.services().profiler;
        profiler.begin(QStringLiteral("restore.needsRescan"),
                       {{QStringLiteral("cachedFolders"), QString::number(candidates.size())}});
        decisions = co_await decideRescanNeeds(candidates);
        if (!alive || !owner)
            co_return;
        qint64 rescans = 0;
        for (bool needs : std::as_const(decisions))
            rescans += needs ? 1 : 0;
        profiler.end(QStringLiteral("restore.needsRescan"),
                     {{QStringLiteral("rescanCount"), QString::number(rescans)},
                      {QStringLiteral("skipCount"), QString::number(decisions.size() - rescans)}});
    }
    QHash<QString, QList<ScanTarget>> byVolume;
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const MediaFolder &folder = snapshot.at(i);
        if (!folder.isAccessible || !folder.resolvedURL || analysed.contains(i))
            continue;
        if (folder.isScanComplete && folder.cachedTotalFileCount > 0 && decisions.contains(i) && !decisions.value(i))
            continue;
        const QString key = platform::volumeInfo().volumeName(*folder.resolvedURL).value_or(QStringLiteral("__unknown__"));
        byVolume[key].append({i, folder, key});
    }

    if (!byVolume.isEmpty()) {
        CancellationToken pass;
        CancellationToken watchdog;
        [](Clock &clock, CancellationToken watchdog, CancellationToken pass) -> QCoro::Task<> {
            const bool elapsed = co_await clock.sleep(kPassTimeout, watchdog);
            if (!elapsed || watchdog.isCancelled())
                co_return;
            pass.cancel();
            logLine(QStringLiteral("⏰ [refreshAccessibility] 볼륨 스캔 5분 타임아웃 — 나머지 폴더는 캐시 상태 유지"));
        }(m_clock, watchdog, pass);
        const QList<std::pair<qint64, MediaFolder>> rebuilt = co_await scanVolumesInParallel(byVolume, pass);
        watchdog.cancel();
        if (!alive || !owner)
            co_return;
        for (const auto &[index, folder] : rebuilt) {
            snapshot[index] = folder;
            const QSet<QString> expanded = registry.expandedSubfolderPaths();
            const QDateTime now = m_clock.now();
            const QHash<QUuid, CachedMediaFolderStructure> &stored = registry.services().structures.memoryStorage();
            const auto it = stored.constFind(folder.id);
            const std::optional<CachedMediaFolderStructure> previous =
                it != stored.cend() ? std::optional(*it) : std::nullopt;
            QFuture<CachedMediaFolderStructure> converting = QtConcurrent::run([folder, expanded, now, previous] {
                return makeCachedStructure(folder, expanded, now, previous ? &*previous : nullptr);
            });
            const CachedMediaFolderStructure structure = co_await converting;
            if (!alive || !owner)
                co_return;
            registry.services().structures.save(folder.id, structure);
            registry.services().metadataCache.flush();
            registry.usage().flushDuplicateTracker();
            if (progress)
                co_await progress(folder.id, 1.0);
            if (!alive || !owner)
                co_return;
        }
    }

    // Final state: unreachable folders shown offline with their stored trees.
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        MediaFolder &folder = snapshot[i];
        if (!folder.isAccessible || !folder.resolvedURL) {
            folder.isOffline = true;
            if (const std::optional<CachedMediaFolderStructure> structure = registry.loadFromCache(folder.id)) {
                MediaFolder copy = folder;
                CachedMediaFolderStructure stored = *structure;
                QFuture<MediaFolder> applying = QtConcurrent::run([copy, stored]() mutable {
                    copy.applyCachedStructure(stored);
                    return copy;
                });
                snapshot[i] = co_await applying;
                if (!alive || !owner)
                    co_return;
            } else {
                folder.isFullyLoaded = true;
                folder.loadState = FolderLoadState::degraded;
            }
            continue;
        }
        folder.isOffline = false;
        if (folder.loadState == FolderLoadState::registered || folder.loadState == FolderLoadState::complete) {
            folder.isFullyLoaded = true;
            folder.loadState = FolderLoadState::complete;
        } else {
            folder.isFullyLoaded = false;
        }
        folder.lastValidationTime = m_clock.now();
    }
    if (progress) {
        for (const MediaFolder &folder : std::as_const(snapshot)) {
            co_await progress(folder.id, 1.0);
            if (!alive || !owner)
                co_return;
        }
    }

    // Merged by id into the list as it is now: folders added meanwhile stay,
    // removed ones do not come back, and a folder a volume event changed
    // meanwhile keeps what that event set.
    QHash<QUuid, MediaFolder> byId;
    for (const MediaFolder &folder : std::as_const(snapshot))
        byId.insert(folder.id, folder);
    const QHash<QUuid, quint64> &revisions = m_volumes.folderVolumeEventRevisions();
    QList<MediaFolder> merged;
    for (const MediaFolder &live : registry.folderList()) {
        const auto it = byId.constFind(live.id);
        if (it == byId.cend()) {
            merged.append(live);
            continue;
        }
        MediaFolder folder = *it;
        if (revisions.value(live.id, 0) > startRevision) {
            folder.isAccessible = live.isAccessible;
            folder.isOffline = live.isOffline;
            folder.bookmarkData = live.bookmarkData;
            folder.resolvedURL = live.resolvedURL;
            folder.lastKnownPath = live.lastKnownPath;
            folder.lastKnownVolumeName = live.lastKnownVolumeName;
            folder.loadState = live.loadState;
        }
        merged.append(std::move(folder));
    }
    registry.setFolders(std::move(merged));
    m_volumes.keepRevisionsAfter(startRevision);
    registry.setScanComplete();
    m_lastRefreshCompletionTime = m_clock.now();
    registry.incrementStateRevision();
    if (m_onPublished)
        m_onPublished(registry.folderList(), registry.stateRevision());
}

} // namespace rc

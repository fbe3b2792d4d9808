#include "mediafolders/BackgroundFolderScan.h"

#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/ReleaseOffMainThread.h"
#include "core/TakenResult.h"
#include "core/UnicodeText.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/MediaFoldersFirstPaintGateView.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/FileUsageHooks.h"
#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/ScanProgressGates.h"
#include "mediafolders/StructurePiecesAhead.h"
#include "model/CachedTreeConversion.h"
#include "platform/VolumeInfo.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

void collectFilePathsRecursively(const QList<MediaSubfolder> &subfolders, QStringList &out)
{
    for (const MediaSubfolder &sub : subfolders) {
        for (const MediaFile &file : sub.files)
            out.append(file.url);
        collectFilePathsRecursively(sub.subfolders, out);
    }
}

bool isUsedPath(const QString &path, const FileUsageHooks::UsageSnapshot &usage)
{
    return usage.usedFilePaths.contains(path) || usage.usedFilePaths.contains(usagePathKey(path))
           || usage.normalizedPathCache.contains(canonicalText(path));
}

void markUsed(QList<MediaFile> &files, const FileUsageHooks::UsageSnapshot &usage)
{
    for (MediaFile &file : files)
        file.isUsed = isUsedPath(file.url, usage);
}

// The same flags on a subfolder's stored form, as the flagged tree converts.
void markUsed(CachedMediaSubfolder &subfolder, const FileUsageHooks::UsageSnapshot &usage)
{
    for (CachedMediaFile &file : subfolder.files)
        file.isUsed = isUsedPath(file.filePath, usage);
    for (CachedMediaSubfolder &child : subfolder.subfolders)
        markUsed(child, usage);
}

// The pieces written ahead, discarded when the scan ends without handing
// them to a save.
struct PiecesAheadGuard {
    std::shared_ptr<StructurePiecesAhead> ahead;
    QPointer<MediaFolderStructureStorageManager> store;
    QUuid folderId;
    ~PiecesAheadGuard()
    {
        if (ahead && store)
            store->discardPiecesAhead(folderId, std::move(ahead));
    }
};

void markUsed(QList<MediaSubfolder> &subfolders, const FileUsageHooks::UsageSnapshot &usage)
{
    for (MediaSubfolder &sub : subfolders) {
        markUsed(sub.files, usage);
        markUsed(sub.subfolders, usage);
    }
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

struct FileCandidate {
    QString path;
    QString name;
    qint64 sizeBytes = 0;
};

void collectCandidates(const QList<MediaFile> &files, QList<FileCandidate> &out)
{
    for (const MediaFile &file : files)
        out.append({file.url, file.name, file.sizeBytes});
}

void collectCandidates(const QList<MediaSubfolder> &subs, QList<FileCandidate> &out)
{
    for (const MediaSubfolder &sub : subs) {
        collectCandidates(sub.files, out);
        collectCandidates(sub.subfolders, out);
    }
}

// The volume root of a path as the location records name it: the volumes
// folder's volume, or "/" for every other path; nothing for a path inside the
// volumes folder that names no volume.
std::optional<QString> locationRoot(const QString &path, const QString &volumesFolder)
{
    if (!pathBelow(path, volumesFolder))
        return QStringLiteral("/");
    return topFolderBelow(path, volumesFolder);
}

QList<FileUsageHooks::ScannedLocation> makeScannedLocations(const QList<FileCandidate> &candidates, const QDateTime &now)
{
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    QHash<QString, std::optional<QString>> names;
    QList<FileUsageHooks::ScannedLocation> items;
    items.reserve(candidates.size());
    for (const FileCandidate &candidate : candidates) {
        const std::optional<QString> root = locationRoot(candidate.path, volumesFolder);
        if (!root)
            continue;
        auto it = names.find(*root);
        if (it == names.end())
            it = names.insert(*root, cachedVolumeName(*root));
        if (!*it)
            continue;
        FileLocation location;
        location.volumeName = **it;
        location.volumeUUID = **it;
        location.absolutePath = candidate.path;
        location.isAvailable = true;
        location.lastSeen = now;
        items.append({candidate.name, candidate.sizeBytes, location});
    }
    return items;
}

// makeVolumeKeys' answer (no existence check) made on the calling thread.
QHash<QString, QString> volumeKeysByPath(const QStringList &paths)
{
    const QList<QString> keys = volumeKeysInOrder(paths);
    QHash<QString, QString> byPath;
    byPath.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (!keys.at(i).isNull())
            byPath.insert(paths.at(i), keys.at(i));
    return byPath;
}

} // namespace

QStringList collectFilePaths(const ScanResult &tree)
{
    QStringList paths;
    for (const MediaFile &file : tree.files)
        paths.append(file.url);
    collectFilePathsRecursively(tree.subfolders, paths);
    return paths;
}

const BackgroundFolderScan::ProgressPlan &BackgroundFolderScan::folderProgressPlan(bool isLocalVolume)
{
    static const ProgressPlan local{0.18, 0.19, 0.20, 0.22, 0.72, 0.94, 0.96, 0.98, 0.99};
    // Network volumes spend most of the bar on the scan. The fifth step is
    // 0.84, not the 0.14 it once was: the bar jumped back in the analysis.
    static const ProgressPlan network{0.72, 0.74, 0.76, 0.82, 0.84, 0.96, 0.97, 0.98, 0.99};
    return isLocalVolume ? local : network;
}

std::chrono::seconds BackgroundFolderScan::timeLimit(bool isLocalVolume)
{
    return isLocalVolume ? std::chrono::seconds(600) : std::chrono::seconds(1800);
}

BackgroundFolderScan::BackgroundFolderScan(MediaFoldersManager &registry, FolderScanQueue &queue, Clock &clock,
                                           NASHostThroughputRegistry &throughput, CrossAnalysisService *crossAnalysis)
    : m_registry(registry), m_queue(queue), m_clock(clock), m_throughput(throughput), m_crossAnalysis(crossAnalysis)
{
}

qint64 BackgroundFolderScan::minCountDeltaForEstimate(qint64 estimate)
{
    return estimate < 550 ? 10 : std::min<qint64>(estimate / 50, 500);
}

double BackgroundFolderScan::applyScanReport(MediaFolder &folder, qint64 count, double planShare)
{
    folder.scannedFileCount = count;
    folder.estimatedFileCount = std::max(count + 1000, folder.estimatedFileCount);
    const double ratio = std::min(1.0, double(count) / double(std::max<qint64>(folder.estimatedFileCount, 1)));
    folder.loadingProgress = ratio * planShare;
    return ratio;
}

QCoro::Task<ScanOutcome> BackgroundFolderScan::run(FolderScanJob job)
{
    MediaFoldersManager &registry = m_registry;
    QPointer<MediaFoldersManager> alive(&registry);
    // The scanner (the queue's owner, and this object's) may go while the
    // scan waits: nothing of it is touched after that.
    QPointer<FolderScanQueue> queue(&m_queue);
    const auto gone = [&alive, &queue] { return !alive || !queue; };
    CrossAnalysisService *const crossAnalysis = m_crossAnalysis;
    AnalysisTaskManager &tasks = registry.services().taskManager;
    const QUuid folderId = job.folderId;
    const QString path = job.path;
    const QString name = lastComponent(path);
    const ProgressPlan &plan = folderProgressPlan(job.isLocalVolume);
    CancellationToken token = job.token;
    logLine(QStringLiteral("🔄 [Phase 2] 백그라운드 스캔 시작: ") + name);

    // The watchdog: past the time limit the scan is cancelled and the folder
    // marked timed out; the admission then launches no analysis.
    CancellationToken watchdogToken;
    auto timedOut = std::make_shared<bool>(false);
    [](Clock &clock, std::chrono::seconds limit, CancellationToken watchdog, CancellationToken scan,
       QPointer<MediaFoldersManager> registry, QUuid id, QString label, bool isLocal,
       std::shared_ptr<bool> fired) -> QCoro::Task<> {
        co_await clock.sleep(limit, watchdog);
        if (watchdog.isCancelled() || !registry)
            co_return;
        *fired = true;
        scan.cancel();
        registry->updateFolder(id, [](MediaFolder &folder) {
            folder.scanCompletionReason = ScanCompletionReason::timedOut;
            folder.loadState = FolderLoadState::degraded;
        });
        logLine(QStringLiteral("⏰ [Phase 2] 스캔 타임아웃: ") + label + QStringLiteral(" (")
                + (isLocal ? QStringLiteral("로컬 10분") : QStringLiteral("NAS 30분")) + QStringLiteral(")"));
    }(m_clock, timeLimit(job.isLocalVolume), watchdogToken, token, alive, folderId, name, job.isLocalVolume, timedOut);
    struct StopWatchdog {
        CancellationToken token;
        ~StopWatchdog() { token.cancel(); }
    } stopWatchdog{watchdogToken};
    const auto stoppedOutcome = [&timedOut] { return *timedOut ? ScanOutcome::timedOut : ScanOutcome::stopped; };

    const bool stopAtStart = co_await queue->checkPauseOrCancel(folderId, token);
    if (stopAtStart || gone())
        co_return stoppedOutcome();

    // Scan started: the row collapses and shows the indexing state.
    registry.updateFolder(folderId, [](MediaFolder &folder) {
        folder.isFullyLoaded = false;
        folder.loadingProgress = 0;
        folder.estimatedFileCount = 5000;
        folder.loadState = FolderLoadState::indexing;
    });
    registry.expansion().forgetFolder(folderId);
    tasks.setAnalyzing(true, AnalysisOwner::page2);
    if (tasks.ownerState(AnalysisOwner::page2))
        tasks.changeOwnerState(AnalysisOwner::page2, [&name](AnalysisTaskManager::OwnerState &state) {
            state.currentTask = QStringLiteral("폴더 스캔 중: ") + name;
        });
    tasks.scheduleRefresh();
    tasks.updateProgress(0, 100, AnalysisOwner::page2);
    registry.scheduleCheckpointSave();

    // A slow network folder's bar creeps on until the first real report.
    CancellationToken tickerToken;
    if (!job.isLocalVolume) {
        [](Clock &clock, CancellationToken ticker, QPointer<MediaFoldersManager> registry, QUuid id,
           double cap) -> QCoro::Task<> {
            for (double step = 0.01; !ticker.isCancelled() && step < 0.3 * cap; step += 0.01) {
                co_await clock.sleep(std::chrono::seconds(2), ticker);
                if (ticker.isCancelled() || !registry)
                    co_return;
                registry->updateFolder(id, [step](MediaFolder &folder) {
                    if (folder.loadingProgress < step + 0.01)
                        folder.loadingProgress = step + 0.01;
                });
            }
        }(m_clock, tickerToken, alive, folderId, plan[0]);
    }

    auto gate = std::make_shared<ProgressDispatchGate>(m_clock);
    ChunkedScanRequest request;
    request.directory = path;
    request.root = path;
    request.isLocal = job.isLocalVolume;
    request.semaphore = job.isLocalVolume ? nullptr : &queue->nasScanIOSemaphore();
    request.token = token;
    request.context = queue.data(); // no reports once the scanner is gone
    NASHostThroughputRegistry &throughput = m_throughput;
    Clock &clock = m_clock;
    const std::optional<QString> hostKey = job.hostKey;
    request.onProgress = [alive, gate, folderId, path, hostKey, &throughput, &clock, &tasks,
                          share = plan[0]](qint64 count) {
        if (!alive || !gate->shouldDispatch(count))
            return;
        if (hostKey)
            throughput.recordSample(*hostKey, count, clock.now());
        double ratio = 0;
        double progress = 0;
        const bool found = alive->updateFolder(folderId, [&](MediaFolder &folder) {
            ratio = applyScanReport(folder, count, share);
            progress = folder.loadingProgress;
            gate->setMinCountDelta(minCountDeltaForEstimate(folder.estimatedFileCount));
        });
        if (found && alive->publishScanProgress(path, ratio))
            tasks.updateProgress(qint64(progress * 100), 100, AnalysisOwner::page2);
    };
    // A local folder's pieces are written while it is walked, converted as
    // its save will convert them: by the expansion and the usage known now
    // (a run that comes out otherwise after the walk is written again).
    PiecesAheadGuard piecesAhead;
    if (job.isLocalVolume) {
        MediaFolderStructureStorageManager &structures = registry.services().structures;
        QSet<QString> expanded = registry.expansion().expandedSubfolderPaths();
        FileUsageHooks::UsageSnapshot usage = registry.usage().usageSnapshot();
        piecesAhead.store = &structures;
        piecesAhead.folderId = folderId;
        piecesAhead.ahead = std::make_shared<StructurePiecesAhead>(
            structures.structureFilePath(folderId), path,
            [expanded = std::move(expanded), usage = std::move(usage)](const MediaSubfolder &subfolder) {
                CachedMediaSubfolder cached = makeCachedSubfolder(subfolder, expanded);
                if (!usage.isEmpty())
                    markUsed(cached, usage);
                return cached;
            },
            token);
        request.onTopSubfolder = [ahead = piecesAhead.ahead](qsizetype index, qsizetype count,
                                                             const MediaSubfolder &subfolder) {
            ahead->topSubfolderWalked(index, count, subfolder);
        };
    }
    ScanResult tree = co_await scanDirectoryChunked(request);
    tickerToken.cancel();
    if (gone())
        co_return ScanOutcome::stopped;
    const qint64 errors = request.counter->errorCount();
    if (errors >= 1) {
        registry.updateFolder(folderId, [](MediaFolder &folder) {
            folder.scanCompletionReason = ScanCompletionReason::degraded;
        });
        logLine(QStringLiteral("⚠️ [Phase 2] 스캔 중 ") + QString::number(errors) + QStringLiteral("개 디렉토리 접근 실패"));
    }
    const bool stopAfterScan = co_await queue->checkPauseOrCancel(folderId, token);
    if (gone())
        co_return ScanOutcome::stopped;
    if (stopAfterScan) {
        tasks.setAnalyzing(false, AnalysisOwner::page2);
        tasks.updateProgress(100, 100, AnalysisOwner::page2);
        co_return stoppedOutcome();
    }

    // Phase 2.5: the path caches learn the volume keys of the scanned files,
    // after the pages' first paint (at most a second each). The keys are made
    // and stored on workers: filling and merging a 50,000-file folder's keys
    // took the main thread 40 to 50 ms.
    const FileUsageHooks::UsageSnapshot usage = registry.usage().usageSnapshot();
    if (!usage.isEmpty()) {
        QFuture<QHash<QString, QString>> keying =
            QtConcurrent::run([tree] { return volumeKeysByPath(collectFilePaths(tree)); });
        QHash<QString, QString> keys = co_await keying;
        if (!keys.isEmpty()) {
            co_await yieldToManagementFirstPaint(clock, 1000);
            co_await yieldToLibrariesFirstPaint(clock, 1000);
            co_await yieldToMediaFoldersFirstPaint(clock, 1000);
            QFuture<void> storing = QtConcurrent::run([keys = std::move(keys)]() mutable {
                storeVolumeKeys(keys);
                PathCacheQueue::shared().drain(); // merged here, not by the next reader
                keys = {};
            });
            co_await storing;
        }
        if (gone())
            co_return ScanOutcome::stopped;
    }
    // The usage flags, set on the worker's copy of the tree (handed over
    // whole, so that the scan's own copy is not freed here).
    QFuture<ScanResult> flagging = QtConcurrent::run([tree = std::move(tree), usage]() mutable {
        if (!usage.isEmpty()) {
            markUsed(tree.files, usage);
            markUsed(tree.subfolders, usage);
        }
        return std::move(tree);
    });
    tree = co_await flagging;
    if (gone())
        co_return ScanOutcome::stopped;

    // The commit: the folder shows its new tree.
    qint64 total = 0;
    const bool committed = registry.updateFolder(folderId, [&](MediaFolder &folder) {
        folder.subfolders = tree.subfolders;
        folder.files = tree.files;
        // The walk counted every subfolder as it closed it; recounting the
        // whole tree here would take milliseconds of the main thread.
        folder.updateCachedCountsFromSubfolders();
        folder.isScanComplete = true;
        folder.scannedFileCount = folder.cachedTotalFileCount;
        folder.estimatedFileCount = folder.cachedTotalFileCount;
        folder.needsGlobalAnalysis = false;
        folder.loadingProgress = plan[0];
        folder.loadState = FolderLoadState::usable;
        folder.isOffline = false;
        total = folder.cachedTotalFileCount;
    });
    if (committed) {
        registry.bumpStateRevision();
        registry.saveAsync();
    }
    tasks.updateProgress(qint64(plan[0] * 100), 100, AnalysisOwner::page2);
    if (tasks.ownerState(AnalysisOwner::page2))
        tasks.changeOwnerState(AnalysisOwner::page2, [](AnalysisTaskManager::OwnerState &state) {
            state.currentTask = QStringLiteral("저장소 저장 중...");
        });
    tasks.scheduleRefresh();
    logLine(QStringLiteral("✅ [Phase 2] 폴더 스캔 완료: ") + QString::number(total) + QStringLiteral("개 파일"));

    registry.scheduleCheckpointSave();
    const bool stopAfterCommit = co_await queue->checkPauseOrCancel(folderId, token);
    if (gone())
        co_return ScanOutcome::stopped;
    if (stopAfterCommit) {
        tasks.setAnalyzing(false, AnalysisOwner::page2);
        tasks.updateProgress(100, 100, AnalysisOwner::page2);
        // The tree is in place; only the time-out keeps the analysis away.
        co_return *timedOut ? ScanOutcome::timedOut : ScanOutcome::stopped;
    }

    if (const MediaFolder *folder = firstFolderWithId(registry.folderList(), folderId)) {
        registry.convertToCacheStatic(*folder, registry.folderSaveGeneration(folderId), false,
                                      std::move(piecesAhead.ahead));
        registry.updateFolder(folderId, [&plan](MediaFolder &f) { f.loadingProgress = plan[1]; });
        tasks.updateProgress(qint64(plan[1] * 100), 100, AnalysisOwner::page2);
        const QDateTime now = clock.now();
        // Where every scanned file lives: for the duplicate tracker, then the
        // libraries that reference any of them. The candidates are gathered
        // and the libraries looked up on workers (50,000 paths).
        [](QList<MediaFile> files, QList<MediaSubfolder> subfolders, QDateTime now,
           QPointer<MediaFoldersManager> registry, CrossAnalysisService *cross) -> QCoro::Task<> {
            struct Scanned {
                QList<FileUsageHooks::ScannedLocation> items;
                QStringList paths;
            };
            QFuture<Scanned> making = QtConcurrent::run([files = std::move(files), subfolders = std::move(subfolders),
                                                         now] {
                QList<FileCandidate> candidates;
                collectCandidates(files, candidates);
                collectCandidates(subfolders, candidates);
                Scanned scanned{makeScannedLocations(candidates, now), {}};
                scanned.paths.reserve(candidates.size());
                for (const FileCandidate &candidate : std::as_const(candidates))
                    scanned.paths.append(candidate.path);
                return scanned;
            });
            QCoro::Task<Scanned> taking = takeResultWhenDone(std::move(making));
            Scanned scanned = co_await taking;
            const auto release = qScopeGuard([&scanned] { releaseOffMainThread(std::move(scanned)); });
            if (!registry)
                co_return;
            if (!scanned.items.isEmpty())
                co_await registry->usage().recordLocations(scanned.items);
            if (!registry || !cross)
                co_return;
            // Named, not a temporary of the call: GCC 12 destroys those twice.
            QStringList paths = std::exchange(scanned.paths, {});
            QCoro::Task<> refreshing = cross->refreshLibrariesReferencingAsync(std::move(paths));
            co_await std::move(refreshing);
        }(folder->files, folder->subfolders, now, alive, crossAnalysis);
    }

    registry.clearPause(folderId);
    registry.updateFolder(folderId, [&plan](MediaFolder &f) { f.loadingProgress = plan[2]; });
    registry.bumpStateRevision();
    co_return *timedOut ? ScanOutcome::timedOut : ScanOutcome::completed;
}

} // namespace rc

#include "analysis/Phase3Launcher.h"
#include "core/PathComponents.h"

#include "analysis/FolderMatching.h"
#include "analysis/FolderPrefetchManager.h"
#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/ScanProgressGates.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace rc {
namespace {

// Ends a run that stopped early whatever way it left: the folder is not left
// `enriching` with page 2 still showing an analysis.
class RunGuard
{
public:
    explicit RunGuard(std::function<void()> onExit) : m_onExit(std::move(onExit)) {}
    ~RunGuard()
    {
        if (m_onExit)
            m_onExit();
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    std::function<void()> m_onExit;
};

} // namespace

Phase3Launcher::Phase3Launcher(AnalysisServices services, FolderPrefetchManager &prefetch, QObject *parent)
    : QObject(parent), m_services(services), m_prefetch(prefetch),
      m_tracker(services, [this] { return m_registry ? m_registry->folderList() : QList<MediaFolder>{}; }),
      m_gate(std::make_unique<MemoryAwareGate>(60, 1, 0.15, services.clock))
{
}

Phase3Launcher::~Phase3Launcher()
{
    for (Run &run : m_tasks)
        run.token.cancel();
}

void Phase3Launcher::attach(MediaFoldersManager &registry)
{
    m_registry = &registry;
}

// ---- options ---------------------------------------------------------------------

Phase3Launcher::Options Phase3Launcher::phase3Options(const QUuid &folderId, bool isLocal) const
{
    const MediaFolder *folder = m_registry ? firstFolderWithId(m_registry->folderList(), folderId) : nullptr;
    if (!folder)
        return Options{true, false, false};
    const qint64 n = folder->cachedTotalFileCount;
    Options options;
    options.isFastPath = n < kFastPathMaxFiles + 1 && isLocal;
    options.requiresSerialization = n > kSerializationMinFiles - 1 && !options.isFastPath;
    options.isLocal = isLocal;
    return options;
}

Phase3Launcher::Bands Phase3Launcher::bandsFor(bool isLocal)
{
    return isLocal ? Bands{0.20, 0.22, 0.94, 0.96} : Bands{0.76, 0.82, 0.96, 0.97};
}

bool Phase3Launcher::isLargeFolder(qint64 totalFiles, qint64 analyzableSubfolders)
{
    return totalFiles > kLargeFolderFiles - 1 || analyzableSubfolders > kLargeFolderSubfolders - 1;
}

// ---- launch ----------------------------------------------------------------------

QCoro::Task<> Phase3Launcher::launchPhase3Analysis(QUuid folderId, QString path, bool isLocalVolume,
                                                   std::optional<QDateTime> date)
{
    Q_UNUSED(date);
    if (!m_registry || m_tasks.contains(folderId))
        co_return;
    MediaFoldersManager &registry = *m_registry;
    const MediaFolder *folder = firstFolderWithId(registry.folderList(), folderId);
    const bool cached = registry.subfolderAnalysisCacheIndex().contains(folderId);

    if (folder && folder->cachedTotalFileCount >= kLargeFolderProtection) {
        registry.updateFolder(folderId, [&](MediaFolder &f) {
            f.loadState = FolderLoadState::degraded;
            f.loadingProgress = std::max(f.loadingProgress, isLocalVolume ? 0.2 : 0.76);
        });
        registry.scheduleCheckpointSave();
        registry.bumpStateRevision();
        m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
        logLine(QStringLiteral("⚠️ [Phase 3] 대용량 폴더 보호 모드: 정밀 하위 분석 지연 (") + lastPathComponent(path) + u')');
        co_return;
    }
    if (cached) {
        QCoro::Task<> ramp = rampFromCache(folderId);
        co_await ramp;
        co_return;
    }

    const Options options = phase3Options(folderId, isLocalVolume);
    if (options.isFastPath)
        logLine(QStringLiteral("⚡️ [Phase 3] 소형 로컬 폴더 fast-path: 세마포어 대기 생략 (") + lastPathComponent(path) +
                u')');
    const Run run{++m_nextSerial, CancellationToken()};
    m_tasks.insert(folderId, run);
    registry.updateFolder(folderId, [](MediaFolder &f) { f.loadState = FolderLoadState::enriching; });
    registry.scheduleCheckpointSave();
    // Started, not awaited: the launch returns once the run is under way.
    runPhase3(folderId, path, isLocalVolume, options, run);
    if (m_tasks.value(folderId).serial == run.serial)
        watchdog(folderId, path, isLocalVolume, run.serial);
}

QCoro::Task<> Phase3Launcher::rampFromCache(QUuid folderId)
{
    logLine(QStringLiteral("⏭️ [Phase 3] 하위 폴더 분석 캐시 존재 → 스킵"));
    for (const double p : {0.5, 0.7, 0.85, 0.95, 1.0}) {
        if (!m_registry)
            co_return;
        const bool registered = m_registry->updateFolder(folderId, [&](MediaFolder &f) {
            f.loadingProgress = std::max(f.loadingProgress, p);
            if (p >= 1.0) {
                f.isFullyLoaded = true;
                f.loadState = FolderLoadState::complete;
            }
        });
        if (registered) {
            if (p >= 1.0)
                m_registry->scheduleCheckpointSave();
            m_registry->bumpStateRevision();
        }
        if (p < 1.0) {
            QCoro::Task<bool> pause = m_services.clock.sleep(kRampPause);
            co_await pause; // a cancelled pause is ignored
        }
    }
    m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
}

QCoro::Task<> Phase3Launcher::runPhase3(QUuid folderId, QString folderURL, bool isLocal, Options options, Run run)
{
    QPointer<Phase3Launcher> self(this);
    RunGuard guard([self, folderId, serial = run.serial] {
        if (self)
            self->endRun(folderId, serial);
    });
    if (!options.requiresSerialization) {
        QCoro::Task<> batch = analyzeSubfoldersBatch(folderId, folderURL, isLocal, run.token);
        co_await batch;
        co_return;
    }
    const qint64 started = m_services.clock.monotonicMs();
    QCoro::Task<bool> admission = m_gate->acquire(run.token);
    const bool admitted = co_await admission;
    if (!admitted || !self)
        co_return;
    const double waited = double(m_services.clock.monotonicMs() - started) / 1000.0;
    if (waited >= 1.0)
        logLine(QStringLiteral("⏳ [Phase 3] 메모리 게이트 대기: %1초 (").arg(waited, 0, 'f', 2) + lastPathComponent(folderURL) +
                u')');
    QCoro::Task<> batch = analyzeSubfoldersBatch(folderId, folderURL, isLocal, run.token);
    co_await batch;
    if (self)
        m_gate->release();
}

void Phase3Launcher::endRun(const QUuid &folderId, quint64 serial)
{
    const auto it = m_tasks.constFind(folderId);
    if (it != m_tasks.cend() && it->serial == serial) {
        CancellationToken(it->token).cancel(); // ends the watchdog
        m_tasks.remove(folderId);
    }
    if (m_registry) {
        bool wasEnriching = false;
        m_registry->updateFolder(folderId, [&](MediaFolder &f) {
            if (f.loadState == FolderLoadState::enriching) {
                wasEnriching = true;
                f.loadState = FolderLoadState::usable;
            }
        });
        if (wasEnriching) {
            m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
            m_registry->scheduleCheckpointSave();
            m_registry->bumpStateRevision();
        }
    }
    emit phase3Finished(folderId);
}

QCoro::Task<> Phase3Launcher::watchdog(QUuid folderId, QString folderURL, bool isLocal, quint64 serial)
{
    QPointer<Phase3Launcher> self(this);
    const qint64 stallMs = (isLocal ? 300 : 900) * 1000LL;
    const qint64 backstopMs = (isLocal ? 3600 : 10800) * 1000LL;
    Clock &clock = m_services.clock;
    const CancellationToken token = m_tasks.value(folderId).token;
    const qint64 start = clock.monotonicMs();
    qint64 lastProgressTime = start;
    double lastProgress = -1;
    while (true) {
        QCoro::Task<bool> sleeping = clock.sleep(kWatchdogInterval, token);
        co_await sleeping;
        if (token.isCancelled() || !self || !m_registry)
            co_return;
        const auto it = m_tasks.constFind(folderId);
        if (it == m_tasks.cend() || it->serial != serial)
            co_return;
        const qint64 now = clock.monotonicMs();
        if (now - start >= backstopMs) {
            handlePhase3Timeout(folderId, folderURL, false, isLocal);
            co_return;
        }
        const MediaFolder *folder = firstFolderWithId(m_registry->folderList(), folderId);
        const double progress = folder ? folder->loadingProgress : 0.0;
        if (progress > lastProgress + 0.005) {
            lastProgress = progress;
            lastProgressTime = now;
        } else if (now - lastProgressTime >= stallMs) {
            handlePhase3Timeout(folderId, folderURL, true, isLocal);
            co_return;
        }
    }
}

void Phase3Launcher::handlePhase3Timeout(const QUuid &folderId, const QString &folderURL, bool isStall, bool isLocal)
{
    if (const auto it = m_tasks.constFind(folderId); it != m_tasks.cend())
        CancellationToken(it->token).cancel();
    m_tasks.remove(folderId);
    if (m_registry) {
        m_registry->updateFolder(folderId, [](MediaFolder &f) { f.scanCompletionReason = ScanCompletionReason::timedOut; });
        m_registry->updateFolder(folderId, [](MediaFolder &f) { f.loadState = FolderLoadState::degraded; });
        m_registry->updateFolder(folderId, [](MediaFolder &f) { f.isFullyLoaded = true; });
    }
    m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
    const QString reason = isStall ? (isLocal ? QStringLiteral("로컬 stall 5분") : QStringLiteral("NAS stall 15분"))
                                   : (isLocal ? QStringLiteral("로컬 backstop 60분") : QStringLiteral("NAS backstop 180분"));
    logLine(QStringLiteral("⏰ [Phase 3] 분석 타임아웃: ") + lastPathComponent(folderURL) + QStringLiteral(" (") + reason +
            u')');
}

void Phase3Launcher::cancelFolderAnalysis(const QUuid &folderId)
{
    if (const auto it = m_tasks.constFind(folderId); it != m_tasks.cend())
        CancellationToken(it->token).cancel();
    m_tasks.remove(folderId);
}

void Phase3Launcher::cancelAllAnalyses()
{
    for (const Run &run : std::as_const(m_tasks))
        CancellationToken(run.token).cancel();
    m_tasks.clear();
}

void Phase3Launcher::cancelPrefetch()
{
    m_prefetch.cancel();
}

// ---- the batch and its reflection --------------------------------------------------

void Phase3Launcher::floorProgress(const QUuid &folderId, double value)
{
    if (m_registry)
        m_registry->updateFolder(folderId, [&](MediaFolder &f) { f.loadingProgress = std::max(f.loadingProgress, value); });
}

void Phase3Launcher::completeFolder(const QUuid &folderId)
{
    if (!m_registry)
        return;
    const bool registered = m_registry->updateFolder(folderId, [](MediaFolder &f) {
        f.loadingProgress = 1.0;
        f.isFullyLoaded = true;
        f.needsGlobalAnalysis = false;
        f.loadState = FolderLoadState::complete;
    });
    if (registered)
        m_registry->scheduleCheckpointSave();
}

QCoro::Task<> Phase3Launcher::rootSave(QString folderURL, QDateTime date, FolderAnalysisResult result, bool markDirty)
{
    m_services.folderAnalyses.saveAnalysis(folderURL, date, result);
    if (hasMatchedFiles(result.libraryMatches))
        m_services.usageState().updateUsedPaths(result);
    emit m_services.bus.analysisCompleted(folderURL, result);
    if (markDirty && m_registry) {
        CrossStoreDirtyQueue &queue = m_registry->services().dirtyQueue;
        queue.mark(CrossStoreDirtyQueue::Kind::folder, folderURL, CrossStoreDirtyQueue::Op::sync);
        queue.notifyDirty();
    }
    co_return;
}

QCoro::Task<> Phase3Launcher::analyzeSubfoldersBatch(QUuid folderId, QString folderURL, std::optional<bool> isLocal,
                                                     CancellationToken token)
{
    if (!m_registry)
        co_return;
    QPointer<Phase3Launcher> self(this);
    QPointer<MediaFoldersManager> registry = m_registry;
    const MediaFolder *found = firstFolderWithId(registry->folderList(), folderId);
    const bool local = isLocal ? *isLocal : (found ? found->isLocalVolume : true);
    const Bands bands = bandsFor(local);
    if (!found)
        co_return;

    // Capture.
    const MediaFolder folder = *found;
    QStringList subfolderURLs;
    QHash<QString, qint64> fileCountByPath;
    collectAnalyzableSubfolderCounts(folder.subfolders, subfolderURLs, fileCountByPath);
    const qint64 totalFiles = folder.cachedTotalFileCount;
    const bool large = isLargeFolder(totalFiles, subfolderURLs.size());
    const LibraryRecords libraries = m_services.libraries.allLibraryData();

    if (subfolderURLs.isEmpty()) {
        logLine(QStringLiteral("✅ [Phase 3] 하위 폴더 없음"));
        // Matched even when no library exists: the stored result (every file
        // unused) is what tells page 2 the folder was analysed, as the batch
        // road stores one for a folder with subfolders.
        if (!token.isCancelled() && totalFiles >= 1) {
            const FolderAnalysisResult root = matchFolderAgainstLibraries(folder, {}, libraries);
            if (root.totalFiles >= 1) {
                QFuture<std::optional<QDateTime>> dating =
                    QtConcurrent::run([folderURL] { return fileModificationDate(folderURL); });
                const std::optional<QDateTime> date = co_await dating;
                if (!self)
                    co_return;
                if (date && !token.isCancelled()) {
                    QCoro::Task<> saving = rootSave(folderURL, *date, root, true);
                    co_await saving;
                }
            }
        }
        if (token.isCancelled() || !self || !registry)
            co_return;
        completeFolder(folderId);
        if (firstFolderWithId(registry->folderList(), folderId))
            registry->bumpStateRevision();
        m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
        co_return;
    }

    logLine(QStringLiteral("🔵 [Phase 3] 하위 폴더 배치 분석 시작: %1개").arg(subfolderURLs.size()));
    if (!large) {
        for (const QString &url : std::as_const(subfolderURLs)) {
            MediaFoldersManager::SubfolderStates states = registry->subfolderAnalysisState();
            states.insert(url, SubfolderAnalysisProgress{url, SubfolderAnalysisState::queued(), 0,
                                                         fileCountByPath.value(url, 0)});
            registry->setSubfolderAnalysisState(std::move(states));
        }
    } else {
        MediaFoldersManager::SubfolderStates states = registry->subfolderAnalysisState();
        const QString prefix = folderURL + u'/';
        for (auto it = states.begin(); it != states.end();)
            it = (it.key() == folderURL || it.key().startsWith(prefix)) ? states.erase(it) : std::next(it);
        registry->setSubfolderAnalysisState(std::move(states));
    }

    EngineInput input;
    input.folder = folder;
    input.subfolderURLs = subfolderURLs;
    input.libraries = libraries;
    input.storedAnalyses = m_services.folderAnalyses.makeSaveSnapshot();
    input.folderURL = folderURL;
    // Only a built index stands for the libraries: an index that is not yet
    // built (or empty) would call every file unused.
    if (m_services.index && m_services.index->isIndexReady()) {
        IndexSnapshot index{m_services.index->primaryIndex(), m_services.index->stableKeyIndex()};
        if (!index.isEmpty())
            input.index = index;
    }
    if (!libraries.isEmpty()) {
        QCoro::Task<LibrarySnapshotID> hashing = m_snapshots.snapshotOf(libraries);
        input.librarySnapshot = co_await hashing;
        if (!self || !registry || token.isCancelled())
            co_return;
    } else if (input.index) {
        input.librarySnapshot = m_services.index->currentSnapshotID();
    }

    const qint64 subfolderCount = subfolderURLs.size();
    auto batchProgress = std::make_shared<PhaseProgressThrottle>(m_services.clock);
    EngineCallbacks callbacks;
    callbacks.onStep1Progress = [this, registry, folderId, bands](double fraction) -> QCoro::Task<> {
        if (registry)
            registry->updateFolder(folderId, [&](MediaFolder &f) {
                f.loadingProgress = std::max(f.loadingProgress,
                                             bands.step1Start + fraction * (bands.batchStart - bands.step1Start));
            });
        co_return;
    };
    callbacks.onSubfolderCompleted = [registry, folderId, bands, subfolderCount](qint64 done) -> QCoro::Task<> {
        if (!registry)
            co_return;
        registry->updateFolder(folderId, [&](MediaFolder &f) {
            f.loadingProgress = bands.batchStart + double(done) / double(std::max<qint64>(subfolderCount, 1)) *
                                                       (bands.batchEnd - bands.batchStart);
        });
        registry->bumpStateRevision();
    };
    callbacks.onBatchProgress = [registry, folderId, bands, batchProgress](QString, double fraction) -> QCoro::Task<> {
        if (!registry || !batchProgress->shouldReport(fraction))
            co_return;
        registry->updateFolder(folderId, [&](MediaFolder &f) {
            f.loadingProgress =
                std::max(f.loadingProgress, bands.batchStart + fraction * (bands.batchEnd - bands.batchStart));
        });
        registry->bumpStateRevision();
    };
    QCoro::Task<SubfolderBatchResult> engine = runAnalysisEngine(m_tracker, input, callbacks, token);
    const SubfolderBatchResult result = co_await engine;

    // Reflection: nothing of a cancelled run lands.
    if (token.isCancelled() || !self || !registry)
        co_return;
    {
        MediaFoldersManager::SubfolderStates states = registry->subfolderAnalysisState();
        for (const SubfolderBatchEntry &entry : result.allSubfolderResults)
            if (auto it = states.find(entry.url); it != states.end())
                it->state = SubfolderAnalysisState::completed();
        if (!result.uncachedURLs.isEmpty() && !result.hasLibraryCache && !large)
            for (const QString &url : result.uncachedURLs)
                if (auto it = states.find(url); it != states.end()) {
                    it->state = SubfolderAnalysisState::completed();
                    it->filesAnalyzed = it->totalFiles;
                }
        registry->setSubfolderAnalysisState(std::move(states));
    }
    floorProgress(folderId, bands.batchEnd);
    if (!firstFolderWithId(registry->folderList(), folderId))
        co_return;

    if (!result.usageResults.isEmpty()) {
        QCoro::Task<> usage = m_services.usageState().applyUsageBatch(result.usageResults);
        co_await usage;
        if (!self || !registry || token.isCancelled())
            co_return;
    }
    floorProgress(folderId, bands.usageDone);
    if (result.rootAnalysisResult && result.rootModDate) {
        const bool stillRegistered = firstFolderWithId(registry->folderList(), folderId) != nullptr;
        QCoro::Task<> saving = rootSave(folderURL, *result.rootModDate, *result.rootAnalysisResult, stillRegistered);
        co_await saving;
        if (!self || !registry)
            co_return;
    }
    floorProgress(folderId, 0.98);
    registry->clearPause(folderId);
    floorProgress(folderId, 0.99);
    completeFolder(folderId);
    m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
    registry->removeBackgroundAnalysisFolder(folderId);
    registry->bumpStateRevision();
    registry->updateSubfolderCacheInMemory(folderId);
    logLine(QStringLiteral("🎉 [Phase 3] 하위 폴더 배치 분석 완료"));
}

} // namespace rc

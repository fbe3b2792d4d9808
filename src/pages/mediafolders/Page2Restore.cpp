// The appearance of page 2: restore, usage preload and pipeline
// reconnection.
#include "pages/mediafolders/Page2ViewModel.h"

#include "core/Log.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QFutureInterface>
#include <QPointer>
#include <QThread>

#include <qcoro/qcorofuture.h>

namespace rc {

struct Page2ViewModel::PreloadRunState {
    qint64 loadedTotal = 0;
    qint64 pathsTotal = 0;
    int sinceLightSync = 0;
    qsizetype nextPlanIndex = 0;
    IntervalMark lastLightSyncAt;
    int inFlight = 0;
    QFutureInterface<void> done;
};

QCoro::Task<> Page2ViewModel::page2OnAppear()
{
    if (m_isOnAppearRunning)
        co_return;
    m_isOnAppearRunning = true;
    P2RestartProfiler &profiler = m_services.profiler;
    MediaFoldersService &manager = registry();
    profiler.begin(QStringLiteral("onAppear"),
                   {{QStringLiteral("folders"), QString::number(m_registered.folders().size())},
                    {QStringLiteral("structureRestored"),
                     manager.isFolderStructureRestored() ? QStringLiteral("true") : QStringLiteral("false")},
                    {QStringLiteral("storagePreloaded"),
                     m_services.analyses.isLoaded() ? QStringLiteral("true") : QStringLiteral("false")}});
    profiler.begin(QStringLiteral("onAppear.syncState"));
    const quint64 revision = manager.stateRevision();
    syncStateFromRegistry();
    m_rows.applyUsageState();
    m_rows.rebuildFlatDisplayItems();
    m_lastSyncedManagerStateRevision = revision;
    profiler.end(QStringLiteral("onAppear.syncState"), {{QStringLiteral("folders"), QString::number(m_registered.folders().size())}});

    if (!m_restoreOrPreloadTask) {
        const bool needsStructureRestore = !manager.isFolderStructureRestored() && !m_registered.folders().isEmpty();
        if (needsStructureRestore || !m_isUsageDataReady) {
            if (!m_registered.folders().isEmpty() && m_restoringFolderIds.isEmpty() && m_restoringProgress.isEmpty()) {
                QSet<QUuid> ids;
                QHash<QUuid, double> progress;
                for (const MediaFolder &folder : std::as_const(m_registered.folders())) {
                    ids.insert(folder.id);
                    progress.insert(folder.id, 0.0);
                }
                assign(m_restoringFolderIds, std::move(ids), &Page2ViewModel::restoringFolderIdsChanged);
                assign(m_restoringProgress, std::move(progress), &Page2ViewModel::restoringProgressChanged);
            }
            assign(m_isRestoringFromStorage, true, &Page2ViewModel::isRestoringFromStorageChanged);
            m_restoreOrPreloadTask = CancellationToken();
            runRestoreOrPreload(needsStructureRestore);
        } else {
            assign(m_restoringFolderIds, {}, &Page2ViewModel::restoringFolderIdsChanged);
            assign(m_restoringProgress, {}, &Page2ViewModel::restoringProgressChanged);
        }
    }

    QList<MediaFolder> running;
    for (const MediaFolder &folder : std::as_const(m_registered.folders()))
        if (isRunningFolder(folder))
            running.append(folder);
    if (!running.isEmpty() && !m_addFoldersPipelineTask) {
        logLine(QStringLiteral("🔄 [Page2ViewModel] 진행 중인 폴더 %1개 파이프라인 재연결").arg(running.size()));
        CancellationToken token;
        m_addFoldersPipelineTask = token;
        reconnectRunningPipelines(std::move(running), token);
    }
    m_isOnAppearRunning = false;
}

bool Page2ViewModel::isRunningFolder(const MediaFolder &folder)
{
    if (folder.isFullyLoaded && !registry().backgroundAnalysisFolderIds().contains(folder.id))
        return false;
    if (folder.isOffline || !folder.isAccessible || !folder.isScanComplete)
        return false;
    return !m_services.analyses.getFromMemory(folder.resolvedURL.value_or(QStringLiteral("/")), true).has_value();
}

QCoro::Task<> Page2ViewModel::runRestoreOrPreload(bool needsStructureRestore)
{
    QPointer<Page2ViewModel> self(this);
    P2RestartProfiler &profiler = m_services.profiler;
    if (needsStructureRestore) {
        profiler.begin(QStringLiteral("onAppear.structureRestore"));
        MediaFoldersService::FolderRestoreProgress progress = [self](QUuid folderId,
                                                                     double fraction) -> QCoro::Task<> {
            if (self)
                self->reportRestoreProgress(folderId, fraction);
            co_return;
        };
        co_await registry().restoreFull(std::move(progress));
        // The profiler is the model's service: a model gone meanwhile may
        // have taken it along, so nothing of it is touched after that.
        if (!self)
            co_return;
        self->flushRestoreProgress();
        // The preload plans its reads from the model's folders: they must
        // be the restored ones, with the paths the restore resolved, not
        // the copy taken before it (whose folders may have none, and
        // would preload nothing).
        self->syncStateFromRegistry();
        profiler.end(QStringLiteral("onAppear.structureRestore"));
    }
    if (self && !self->m_isUsageDataReady) {
        profiler.begin(QStringLiteral("onAppear.usagePreload"));
        co_await self->preloadAllFolderUsageData();
        if (!self)
            co_return;
        profiler.end(QStringLiteral("onAppear.usagePreload"));
    }
    if (!self)
        co_return;
    profiler.end(QStringLiteral("onAppear"));
    profiler.flush();
    assign(m_restoringFolderIds, {}, &Page2ViewModel::restoringFolderIdsChanged);
    assign(m_restoringProgress, {}, &Page2ViewModel::restoringProgressChanged);
    finishRestoreOrPreload();
}

void Page2ViewModel::finishRestoreOrPreload()
{
    m_restoreOrPreloadTask.reset();
    assign(m_isRestoringFromStorage, false, &Page2ViewModel::isRestoringFromStorageChanged);
    emit restoreOrPreloadFinished();
}

void Page2ViewModel::reportRestoreProgress(const QUuid &folderId, double progress)
{
    if (QThread::currentThread() == thread()) {
        recordRestoreProgress(folderId, progress);
        return;
    }
    QPointer<Page2ViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, folderId, progress] {
            if (self)
                self->recordRestoreProgress(folderId, progress);
        },
        Qt::QueuedConnection);
}

void Page2ViewModel::recordRestoreProgress(const QUuid &folderId, double progress)
{
    m_pendingRestoreProgress.insert(folderId, progress);
    if (progress >= 1.0)
        m_pendingRestoreFolderRemovals.insert(folderId);
    if (m_restoreProgressFlushTask)
        return;
    CancellationToken token;
    m_restoreProgressFlushTask = token;
    auto flush = [](QPointer<Page2ViewModel> model, Clock *clock, CancellationToken cancel) -> QCoro::Task<> {
        (void)co_await clock->sleep(kRestoreFlushDelay, cancel);
        // A cancelled wait only cuts the delay short: the flush still runs
        // (and finds nothing when an explicit flush came first).
        if (model)
            model->flushRestoreProgress();
    };
    flush(QPointer<Page2ViewModel>(this), &m_services.clock, token);
}

void Page2ViewModel::flushRestoreProgress()
{
    if (m_restoreProgressFlushTask) {
        CancellationToken token = *m_restoreProgressFlushTask;
        m_restoreProgressFlushTask.reset();
        token.cancel();
    }
    if (m_pendingRestoreProgress.isEmpty() && m_pendingRestoreFolderRemovals.isEmpty())
        return;
    for (auto it = m_pendingRestoreProgress.cbegin(); it != m_pendingRestoreProgress.cend(); ++it) {
        m_restoringProgress.insert(it.key(), it.value());
        emit restoringProgressChanged();
    }
    for (const QUuid &id : std::as_const(m_pendingRestoreFolderRemovals)) {
        m_restoringFolderIds.remove(id);
        emit restoringFolderIdsChanged();
    }
    m_pendingRestoreProgress.clear();
    m_pendingRestoreFolderRemovals.clear();
}

QCoro::Task<> Page2ViewModel::reconnectRunningPipelines(QList<MediaFolder> folders, CancellationToken token)
{
    QPointer<Page2ViewModel> self(this);
    for (const MediaFolder &folder : std::as_const(folders)) {
        if (token.isCancelled())
            break;
        if (!self)
            continue;
        co_await self->startFolderAnalysisPipeline(folder.id);
    }
    if (self && self->m_addFoldersPipelineTask == token)
        self->m_addFoldersPipelineTask.reset();
}

// ---- usage preload ------------------------------------------------------------------------------

QCoro::Task<> Page2ViewModel::preloadAllFolderUsageData()
{
    QPointer<Page2ViewModel> self(this);
    Clock &clock = m_services.clock;
    const qint64 startedMs = clock.monotonicMs();
    const QList<FolderPreloadPlan> plans = buildFolderPreloadPlans();
    for (const FolderPreloadPlan &plan : plans) {
        const double current = m_restoringProgress.value(plan.folderId, 0.0);
        m_restoringProgress.insert(plan.folderId, current > 0 ? current : 0.0);
        emit restoringProgressChanged();
    }
    auto state = std::make_shared<PreloadRunState>();
    state->lastLightSyncAt.mark(clock);
    co_await runFolderPreloadGroup(plans, kPreloadWidth, state);
    if (!self)
        co_return;
    if (state->sinceLightSync >= 1)
        m_registered.syncLightweightFolderStates();
    assign(m_isUsageDataReady, true, &Page2ViewModel::isUsageDataReadyChanged);
    const double seconds = double(clock.monotonicMs() - startedMs) / 1000.0;
    logLine(QStringLiteral("🚀 [Page2ViewModel.preloadAllFolderUsageData] 프리로드 완료: %1개 폴더, %2개 경로, %3초")
                .arg(state->loadedTotal)
                .arg(state->pathsTotal)
                .arg(QString::asprintf("%.3f", seconds)));
}

QList<FolderPreloadPlan> Page2ViewModel::buildFolderPreloadPlans() const
{
    const QSet<QUuid> expandedFolders = registry().expandedFolderIDs();
    const QSet<QString> expandedSubfolders = registry().expandedSubfolderPaths();
    QList<FolderPreloadPlan> plans;
    plans.reserve(m_registered.folders().size());
    for (const MediaFolder &folder : std::as_const(m_registered.folders())) {
        FolderPreloadPlan plan{folder.id, {}};
        if (folder.resolvedURL) {
            plan.targets.append({*folder.resolvedURL, folder.cachedTotalFileCount});
            if (expandedFolders.contains(folder.id))
                collectPreloadTargets(folder.subfolders, true, expandedSubfolders, plan.targets);
        }
        plans.append(std::move(plan));
    }
    return plans;
}

void Page2ViewModel::collectPreloadTargets(const QList<MediaSubfolder> &subfolders, bool parentExpanded,
                                           const QSet<QString> &expandedSubfolderPaths,
                                           QList<FolderPreloadTarget> &targets)
{
    if (!parentExpanded)
        return;
    for (const MediaSubfolder &subfolder : subfolders) {
        targets.append({subfolder.url, subfolder.cachedTotalFileCount});
        if (expandedSubfolderPaths.contains(subfolder.url))
            collectPreloadTargets(subfolder.subfolders, true, expandedSubfolderPaths, targets);
    }
}

QCoro::Task<> Page2ViewModel::runFolderPreloadGroup(QList<FolderPreloadPlan> plans, int width,
                                                    std::shared_ptr<PreloadRunState> state)
{
    if (plans.isEmpty())
        co_return;
    QPointer<Page2ViewModel> self(this);
    state->done.reportStarted();
    QFuture<void> allDone = state->done.future();

    // Each child applies its own result as it finishes and starts the next
    // plan, so results are handled in the order loads end and at most
    // `width` loads are in flight.
    auto shared = std::make_shared<std::function<void()>>();
    auto child = [](QPointer<Page2ViewModel> model, FolderPreloadPlan plan, std::shared_ptr<PreloadRunState> run,
                    std::shared_ptr<std::function<void()>> startNext, qsizetype planCount) -> QCoro::Task<> {
        FolderPreloadResult result;
        if (model)
            result = co_await model->preloadFolderPlan(plan);
        --run->inFlight;
        if (model) {
            model->usage().addUsedFilePaths(result.usedPaths);
            run->loadedTotal += result.loadedCount;
            run->pathsTotal += result.totalPathsLoaded;
            model->m_restoringProgress.insert(result.folderId, 1.0);
            emit model->restoringProgressChanged();
            model->m_restoringFolderIds.remove(result.folderId);
            emit model->restoringFolderIdsChanged();
            ++run->sinceLightSync;
            Clock &clock = model->m_services.clock;
            if (run->sinceLightSync > 4 || run->lastLightSyncAt.hasPassed(clock, std::chrono::milliseconds(200))) {
                model->m_registered.syncLightweightFolderStates();
                run->sinceLightSync = 0;
                run->lastLightSyncAt.mark(clock);
            }
        }
        if (model && run->nextPlanIndex < planCount)
            (*startNext)();
        if (run->inFlight == 0 && (!model || run->nextPlanIndex >= planCount))
            run->done.reportFinished();
    };
    const qsizetype count = plans.size();
    *shared = [self, plans, state, shared, child, count] {
        if (!self || state->nextPlanIndex >= count)
            return;
        const FolderPreloadPlan plan = plans.at(state->nextPlanIndex++);
        ++state->inFlight;
        child(self, plan, state, shared, count);
    };
    // A load that ends at once starts its successor itself.
    while (state->inFlight < width && state->nextPlanIndex < count)
        (*shared)();
    co_await allDone;
    // The starter holds itself through its own capture; break the cycle.
    *shared = nullptr;
}

QCoro::Task<FolderPreloadResult> Page2ViewModel::preloadFolderPlan(FolderPreloadPlan plan)
{
    FolderPreloadResult result;
    result.folderId = plan.folderId;
    QPointer<Page2ViewModel> self(this);
    FolderAnalysisStorageManager &store = m_services.analyses;
    for (const FolderPreloadTarget &target : std::as_const(plan.targets)) {
        if (!self)
            break;
        if (target.totalFileCount && *target.totalFileCount == 0) {
            ++result.loadedCount;
            continue;
        }
        QString url = target.url;
        // No co_await inside a conditional expression: GCC 12 destroys its
        // temporaries twice.
        std::optional<StoredFolderAnalysis> stored;
        if (readStoredAnalysisHook)
            stored = co_await readStoredAnalysisHook(url);
        else
            stored = co_await store.getStoredAsync(url);
        if (!stored)
            continue;
        const QSet<QString> paths = allMatchedFilePaths(stored->analysisResult.libraryMatches);
        result.usedPaths.unite(paths);
        result.totalPathsLoaded += paths.size();
        ++result.loadedCount;
        ++result.cacheHitCount;
    }
    co_return result;
}

} // namespace rc

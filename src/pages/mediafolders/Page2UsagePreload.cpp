#include "pages/mediafolders/Page2UsagePreload.h"

#include "core/Log.h"
#include "core/Throttler.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QFutureInterface>
#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace rc {

Page2UsagePreload::Page2UsagePreload(Services services, Page2RegisteredFolders &registered,
                                     Page2RestoreProgress &restoreProgress, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_registered(registered)
    , m_restoreProgress(restoreProgress)
{
}

struct Page2UsagePreload::PreloadRunState {
    explicit PreloadRunState(Clock &clock) : lightSync(std::chrono::milliseconds(200), clock) {}
    qint64 loadedTotal = 0;
    qint64 pathsTotal = 0;
    int sinceLightSync = 0;
    qsizetype nextPlanIndex = 0;
    Throttler lightSync; // the folders' light sync, at most every 0.2 s but after 5 folders
    int inFlight = 0;
    QFutureInterface<void> done;
};


QCoro::Task<> Page2UsagePreload::preloadAllFolderUsageData()
{
    QPointer<Page2UsagePreload> self(this);
    Clock &clock = m_services.clock;
    const qint64 startedMs = clock.monotonicMs();
    const QList<FolderPreloadPlan> plans = buildFolderPreloadPlans();
    for (const FolderPreloadPlan &plan : plans)
        m_restoreProgress.startPreloadOf(plan.folderId);
    auto state = std::make_shared<PreloadRunState>(clock);
    state->lightSync.markRun();
    co_await runFolderPreloadGroup(plans, kPreloadWidth, state);
    if (!self)
        co_return;
    if (state->sinceLightSync >= 1)
        m_registered.syncLightweightFolderStates();
    m_restoreProgress.setUsageDataReady();
    const double seconds = double(clock.monotonicMs() - startedMs) / 1000.0;
    logLine(QStringLiteral("🚀 [Page2ViewModel.preloadAllFolderUsageData] 프리로드 완료: %1개 폴더, %2개 경로, %3초")
                .arg(state->loadedTotal)
                .arg(state->pathsTotal)
                .arg(QString::asprintf("%.3f", seconds)));
}

QList<FolderPreloadPlan> Page2UsagePreload::buildFolderPreloadPlans() const
{
    const QSet<QUuid> expandedFolders = m_services.registry.expandedFolderIDs();
    const QSet<QString> expandedSubfolders = m_services.registry.expandedSubfolderPaths();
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

void Page2UsagePreload::collectPreloadTargets(const QList<MediaSubfolder> &subfolders, bool parentExpanded,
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

QCoro::Task<> Page2UsagePreload::runFolderPreloadGroup(QList<FolderPreloadPlan> plans, int width,
                                                    std::shared_ptr<PreloadRunState> state)
{
    if (plans.isEmpty())
        co_return;
    QPointer<Page2UsagePreload> self(this);
    state->done.reportStarted();
    QFuture<void> allDone = state->done.future();

    // Each child applies its own result as it finishes and starts the next
    // plan, so results are handled in the order loads end and at most
    // `width` loads are in flight.
    auto shared = std::make_shared<std::function<void()>>();
    auto child = [](QPointer<Page2UsagePreload> model, FolderPreloadPlan plan, std::shared_ptr<PreloadRunState> run,
                    std::shared_ptr<std::function<void()>> startNext, qsizetype planCount) -> QCoro::Task<> {
        FolderPreloadResult result;
        if (model)
            result = co_await model->preloadFolderPlan(plan);
        --run->inFlight;
        if (model) {
            model->m_services.usage.addUsedFilePaths(result.usedPaths);
            run->loadedTotal += result.loadedCount;
            run->pathsTotal += result.totalPathsLoaded;
            model->m_restoreProgress.finishPreloadOf(result.folderId);
            ++run->sinceLightSync;
            if (run->sinceLightSync > 4 || run->lightSync.isDue()) {
                model->m_registered.syncLightweightFolderStates();
                run->sinceLightSync = 0;
                run->lightSync.markRun();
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

QCoro::Task<FolderPreloadResult> Page2UsagePreload::preloadFolderPlan(FolderPreloadPlan plan)
{
    FolderPreloadResult result;
    result.folderId = plan.folderId;
    QPointer<Page2UsagePreload> self(this);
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

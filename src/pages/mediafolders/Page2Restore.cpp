#include "pages/mediafolders/Page2Restore.h"

#include "core/Log.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2UsagePreload.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QPointer>

namespace rc {

Page2Restore::Page2Restore(Services services, Page2RegisteredFolders &registered,
                           Page2RestoreProgress &restoreProgress, Page2StateSync &stateSync,
                           Page2UsagePreload &usagePreload, Page2Pipeline &pipeline, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_registered(registered)
    , m_restoreProgress(restoreProgress)
    , m_stateSync(stateSync)
    , m_usagePreload(usagePreload)
    , m_pipeline(pipeline)
{
}

Page2Restore::~Page2Restore()
{
    for (std::optional<CancellationToken> *task : {&m_addFoldersPipelineTask, &m_restoreOrPreloadTask})
        if (*task)
            (*task)->cancel();
}

QCoro::Task<> Page2Restore::page2OnAppear()
{
    if (m_isOnAppearRunning)
        co_return;
    m_isOnAppearRunning = true;
    P2RestartProfiler &profiler = m_services.profiler;
    MediaFoldersService &manager = m_services.registry;
    profiler.begin(QStringLiteral("onAppear"),
                   {{QStringLiteral("folders"), QString::number(m_registered.folders().size())},
                    {QStringLiteral("structureRestored"),
                     manager.isFolderStructureRestored() ? QStringLiteral("true") : QStringLiteral("false")},
                    {QStringLiteral("storagePreloaded"),
                     m_services.analyses.isLoaded() ? QStringLiteral("true") : QStringLiteral("false")}});
    profiler.begin(QStringLiteral("onAppear.syncState"));
    m_stateSync.runImmediateStateSync();
    profiler.end(QStringLiteral("onAppear.syncState"),
                 {{QStringLiteral("folders"), QString::number(m_registered.folders().size())}});

    if (!m_restoreOrPreloadTask) {
        const bool needsStructureRestore =
            !manager.isFolderStructureRestored() && !m_registered.folders().isEmpty();
        if (needsStructureRestore || !m_restoreProgress.isUsageDataReady()) {
            m_restoreProgress.markAllRestoring();
            m_restoreProgress.setRestoringFromStorage(true);
            m_restoreOrPreloadTask = CancellationToken();
            runRestoreOrPreload(needsStructureRestore);
        } else {
            m_restoreProgress.clearRestoring();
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

bool Page2Restore::isRunningFolder(const MediaFolder &folder)
{
    if (folder.isFullyLoaded && !m_services.registry.backgroundAnalysisFolderIds().contains(folder.id))
        return false;
    if (folder.isOffline || !folder.isAccessible || !folder.isScanComplete)
        return false;
    return !m_services.analyses.getFromMemory(folder.resolvedURL.value_or(QStringLiteral("/")), true).has_value();
}

QCoro::Task<> Page2Restore::runRestoreOrPreload(bool needsStructureRestore)
{
    QPointer<Page2Restore> self(this);
    P2RestartProfiler &profiler = m_services.profiler;
    if (needsStructureRestore) {
        profiler.begin(QStringLiteral("onAppear.structureRestore"));
        MediaFoldersService::FolderRestoreProgress progress = [self](QUuid folderId,
                                                                     double fraction) -> QCoro::Task<> {
            if (self)
                self->m_restoreProgress.reportRestoreProgress(folderId, fraction);
            co_return;
        };
        co_await m_services.registry.restoreFull(std::move(progress));
        // The profiler is the page's service: a page gone meanwhile may
        // have taken it along, so nothing of it is touched after that.
        if (!self)
            co_return;
        self->m_restoreProgress.flushRestoreProgress();
        // The preload plans its reads from the page's folders: they must
        // be the restored ones, with the paths the restore resolved, not
        // the copy taken before it (whose folders may have none, and
        // would preload nothing).
        self->m_stateSync.syncStateFromRegistry();
        profiler.end(QStringLiteral("onAppear.structureRestore"));
    }
    if (self && !self->m_restoreProgress.isUsageDataReady()) {
        profiler.begin(QStringLiteral("onAppear.usagePreload"));
        co_await self->m_usagePreload.preloadAllFolderUsageData();
        if (!self)
            co_return;
        profiler.end(QStringLiteral("onAppear.usagePreload"));
    }
    if (!self)
        co_return;
    profiler.end(QStringLiteral("onAppear"));
    profiler.flush();
    m_restoreProgress.clearRestoring();
    finishRestoreOrPreload();
}

void Page2Restore::finishRestoreOrPreload()
{
    m_restoreOrPreloadTask.reset();
    m_restoreProgress.setRestoringFromStorage(false);
    emit restoreOrPreloadFinished();
}

QCoro::Task<> Page2Restore::reconnectRunningPipelines(QList<MediaFolder> folders, CancellationToken token)
{
    QPointer<Page2Restore> self(this);
    for (const MediaFolder &folder : std::as_const(folders)) {
        if (token.isCancelled())
            break;
        if (!self)
            continue;
        co_await self->m_pipeline.startFolderAnalysisPipeline(folder.id);
    }
    if (self && self->m_addFoldersPipelineTask == token)
        self->m_addFoldersPipelineTask.reset();
}

void Page2Restore::cancelPipelineReconnection()
{
    if (m_addFoldersPipelineTask)
        m_addFoldersPipelineTask->cancel();
    m_addFoldersPipelineTask.reset();
}

} // namespace rc

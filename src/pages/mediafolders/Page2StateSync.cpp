#include "pages/mediafolders/Page2StateSync.h"

#include "core/AnalysisTaskManager.h"
#include "core/Throttler.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "repositories/MediaFoldersService.h"

#include <QPointer>

namespace rc {

Page2StateSync::Page2StateSync(Services services, Page2RegisteredFolders &registered, Page2FolderOrder &order,
                               Page2RestoreProgress &restoreProgress, Page2Rows &rows, Page2Selection &selection,
                               QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_registered(registered)
    , m_order(order)
    , m_restoreProgress(restoreProgress)
    , m_rows(rows)
    , m_selection(selection)
    , m_localObjectWillChange(std::make_unique<Throttler>(
          std::chrono::milliseconds(250), [this] { emit objectWillChange(); }, services.clock,
          Throttler::Trailing::afterRequest))
{
}

Page2StateSync::~Page2StateSync()
{
    for (std::optional<CancellationToken> *task :
         {&m_coalescedStateSyncTask, &m_coalescedUsageSyncTask})
        if (*task)
            (*task)->cancel();
}

void Page2StateSync::syncStateFromRegistry()
{
    if (m_registered.replaceFoldersFromRegistry()) {
        m_order.startNewGeneration();
        m_order.forgetRootFolderDates();
    }
    m_registered.mirrorRegistryFlags();
    m_restoreProgress.seedRestoringStateIfNeeded();
    m_rows.rebuildFlatDisplayItems();
}

void Page2StateSync::runImmediateStateSync()
{
    const quint64 revision = m_services.registry.stateRevision();
    syncStateFromRegistry();
    m_rows.applyUsageState();
    m_rows.rebuildFlatDisplayItems();
    m_lastSyncedManagerStateRevision = revision;
}

void Page2StateSync::requestStateSync(bool immediate)
{
    if (immediate) {
        runImmediateStateSync();
        return;
    }
    m_hasPendingCoalescedStateSync = true;
    if (m_coalescedStateSyncTask)
        return;
    CancellationToken token;
    m_coalescedStateSyncTask = token;
    runCoalescedStateSync(token);
}

void Page2StateSync::requestUsageSync(bool immediate)
{
    if (immediate) {
        m_rows.applyUsageState();
        return;
    }
    m_hasPendingCoalescedUsageSync = true;
    if (m_coalescedUsageSyncTask)
        return;
    CancellationToken token;
    m_coalescedUsageSyncTask = token;
    runCoalescedUsageSync(token);
}

void Page2StateSync::requestLocalObjectWillChange()
{
    const bool analysing = m_selection.isAnalyzing() || m_selection.isAnalyzingFile() || isPage2PipelineActive();
    m_localObjectWillChange->setInterval(std::chrono::milliseconds(analysing ? 350 : 250));
    m_localObjectWillChange->trigger();
}

QCoro::Task<> Page2StateSync::runCoalescedStateSync(CancellationToken token)
{
    QPointer<Page2StateSync> self(this);
    Clock &clock = m_services.clock;
    for (bool first = true;; first = false) {
        if (!self)
            co_return;
        if ((!first && token.isCancelled()) || !m_hasPendingCoalescedStateSync) {
            if (m_coalescedStateSyncTask == token)
                m_coalescedStateSyncTask.reset();
            co_return;
        }
        m_hasPendingCoalescedStateSync = false;
        std::chrono::milliseconds pause(300);
        if (isPage2PipelineActive()) {
            m_registered.syncLightweightFolderStates();
            m_lastSyncedManagerStateRevision = m_services.registry.stateRevision();
            const qint64 total = m_services.registry.subfolderAnalysisSummary().totalCount;
            pause = std::chrono::milliseconds(total < 500 ? 350 : total < 2000 ? 500 : 700);
        } else {
            if (m_services.registry.stateRevision() != m_lastSyncedManagerStateRevision)
                runImmediateStateSync();
        }
        co_await clock.sleep(pause, token);
    }
}

QCoro::Task<> Page2StateSync::runCoalescedUsageSync(CancellationToken token)
{
    QPointer<Page2StateSync> self(this);
    Clock &clock = m_services.clock;
    for (bool first = true;; first = false) {
        if (!self)
            co_return;
        if ((!first && token.isCancelled()) || !m_hasPendingCoalescedUsageSync) {
            if (m_coalescedUsageSyncTask == token)
                m_coalescedUsageSyncTask.reset();
            co_return;
        }
        m_hasPendingCoalescedUsageSync = false;
        m_rows.applyUsageState();
        std::chrono::milliseconds pause(350);
        if (isPage2PipelineActive()) {
            const qint64 total = m_services.registry.subfolderAnalysisSummary().totalCount;
            pause = std::chrono::milliseconds(total < 500 ? 450 : total < 2000 ? 600 : 800);
        }
        co_await clock.sleep(pause, token);
    }
}

bool Page2StateSync::isPage2PipelineActive() const
{
    const std::optional<AnalysisTaskManager::OwnerState> state = m_services.tasks.ownerState(AnalysisOwner::page2);
    return state && state->isAnalyzing;
}

void Page2StateSync::cancelAll()
{
    for (std::optional<CancellationToken> *task :
         {&m_coalescedStateSyncTask, &m_coalescedUsageSyncTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    m_localObjectWillChange->cancel();
    m_hasPendingCoalescedStateSync = false;
    m_hasPendingCoalescedUsageSync = false;
}

} // namespace rc

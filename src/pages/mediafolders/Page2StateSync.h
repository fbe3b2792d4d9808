#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class MediaFoldersService;
class Page2FolderOrder;
class Page2RegisteredFolders;
class Page2RestoreProgress;
class Page2Rows;
class Page2Selection;
class Throttler;

// Page 2's copy of the registry and the usage state, kept current without
// blocking the interface. A request only raises a flag; one coalesced task
// per kind applies it, then pauses 300 to 800 ms as the analysis grows,
// and applies what was asked meanwhile once. While page 2's own pipeline
// runs only the folders' status fields are copied. The page's own change
// notice is paced the same way. A QObject of the GUI thread; its coroutines
// hold it through a QPointer.
class Page2StateSync : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        AnalysisTaskManager &tasks;
        Clock &clock;
    };

    Page2StateSync(Services services, Page2RegisteredFolders &registered, Page2FolderOrder &order,
                   Page2RestoreProgress &restoreProgress, Page2Rows &rows, Page2Selection &selection,
                   QObject *parent = nullptr);
    ~Page2StateSync() override;
    Q_DISABLE_COPY(Page2StateSync)

    // The registry's folders and flags, and the rows made from them.
    void syncStateFromRegistry();
    // The registry and the usage state at once, remembering the registry's
    // revision read first.
    void runImmediateStateSync();
    void requestStateSync(bool immediate = false);
    void requestUsageSync(bool immediate = false);
    // The page's change notice for changes no property carries: at once, or
    // once the last one is 250 ms old (350 ms while an analysis runs).
    void requestLocalObjectWillChange();
    // The page's teardown: the syncs and the notice waiting end, and what
    // was asked is dropped.
    void cancelAll();

    quint64 lastSyncedManagerStateRevision() const { return m_lastSyncedManagerStateRevision; }
    bool hasPendingCoalescedStateSync() const { return m_hasPendingCoalescedStateSync; }
    bool hasPendingCoalescedUsageSync() const { return m_hasPendingCoalescedUsageSync; }
    bool isCoalescedStateSyncRunning() const { return m_coalescedStateSyncTask.has_value(); }
    bool isCoalescedUsageSyncRunning() const { return m_coalescedUsageSyncTask.has_value(); }

signals:
    void objectWillChange();

private:
    bool isPage2PipelineActive() const;
    QCoro::Task<> runCoalescedStateSync(CancellationToken token);
    QCoro::Task<> runCoalescedUsageSync(CancellationToken token);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2FolderOrder &m_order;
    Page2RestoreProgress &m_restoreProgress;
    Page2Rows &m_rows;
    Page2Selection &m_selection;
    bool m_hasPendingCoalescedStateSync = false;
    bool m_hasPendingCoalescedUsageSync = false;
    quint64 m_lastSyncedManagerStateRevision = 0;
    std::optional<CancellationToken> m_coalescedStateSyncTask;
    std::optional<CancellationToken> m_coalescedUsageSyncTask;
    // The change notice: its trailing one comes a whole interval after the
    // request that had to wait.
    std::unique_ptr<Throttler> m_localObjectWillChange;
};

} // namespace rc

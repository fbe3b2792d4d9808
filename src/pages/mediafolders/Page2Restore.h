#pragma once

#include "core/CancellationToken.h"
#include "model/MediaFolder.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class FolderAnalysisStorageManager;
class MediaFoldersService;
class P2RestartProfiler;
class Page2Pipeline;
class Page2RegisteredFolders;
class Page2RestoreProgress;
class Page2StateSync;
class Page2UsagePreload;

// Page 2's appearance: the page is synced, the registry's full restore is
// finished and the usage data of all folders preloaded (once, while the
// page shows them restoring), and the pipelines of folders left in
// progress are reconnected. Each step is a span of the restart profile. A
// QObject of the GUI thread; its coroutines hold it through a QPointer.
class Page2Restore : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        P2RestartProfiler &profiler;
        FolderAnalysisStorageManager &analyses;
    };

    Page2Restore(Services services, Page2RegisteredFolders &registered, Page2RestoreProgress &restoreProgress,
                 Page2StateSync &stateSync, Page2UsagePreload &usagePreload, Page2Pipeline &pipeline,
                 QObject *parent = nullptr);
    ~Page2Restore() override;
    Q_DISABLE_COPY(Page2Restore)

    QCoro::Task<> page2OnAppear();
    // A folder whose scan finished but whose analysis did not, and that has
    // no stored analysis yet.
    bool isRunningFolder(const MediaFolder &folder);
    bool isRestoreOrPreloadRunning() const { return m_restoreOrPreloadTask.has_value(); }
    bool isReconnectingPipelines() const { return m_addFoldersPipelineTask.has_value(); }
    // The page's teardown: the reconnected pipelines are not waited for.
    void cancelPipelineReconnection();

signals:
    void restoreOrPreloadFinished();

private:
    QCoro::Task<> runRestoreOrPreload(bool needsStructureRestore);
    void finishRestoreOrPreload();
    QCoro::Task<> reconnectRunningPipelines(QList<MediaFolder> folders, CancellationToken token);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2RestoreProgress &m_restoreProgress;
    Page2StateSync &m_stateSync;
    Page2UsagePreload &m_usagePreload;
    Page2Pipeline &m_pipeline;
    bool m_isOnAppearRunning = false;
    // The appearance task.
    std::optional<CancellationToken> m_restoreOrPreloadTask;
    // The chain of pipelines the appearance reconnects.
    std::optional<CancellationToken> m_addFoldersPipelineTask;
};

} // namespace rc

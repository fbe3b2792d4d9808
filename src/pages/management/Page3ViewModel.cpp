#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "fileops/FileTransferService.h"

namespace rc {

Page3ViewModel::Page3ViewModel(Services services, QObject *parent)
    : QObject(parent),
      KeyboardSectionRelay(m_keyRoutes),
      m_services(std::move(services)),
      m_ownTransferService(m_services.transferService ? nullptr
                                                       : std::make_unique<FileTransferService>(
                                                             m_services.libraryStore, m_services.clock)),
      m_transferService(m_services.transferService ? *m_services.transferService : *m_ownTransferService),
      m_keyboard(m_services.clock),
      m_transferActivity({m_services.clock, m_services.isApplicationActive, m_services.postCompletionNotice}),
      m_displayList(m_library, m_keyboard),
      m_destinationFolders({m_services.clock, m_utilityPool, m_services.createDestinationBookmark}),
      m_destinationPolling({m_services.clock, m_utilityPool, m_services.locateDestinationFolder},
                           m_destinationFolders),
      m_relinkFollowUp({m_transferService, m_services.libraryStore, m_services.eventBus, m_services.page3Snapshots,
                        m_services.relinkSnapshots, m_services.crossAnalysis, m_services.syncAddedFiles,
                        m_services.areStoresRestored}),
      m_embedQueue({m_services.libraryStore, m_services.crossAnalysis, m_services.duplicates}, m_library, m_destinationFolders,
                   m_transferActivity),
      m_selection({m_services.openManageMedia}, m_library, m_linkStates, m_displayList, m_keyboard,
                  m_destinationFolders, m_embedQueue),
      m_assignment({m_services.preferences, m_utilityPool, m_services.logEvent},
                   {m_destinationFolders, m_destinationPolling, m_displayList, m_linkStates, m_embedQueue,
                    m_selection, m_keyboard, m_transferActivity}),
      m_linkHydration({m_utilityPool, m_services.libraryStore, m_services.eventBus}, m_library, m_linkStates,
                      m_selection),
      m_volumeReactions(m_services.volumeEvents,
                        {m_library, m_linkStates, m_selection, m_destinationFolders, m_destinationPolling}),
      m_loadPipeline({m_services.clock, m_services.eventBus, m_services.libraryStore, m_services.page3Snapshots,
                      m_services.sizeLoader, m_services.firstPaintGate},
                     {m_library, m_linkStates, m_displayList, m_selection, m_assignment, m_linkHydration,
                      m_embedQueue}),
      m_reanalysis({m_services.libraryStore, m_services.eventBus, m_services.page3Snapshots,
                    m_services.relinkSnapshots, m_services.analyzeLibrary},
                   m_library, m_loadPipeline),
      m_externalAssignment(m_library, m_destinationFolders, m_transferActivity, m_assignment),
      m_externalMoves({m_services.clock, m_services.libraryStore, m_services.syncMovedFiles,
                       m_services.pauseMetadataPreloads, m_services.resumeMetadataPreloads},
                      {m_library, m_destinationFolders, m_externalAssignment, m_assignment, m_conflictSheet,
                       m_transferActivity, m_relinkFollowUp}),
      m_transfer({m_transferService, m_services.libraryStore, m_services.syncAddedFiles,
                  m_services.pauseMetadataPreloads, m_services.resumeMetadataPreloads, m_services.logEvent},
                 {m_library, m_destinationFolders, m_destinationPolling, m_assignment, m_conflictSheet,
                  m_transferActivity, m_relinkFollowUp, m_reanalysis}),
      m_embedRun({m_services.clock, m_services.preferences, m_services.libraryStore, m_services.eventBus,
                  m_services.page3Snapshots, m_services.relinkSnapshots, m_services.pauseMetadataPreloads,
                  m_services.resumeMetadataPreloads},
                 {m_embedQueue, m_selection, m_destinationFolders, m_assignment, m_transferActivity, m_reanalysis,
                  m_relinkFollowUp}),
      m_keyRoutes(m_keyboard, m_selection, m_assignment)
{
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    connectParts();
}

Page3ViewModel::~Page3ViewModel()
{
    m_loadPipeline.cancelLoad();
    m_loadPipeline.cancelDeferredWork();
    m_destinationFolders.flushDestinationsSave();
    m_destinationPolling.stopDestinationMonitor();
    m_transfer.cancelTasks();
    // The pool's work reads the parts' copies and the path tracker: it ends
    // before the parts go.
    m_utilityPool.waitForDone();
}

void Page3ViewModel::connectParts()
{
    // Each connection stands where the part called up before: made first,
    // it runs before any view's slot on the same signal.
    connect(&m_destinationFolders, &Page3DestinationFolders::destinationsRead, this,
            [this] { m_assignment.rebuildAssignedIds(); });
    connect(&m_destinationFolders, &Page3DestinationFolders::destinationsLoaded, this,
            [this] { m_destinationPolling.startDestinationMonitor(); });
    connect(&m_conflictSheet, &Page3ConflictSheet::resolutionConfirmed, this,
            [this](const Page3PendingConflictTransfer &pending, const QHash<QUuid, ConflictResolution> &resolutions,
                   qint64 skipped) {
                if (pending.kind == Page3PendingConflictTransfer::Kind::externalToExternal)
                    m_externalMoves.resumeAfterConflicts(pending, resolutions, skipped);
                else
                    m_transfer.resumeAfterConflicts(pending, resolutions, skipped); // detached
            });
    connect(&m_embedQueue, &Page3EmbedQueue::queueMembershipChanged, this,
            [this] { m_assignment.rebuildAssignedIds(); });
    connect(&m_embedQueue, &Page3EmbedQueue::queueItemsRemoved, this, [this](const QSet<QUuid> &ids) {
        m_selection.setSelectedAssignedFiles(m_selection.selectedAssignedFiles() - ids);
    });
    connect(&m_embedQueue, &Page3EmbedQueue::runRequested, this,
            [this](const LibraryEmbedQueueState &state, const std::optional<EmbedDeletionWarning> &answered) {
                m_embedRun.startLibraryEmbedRun(state, answered);
            });
    connect(&m_displayList, &Page3DisplayList::rowsRebuilding, this, [this] { m_selection.clearFileSelection(); });
    connect(&m_services.preferences, &AppPreferences::page3DestinationModeChanged, this,
            [this](Page3DestinationMode mode) {
                m_displayList.handleDestinationModeChange(mode);
                m_assignment.rebuildAssignedIds(mode);
            });
    // The navigators are the keyboard's, which outlives every part.
    m_keyboard.libraryNavigator().onImmediateSelect = [this](const QString &) {
        m_keyboard.setActiveKeyboardSection(Page3FocusSection::library);
    };
    m_keyboard.libraryNavigator().onSettled = [this](const QString &url) {
        m_loadPipeline.setSelectedLibraryURL(url);
    };
}

void Page3ViewModel::cancelBackgroundTasks()
{
    m_loadPipeline.cancelLoad();
    m_transfer.cancelConflictScan();
    // A waiting save is written now rather than dropped: the folder added
    // just before leaving the page would otherwise be lost at the next start.
    m_destinationFolders.flushDestinationsSave();
}

} // namespace rc

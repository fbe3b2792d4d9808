#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "fileops/FileTransferService.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3KeyRoutes.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3VolumeReactions.h"

namespace rc {

// The parts hold references to each other, so they stay where they were
// built: in this one block, in their order.
struct Page3ViewModel::Parts {
    Services &m_services;
    QThreadPool &m_utilityPool;
    FileTransferService &m_transferService;
    Page3Keyboard m_keyboard;
    Page3TransferActivity m_transferActivity;
    Page3Library m_library;
    Page3LinkStates m_linkStates;
    Page3DisplayList m_displayList;
    Page3DestinationFolders m_destinationFolders;
    Page3DestinationPolling m_destinationPolling;
    Page3ConflictSheet m_conflictSheet;
    Page3RelinkFollowUp m_relinkFollowUp;
    Page3EmbedQueue m_embedQueue;
    Page3Selection m_selection;
    Page3Assignment m_assignment;
    Page3LinkHydration m_linkHydration;
    Page3VolumeReactions m_volumeReactions;
    Page3LoadPipeline m_loadPipeline;
    Page3Reanalysis m_reanalysis;
    Page3ExternalAssignment m_externalAssignment;
    Page3ExternalMoves m_externalMoves;
    Page3Transfer m_transfer;
    Page3EmbedRun m_embedRun;
    Page3KeyRoutes m_keyRoutes;

    explicit Parts(Page3ViewModel &model)
        : m_services(model.m_services)
        , m_utilityPool(model.m_utilityPool)
        , m_transferService(model.m_transferService)
        , m_keyboard(m_services.clock)
        , m_transferActivity({m_services.clock, m_services.isApplicationActive, m_services.postCompletionNotice})
        , m_displayList(m_library, m_keyboard)
        , m_destinationFolders({m_services.clock, m_utilityPool, m_services.createDestinationBookmark})
        , m_destinationPolling({m_services.clock, m_utilityPool, m_services.locateDestinationFolder},
                               m_destinationFolders)
        , m_relinkFollowUp({m_transferService, m_services.libraryStore, m_services.eventBus, m_services.page3Snapshots,
                            m_services.relinkSnapshots, m_services.crossAnalysis, m_services.syncAddedFiles,
                            m_services.areStoresRestored})
        , m_embedQueue({m_services.libraryStore, m_services.crossAnalysis, m_services.duplicates}, m_library, m_destinationFolders,
                       m_transferActivity)
        , m_selection({m_services.openManageMedia}, m_library, m_linkStates, m_displayList, m_keyboard,
                      m_destinationFolders, m_embedQueue)
        , m_assignment({m_services.preferences, m_utilityPool, m_services.logEvent},
                       {m_destinationFolders, m_destinationPolling, m_displayList, m_linkStates, m_embedQueue,
                        m_selection, m_keyboard, m_transferActivity})
        , m_linkHydration({m_utilityPool, m_services.libraryStore, m_services.eventBus}, m_library, m_linkStates,
                          m_selection)
        , m_volumeReactions(m_services.volumeEvents,
                            {m_library, m_linkStates, m_selection, m_destinationFolders, m_destinationPolling})
        , m_loadPipeline(
              {m_services.clock, m_services.eventBus, m_services.libraryStore, m_services.page3Snapshots,
               m_services.sizeLoader, m_services.firstPaintGate},
              {m_library, m_linkStates, m_displayList, m_selection, m_assignment, m_linkHydration, m_embedQueue})
        , m_reanalysis({m_services.libraryStore, m_services.eventBus, m_services.page3Snapshots,
                        m_services.relinkSnapshots, m_services.analyzeLibrary},
                       m_library, m_loadPipeline)
        , m_externalAssignment(m_library, m_destinationFolders, m_transferActivity, m_assignment)
        , m_externalMoves({m_services.clock, m_services.libraryStore, m_services.syncMovedFiles,
                           m_services.pauseMetadataPreloads, m_services.resumeMetadataPreloads},
                          {m_library, m_destinationFolders, m_externalAssignment, m_assignment, m_conflictSheet,
                           m_transferActivity, m_relinkFollowUp})
        , m_transfer({m_transferService, m_services.libraryStore, m_services.syncAddedFiles,
                      m_services.pauseMetadataPreloads, m_services.resumeMetadataPreloads, m_services.logEvent},
                     {m_library, m_destinationFolders, m_destinationPolling, m_assignment, m_conflictSheet,
                      m_transferActivity, m_relinkFollowUp, m_reanalysis})
        , m_embedRun({m_services.clock, m_services.preferences, m_services.libraryStore, m_services.eventBus,
                      m_services.page3Snapshots, m_services.relinkSnapshots, m_services.pauseMetadataPreloads,
                      m_services.resumeMetadataPreloads},
                     {m_embedQueue, m_selection, m_destinationFolders, m_assignment, m_transferActivity, m_reanalysis,
                      m_relinkFollowUp})
        , m_keyRoutes(m_keyboard, m_selection, m_assignment)
    {
    }
};

Page3ViewModel::Page3ViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_ownTransferService(m_services.transferService ? nullptr
                                                       : std::make_unique<FileTransferService>(
                                                             m_services.libraryStore, m_services.clock)),
      m_transferService(m_services.transferService ? *m_services.transferService : *m_ownTransferService),
      m_parts(std::make_unique<Parts>(*this))
{
    relayTo(m_parts->m_keyRoutes);
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    connectParts();
}

Page3ViewModel::~Page3ViewModel()
{
    m_parts->m_loadPipeline.cancelLoad();
    m_parts->m_loadPipeline.cancelDeferredWork();
    m_parts->m_destinationFolders.flushDestinationsSave();
    m_parts->m_destinationPolling.stopDestinationMonitor();
    m_parts->m_transfer.cancelTasks();
    // The pool's work reads the parts' copies and the path tracker: it ends
    // before the parts go.
    m_utilityPool.waitForDone();
}

void Page3ViewModel::connectParts()
{
    // Each connection stands where the part called up before: made first,
    // it runs before any view's slot on the same signal.
    connect(&m_parts->m_destinationFolders, &Page3DestinationFolders::destinationsRead, this,
            [this] { m_parts->m_assignment.rebuildAssignedIds(); });
    connect(&m_parts->m_destinationFolders, &Page3DestinationFolders::destinationsLoaded, this,
            [this] { m_parts->m_destinationPolling.startDestinationMonitor(); });
    connect(&m_parts->m_conflictSheet, &Page3ConflictSheet::resolutionConfirmed, this,
            [this](const Page3PendingConflictTransfer &pending, const QHash<QUuid, ConflictResolution> &resolutions,
                   qint64 skipped) {
                if (pending.kind == Page3PendingConflictTransfer::Kind::externalToExternal)
                    m_parts->m_externalMoves.resumeAfterConflicts(pending, resolutions, skipped);
                else
                    m_parts->m_transfer.resumeAfterConflicts(pending, resolutions, skipped); // detached
            });
    connect(&m_parts->m_embedQueue, &Page3EmbedQueue::queueMembershipChanged, this,
            [this] { m_parts->m_assignment.rebuildAssignedIds(); });
    connect(&m_parts->m_embedQueue, &Page3EmbedQueue::queueItemsRemoved, this, [this](const QSet<QUuid> &ids) {
        m_parts->m_selection.setSelectedAssignedFiles(m_parts->m_selection.selectedAssignedFiles() - ids);
    });
    connect(&m_parts->m_embedQueue, &Page3EmbedQueue::runRequested, this,
            [this](const LibraryEmbedQueueState &state, const std::optional<EmbedDeletionWarning> &answered) {
                m_parts->m_embedRun.startLibraryEmbedRun(state, answered);
            });
    connect(&m_parts->m_displayList, &Page3DisplayList::rowsRebuilding, this,
            [this] { m_parts->m_selection.clearFileSelection(); });
    connect(&m_services.preferences, &AppPreferences::page3DestinationModeChanged, this,
            [this](DestinationPanelMode mode) {
                m_parts->m_displayList.handleDestinationModeChange(mode);
                m_parts->m_assignment.rebuildAssignedIds(mode);
            });
    // The navigators are the keyboard's, which outlives every part.
    m_parts->m_keyboard.libraryNavigator().onImmediateSelect = [this](const QString &) {
        m_parts->m_keyboard.setActiveKeyboardSection(Page3FocusSection::library);
    };
    m_parts->m_keyboard.libraryNavigator().onSettled = [this](const QString &url) {
        m_parts->m_loadPipeline.setSelectedLibraryURL(url);
    };
}

void Page3ViewModel::cancelBackgroundTasks()
{
    m_parts->m_loadPipeline.cancelLoad();
    m_parts->m_transfer.cancelConflictScan();
    // A waiting save is written now rather than dropped: the folder added
    // just before leaving the page would otherwise be lost at the next start.
    m_parts->m_destinationFolders.flushDestinationsSave();
}

Page3Keyboard &Page3ViewModel::keyboard()
{
    return m_parts->m_keyboard;
}

const Page3Keyboard &Page3ViewModel::keyboard() const
{
    return m_parts->m_keyboard;
}

Page3TransferActivity &Page3ViewModel::transferActivity()
{
    return m_parts->m_transferActivity;
}

const Page3TransferActivity &Page3ViewModel::transferActivity() const
{
    return m_parts->m_transferActivity;
}

Page3Library &Page3ViewModel::library()
{
    return m_parts->m_library;
}

const Page3Library &Page3ViewModel::library() const
{
    return m_parts->m_library;
}

Page3LinkStates &Page3ViewModel::linkStates()
{
    return m_parts->m_linkStates;
}

const Page3LinkStates &Page3ViewModel::linkStates() const
{
    return m_parts->m_linkStates;
}

Page3DisplayList &Page3ViewModel::displayList()
{
    return m_parts->m_displayList;
}

const Page3DisplayList &Page3ViewModel::displayList() const
{
    return m_parts->m_displayList;
}

Page3DestinationFolders &Page3ViewModel::destinationFolders()
{
    return m_parts->m_destinationFolders;
}

const Page3DestinationFolders &Page3ViewModel::destinationFolders() const
{
    return m_parts->m_destinationFolders;
}

Page3DestinationPolling &Page3ViewModel::destinationPolling()
{
    return m_parts->m_destinationPolling;
}

const Page3DestinationPolling &Page3ViewModel::destinationPolling() const
{
    return m_parts->m_destinationPolling;
}

Page3ConflictSheet &Page3ViewModel::conflictSheet()
{
    return m_parts->m_conflictSheet;
}

const Page3ConflictSheet &Page3ViewModel::conflictSheet() const
{
    return m_parts->m_conflictSheet;
}

Page3RelinkFollowUp &Page3ViewModel::relinkFollowUp()
{
    return m_parts->m_relinkFollowUp;
}

const Page3RelinkFollowUp &Page3ViewModel::relinkFollowUp() const
{
    return m_parts->m_relinkFollowUp;
}

Page3EmbedQueue &Page3ViewModel::embedQueue()
{
    return m_parts->m_embedQueue;
}

const Page3EmbedQueue &Page3ViewModel::embedQueue() const
{
    return m_parts->m_embedQueue;
}

Page3Selection &Page3ViewModel::selection()
{
    return m_parts->m_selection;
}

const Page3Selection &Page3ViewModel::selection() const
{
    return m_parts->m_selection;
}

Page3Assignment &Page3ViewModel::assignment()
{
    return m_parts->m_assignment;
}

const Page3Assignment &Page3ViewModel::assignment() const
{
    return m_parts->m_assignment;
}

Page3LinkHydration &Page3ViewModel::linkHydration()
{
    return m_parts->m_linkHydration;
}

const Page3LinkHydration &Page3ViewModel::linkHydration() const
{
    return m_parts->m_linkHydration;
}

Page3VolumeReactions &Page3ViewModel::volumeReactions()
{
    return m_parts->m_volumeReactions;
}

const Page3VolumeReactions &Page3ViewModel::volumeReactions() const
{
    return m_parts->m_volumeReactions;
}

Page3LoadPipeline &Page3ViewModel::loadPipeline()
{
    return m_parts->m_loadPipeline;
}

const Page3LoadPipeline &Page3ViewModel::loadPipeline() const
{
    return m_parts->m_loadPipeline;
}

Page3Reanalysis &Page3ViewModel::reanalysis()
{
    return m_parts->m_reanalysis;
}

const Page3Reanalysis &Page3ViewModel::reanalysis() const
{
    return m_parts->m_reanalysis;
}

Page3ExternalAssignment &Page3ViewModel::externalAssignment()
{
    return m_parts->m_externalAssignment;
}

const Page3ExternalAssignment &Page3ViewModel::externalAssignment() const
{
    return m_parts->m_externalAssignment;
}

Page3ExternalMoves &Page3ViewModel::externalMoves()
{
    return m_parts->m_externalMoves;
}

const Page3ExternalMoves &Page3ViewModel::externalMoves() const
{
    return m_parts->m_externalMoves;
}

Page3Transfer &Page3ViewModel::transfer()
{
    return m_parts->m_transfer;
}

const Page3Transfer &Page3ViewModel::transfer() const
{
    return m_parts->m_transfer;
}

Page3EmbedRun &Page3ViewModel::embedRun()
{
    return m_parts->m_embedRun;
}

const Page3EmbedRun &Page3ViewModel::embedRun() const
{
    return m_parts->m_embedRun;
}

} // namespace rc

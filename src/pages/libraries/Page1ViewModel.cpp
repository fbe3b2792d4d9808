#include "pages/libraries/Page1ViewModel.h"

#include "core/TaskSlot.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1AnalysisRuns.h"
#include "pages/libraries/Page1AutoLoad.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1RenderCache.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1StorageUpdates.h"
#include "pages/libraries/Page1VolumeEvents.h"

namespace rc {

// The parts hold references to each other, so they stay where they were
// built: in this one block, in their order.
struct Page1ViewModel::Parts {
    Services &m_services;
    QThreadPool &m_utilityPool;
    Page1ShownLibrary m_shownLibrary;
    Page1LinkMarks m_linkMarks;
    Page1FileSelection m_fileSelection;
    Page1ManageMedia m_manageMedia;
    Page1Enrichment m_enrichment;
    Page1LibraryCaches m_libraryCaches;
    Page1FolderStates m_folderStates;
    Page1StorageUpdates m_storageUpdates;
    Page1Keyboard m_keyboard;
    Page1LinkChecks m_linkChecks;
    Page1VolumeEvents m_volumeEvents;
    Page1Relinks m_relinks;
    Page1AnalysisRuns m_analysisRuns;
    Page1AddFolders m_addFolders;
    Page1QuickScan m_quickScan;
    Page1LibrarySelection m_librarySelection;
    Page1AutoLoad m_autoLoad;
    Page1RenderCache m_renderCache;

    explicit Parts(Page1ViewModel &model)
        : m_services(model.m_services)
        , m_utilityPool(model.m_utilityPool)
        , m_shownLibrary(m_services.preferences)
        , m_linkMarks(m_shownLibrary)
        , m_fileSelection(m_shownLibrary, m_services.libraryStore)
        , m_manageMedia({m_services.clock, m_services.page2Events, m_services.libraryStore, m_services.relinkSnapshots,
                         m_services.makeManageMediaModels},
                        m_shownLibrary)
        , m_enrichment({m_services.libraryStore, m_services.dirtyQueue, m_services.duplicates,
                        m_services.page3Snapshots, m_services.relinkSnapshots, m_services.sizeLoader,
                        m_services.mediaFolders, m_services.pipeline},
                       m_utilityPool)
        , m_libraryCaches({m_services.libraryStore, m_services.duplicates, m_services.metadataCache,
                           m_services.crossAnalysis, m_services.dirtyQueue, m_services.page3Snapshots,
                           m_services.relinkSnapshots},
                          m_manageMedia)
        , m_folderStates(
              {m_services.libraryStore, m_services.monitoredFolders, m_services.crossAnalysis, m_services.pipeline},
              m_shownLibrary, m_enrichment)
        , m_storageUpdates(m_services.eventBus, m_services.clock,
                           {m_shownLibrary, m_linkMarks, m_fileSelection, m_folderStates, m_manageMedia})
        , m_keyboard(m_services.clock, {m_shownLibrary, m_fileSelection, m_folderStates})
        , m_linkChecks({m_services.clock, m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus,
                        m_services.sizeLoader, m_utilityPool},
                       m_shownLibrary, m_linkMarks)
        , m_volumeEvents(
              {m_services.clock, m_services.monitoredFolders, m_services.sizeLoader, m_services.libraryWatcher},
              m_linkChecks, m_linkMarks)
        , m_relinks({m_services.clock, m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus,
                     m_services.duplicates, m_services.page3Snapshots, m_services.relinkSnapshots,
                     m_services.recordFollowUp, m_utilityPool},
                    m_shownLibrary, m_linkMarks)
        , m_analysisRuns({m_services.clock, m_services.libraryStore, m_services.crossAnalysis, m_services.page2Events,
                          m_services.tasks, m_services.pipeline, m_services.logEvent, m_services.refreshUsageFromIndex,
                          m_utilityPool},
                         {m_shownLibrary, m_folderStates, m_keyboard})
        , m_addFolders({m_services.monitoredFolders, m_services.libraryStore, m_services.crossAnalysis,
                        m_services.dirtyQueue, m_services.eventBus, m_services.duplicates, m_services.metadataCache,
                        m_services.page3Snapshots, m_services.relinkSnapshots, m_services.tasks, m_services.logEvent},
                       {m_shownLibrary, m_folderStates, m_manageMedia, m_enrichment, m_analysisRuns})
        , m_quickScan({m_services.monitoredFolders, m_services.quickScan, m_services.logEvent}, m_addFolders,
                      m_folderStates)
        , m_librarySelection({m_services.preferences, m_services.libraryStore, m_services.crossAnalysis,
                              m_services.mediaFolders, m_services.storedFolderAnalysis, m_services.updateUsedPaths,
                              m_services.pipeline, m_services.tasks, m_services.firstPaintGate,
                              m_services.cancelMetadataPreloads, m_services.logEvent},
                             {m_shownLibrary, m_linkMarks, m_fileSelection, m_manageMedia, m_libraryCaches,
                              m_enrichment, m_linkChecks, m_addFolders})
        , m_autoLoad({m_services.preferences, m_services.monitoredFolders, m_services.libraryStore},
                     {m_shownLibrary, m_linkMarks, m_folderStates, m_keyboard, m_linkChecks, m_librarySelection})
        , m_renderCache({m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, m_services.logEvent},
                        {m_shownLibrary, m_folderStates, m_librarySelection})
    {
    }
};

Page1ViewModel::Page1ViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_parts(std::make_unique<Parts>(*this))
{
    relayTo(m_parts->m_keyboard);
    m_utilityPool.setMaxThreadCount(2);
    m_utilityPool.setThreadPriority(QThread::LowPriority);
}

Page1ViewModel::~Page1ViewModel()
{
    cancelAllTasks();
    m_utilityPool.waitForDone();
}

void Page1ViewModel::cancelAllTasks()
{
    m_parts->m_librarySelection.cancelPipeline();
    m_parts->m_linkChecks.cancelTasks();
    m_parts->m_relinks.cancelTasks();
    m_parts->m_volumeEvents.stopObserving();
}

Page1ShownLibrary &Page1ViewModel::shownLibrary()
{
    return m_parts->m_shownLibrary;
}

const Page1ShownLibrary &Page1ViewModel::shownLibrary() const
{
    return m_parts->m_shownLibrary;
}

Page1LinkMarks &Page1ViewModel::linkMarks()
{
    return m_parts->m_linkMarks;
}

const Page1LinkMarks &Page1ViewModel::linkMarks() const
{
    return m_parts->m_linkMarks;
}

Page1FileSelection &Page1ViewModel::fileSelection()
{
    return m_parts->m_fileSelection;
}

const Page1FileSelection &Page1ViewModel::fileSelection() const
{
    return m_parts->m_fileSelection;
}

Page1ManageMedia &Page1ViewModel::manageMedia()
{
    return m_parts->m_manageMedia;
}

const Page1ManageMedia &Page1ViewModel::manageMedia() const
{
    return m_parts->m_manageMedia;
}

Page1Enrichment &Page1ViewModel::enrichment()
{
    return m_parts->m_enrichment;
}

Page1LibraryCaches &Page1ViewModel::libraryCaches()
{
    return m_parts->m_libraryCaches;
}

Page1FolderStates &Page1ViewModel::folderStates()
{
    return m_parts->m_folderStates;
}

const Page1FolderStates &Page1ViewModel::folderStates() const
{
    return m_parts->m_folderStates;
}

Page1StorageUpdates &Page1ViewModel::storageUpdates()
{
    return m_parts->m_storageUpdates;
}

Page1Keyboard &Page1ViewModel::keyboard()
{
    return m_parts->m_keyboard;
}

const Page1Keyboard &Page1ViewModel::keyboard() const
{
    return m_parts->m_keyboard;
}

Page1LinkChecks &Page1ViewModel::linkChecks()
{
    return m_parts->m_linkChecks;
}

Page1VolumeEvents &Page1ViewModel::volumeEvents()
{
    return m_parts->m_volumeEvents;
}

Page1Relinks &Page1ViewModel::relinks()
{
    return m_parts->m_relinks;
}

Page1AnalysisRuns &Page1ViewModel::analysisRuns()
{
    return m_parts->m_analysisRuns;
}

Page1AddFolders &Page1ViewModel::addFolders()
{
    return m_parts->m_addFolders;
}

Page1QuickScan &Page1ViewModel::quickScan()
{
    return m_parts->m_quickScan;
}

Page1LibrarySelection &Page1ViewModel::librarySelection()
{
    return m_parts->m_librarySelection;
}

Page1AutoLoad &Page1ViewModel::autoLoad()
{
    return m_parts->m_autoLoad;
}

Page1RenderCache &Page1ViewModel::renderCache()
{
    return m_parts->m_renderCache;
}

} // namespace rc

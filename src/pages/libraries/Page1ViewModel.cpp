#include "pages/libraries/Page1ViewModel.h"

#include "core/TaskSlot.h"

namespace rc {

Page1ViewModel::Page1ViewModel(Services services, QObject *parent)
    : QObject(parent),
      KeyboardSectionRelay(m_keyboard),
      m_services(std::move(services)),
      m_shownLibrary(m_services.preferences),
      m_linkMarks(m_shownLibrary),
      m_fileSelection(m_shownLibrary, m_services.libraryStore),
      m_manageMedia({m_services.clock, m_services.page2Events, m_services.libraryStore, m_services.relinkSnapshots,
                     m_services.makeManageMediaModels},
                    m_shownLibrary),
      m_enrichment({m_services.libraryStore, m_services.dirtyQueue, m_services.duplicates, m_services.page3Snapshots,
                    m_services.relinkSnapshots, m_services.sizeLoader, m_services.mediaFolders, m_services.pipeline},
                   m_utilityPool),
      m_libraryCaches({m_services.libraryStore, m_services.duplicates, m_services.metadataCache,
                       m_services.crossAnalysis, m_services.dirtyQueue, m_services.page3Snapshots,
                       m_services.relinkSnapshots},
                      m_manageMedia),
      m_folderStates({m_services.libraryStore, m_services.monitoredFolders, m_services.crossAnalysis,
                      m_services.pipeline},
                     m_shownLibrary, m_enrichment),
      m_storageUpdates(m_services.eventBus, m_services.clock,
                       {m_shownLibrary, m_linkMarks, m_fileSelection, m_folderStates, m_manageMedia}),
      m_keyboard(m_services.clock, {m_shownLibrary, m_fileSelection, m_folderStates}),
      m_linkChecks({m_services.clock, m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus,
                    m_services.sizeLoader, m_utilityPool},
                   m_shownLibrary, m_linkMarks),
      m_volumeEvents({m_services.clock, m_services.monitoredFolders, m_services.sizeLoader, m_services.libraryWatcher},
                     m_linkChecks, m_linkMarks),
      m_relinks({m_services.clock, m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus,
                 m_services.duplicates, m_services.page3Snapshots,
                 m_services.relinkSnapshots, m_services.recordFollowUp, m_utilityPool},
                m_shownLibrary, m_linkMarks),
      m_analysisRuns({m_services.clock, m_services.libraryStore, m_services.crossAnalysis, m_services.page2Events,
                      m_services.tasks, m_services.pipeline, m_services.logEvent, m_services.refreshUsageFromIndex,
                      m_utilityPool},
                     {m_shownLibrary, m_folderStates, m_keyboard}),
      m_addFolders({m_services.monitoredFolders, m_services.libraryStore, m_services.crossAnalysis,
                    m_services.dirtyQueue, m_services.eventBus, m_services.duplicates, m_services.metadataCache,
                    m_services.page3Snapshots, m_services.relinkSnapshots, m_services.tasks, m_services.logEvent},
                   {m_shownLibrary, m_folderStates, m_manageMedia, m_enrichment, m_analysisRuns}),
      m_quickScan({m_services.monitoredFolders, m_services.quickScan, m_services.logEvent}, m_addFolders,
                  m_folderStates),
      m_librarySelection({m_services.preferences, m_services.libraryStore, m_services.crossAnalysis,
                          m_services.mediaFolders, m_services.storedFolderAnalysis, m_services.updateUsedPaths,
                          m_services.pipeline, m_services.tasks, m_services.firstPaintGate,
                          m_services.cancelMetadataPreloads, m_services.logEvent},
                         {m_shownLibrary, m_linkMarks, m_fileSelection, m_manageMedia, m_libraryCaches, m_enrichment,
                          m_linkChecks, m_addFolders}),
      m_autoLoad({m_services.preferences, m_services.monitoredFolders, m_services.libraryStore},
                 {m_shownLibrary, m_linkMarks, m_folderStates, m_keyboard, m_linkChecks, m_librarySelection}),
      m_renderCache({m_services.libraryStore, m_services.dirtyQueue, m_services.eventBus, m_services.logEvent},
                    {m_shownLibrary, m_folderStates, m_librarySelection})
{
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
    m_librarySelection.cancelPipeline();
    m_linkChecks.cancelTasks();
    m_relinks.cancelTasks();
    m_volumeEvents.stopObserving();
}

} // namespace rc

#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "model/MediaFolderEventBus.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2Keyboard.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "pages/mediafolders/Page2UsagePreload.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"

namespace rc {

// The parts hold references to each other, so they stay where they were
// built: in this one block, in their order.
struct Page2ViewModel::Parts {
    Services &m_services;
    Page2RegisteredFolders m_registered;
    Page2FolderOrder m_order;
    Page2UsageMarks m_usageMarks;
    Page2Rows m_rows;
    Page2LibraryMatches m_matches;
    Page2Selection m_selection;
    Page2ExistenceChecks m_existence;
    Page2Duplicates m_duplicates;
    Page2SelectionAnalysis m_analysis;
    Page2Files m_files;
    Page2RestoreProgress m_restoreProgress;
    Page2UsagePreload m_usagePreload;
    Page2StateSync m_stateSync;
    Page2InteractionGate m_gate;
    Page2Invalidation m_invalidation;
    Page2Pipeline m_pipeline;
    Page2Refresh m_refresh;
    Page2Restore m_restore;
    Page2Deletion m_deletion;
    Page2TreeExpansion m_expansion;
    Page2FolderRemoval m_removal;
    Page2Keyboard m_keyboard;

    explicit Parts(Page2ViewModel &model)
        : m_services(model.m_services)
        , m_registered({m_services.folderRepository.manager(), m_services.clock})
        , m_order(m_services.preferences)
        , m_usageMarks(m_services.usageRepository.manager())
        , m_rows({m_services.folderRepository.manager(), m_services.preferences, m_services.clock,
                  m_services.mountedVolumes},
                 m_registered, m_order, m_usageMarks)
        , m_matches(m_services.clock)
        , m_selection({m_services.usageRepository.manager(), m_services.libraryUsages}, m_registered, m_rows, m_matches)
        , m_existence(m_selection, m_registered)
        , m_duplicates(m_services.duplicateLocations, m_selection, m_registered)
        , m_analysis({m_services.analyses, m_services.profiler, m_services.folderRepository.manager(),
                      m_services.usageRepository.manager(), m_services.clock, m_services.analyzeFileUsage,
                       m_services.isVolumeKeyCached},
                     m_registered, m_selection, m_matches, m_existence, m_duplicates)
        , m_files(m_services.prioritizeFolder, m_registered, m_rows, m_matches, m_selection, m_existence, m_analysis)
        , m_restoreProgress(m_services.clock, m_registered)
        , m_usagePreload({m_services.folderRepository.manager(), m_services.usageRepository.manager(),
                          m_services.analyses, m_services.clock},
                         m_registered, m_restoreProgress)
        , m_stateSync({m_services.folderRepository.manager(), m_services.tasks, m_services.clock}, m_registered,
                      m_order, m_restoreProgress, m_rows, m_selection)
        , m_gate(m_services.folderRepository.manager(), m_services.clock, m_stateSync, m_rows)
        , m_invalidation(m_services.analyses, m_services.clock, m_selection, m_analysis)
        , m_pipeline({m_services.folderRepository.manager(), m_services.usageRepository.manager(), m_services.tasks,
                      m_services.clock, m_services.eventBus, m_services.logEvent},
                     m_stateSync)
        , m_refresh(
              {m_services.folderRepository.manager(), m_services.folderRepository.eventBus(), m_services.logEvent},
              m_registered, m_selection, m_rows, m_stateSync, m_pipeline)
        , m_restore({m_services.folderRepository.manager(), m_services.profiler, m_services.analyses}, m_registered,
                    m_restoreProgress, m_stateSync, m_usagePreload, m_pipeline)
        , m_deletion({m_services.folderRepository.manager(), m_services.preferences, m_services.deletion,
                      m_services.isPathOnLocalVolume},
                     m_registered, m_rows, m_selection)
        , m_expansion(m_services.folderRepository.manager(), m_registered, m_rows, m_selection, m_stateSync)
        , m_removal({m_services.folderRepository, m_services.logEvent}, m_registered, m_selection, m_existence,
                    m_stateSync)
        , m_keyboard(m_registered, m_rows, m_matches, m_selection, m_files, m_analysis, m_expansion)
    {
    }
};

Page2ViewModel::Page2ViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_parts(std::make_unique<Parts>(*this))
{
    relayTo(m_parts->m_keyboard);
    connectParts();
    m_parts->m_stateSync.runImmediateStateSync();
    subscribePage2Events();
    observeRegistryAndUsage();
    m_parts->m_keyboard.configureNavigators();
    m_parts->m_rows.rebuildFlatDisplayItems();
}

// What a part tells the parts built after it.
void Page2ViewModel::connectParts()
{
    connect(&m_parts->m_order, &Page2FolderOrder::rootFolderDatesRead, &m_parts->m_rows,
            &Page2Rows::rebuildFlatDisplayItems);
    connect(&m_parts->m_rows, &Page2Rows::rowsRebuilt, &m_parts->m_selection, &Page2Selection::followRows);
    connect(&m_parts->m_selection, &Page2Selection::selectionHiding, &m_parts->m_analysis,
            &Page2SelectionAnalysis::dropRunningAnalyses);
    connect(&m_parts->m_selection, &Page2Selection::analyzingEnded, &m_parts->m_invalidation,
            &Page2Invalidation::flushPendingInvalidations);
}

void Page2ViewModel::subscribePage2Events()
{
    MediaFolderEventBus &bus = m_services.eventBus;
    constexpr auto queued = Qt::QueuedConnection;
    connect(
        &bus, &MediaFolderEventBus::folderAdded, this,
        [this](const MediaFolder &) { m_parts->m_stateSync.syncStateFromRegistry(); }, queued);
    connect(
        &bus, &MediaFolderEventBus::folderRemoved, this,
        [this](const QUuid &id) {
            if (!m_parts->m_removal.takeLocallyHandledRemoval(id))
                m_parts->m_stateSync.syncStateFromRegistry();
        },
        queued);
    connect(&bus, &MediaFolderEventBus::folderNeedsRefresh, &m_parts->m_refresh, &Page2Refresh::requestRefresh, queued);
    connect(&bus, &MediaFolderEventBus::analysisCompleted, &m_parts->m_analysis,
            &Page2SelectionAnalysis::applyCompletedAnalysis, queued);
    connect(
        &bus, &MediaFolderEventBus::fileAnalysisCompleted, this,
        [this](const QString &url, const FolderAnalysisResult &result) {
            if (m_parts->m_selection.selectedFileURL() == url)
                m_parts->m_selection.applyFileAnalysis(result, url, url);
        },
        queued);
    connect(&bus, &MediaFolderEventBus::cacheVersionChanged, &m_parts->m_usageMarks, &Page2UsageMarks::setCacheVersion,
            queued);
    connect(
        &bus, &MediaFolderEventBus::folderColorsUpdated, this,
        [this](const QHash<QString, bool> &colors) {
            m_parts->m_usageMarks.setFolderColors(colors);
            m_parts->m_gate.noteUsageChange();
        },
        queued);
    connect(&bus, &MediaFolderEventBus::foldersInvalidated, &m_parts->m_invalidation, &Page2Invalidation::collect,
            queued);
    // The preferences announce changes only, never the value they hold.
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortFieldChanged, &m_parts->m_rows,
            &Page2Rows::applySortPreference, queued);
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortDirectionChanged, &m_parts->m_rows,
            &Page2Rows::applySortPreference, queued);
}

void Page2ViewModel::observeRegistryAndUsage()
{
    MediaFoldersService &manager = m_services.folderRepository.manager();
    auto registryChanged = [this] { m_parts->m_gate.noteRegistryChange(); };
    connect(&manager, &MediaFoldersService::foldersChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::stateRevisionChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::expandedFolderIDsChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::expandedSubfolderPathsChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::subfolderAnalysisSummaryChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::subfolderAnalysisStateChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::pausedTasksChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::isScanCompleteChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::isFolderStructureRestoredChanged, this, registryChanged);
    connect(&manager, &MediaFoldersService::backgroundAnalysisFolderIdsChanged, this, registryChanged);

    FileUsageService &usageService = m_services.usageRepository.manager();
    auto usageChanged = [this] { m_parts->m_gate.noteUsageChange(); };
    connect(&usageService, &FileUsageService::willChange, this, usageChanged);
    // The colours may be published under the cache version the rows were
    // built with (the folder query answers before they are computed): the
    // rows' cached folder answers are then stale all the same.
    connect(&usageService, &FileUsageService::folderColorsChanged, this, [this] {
        m_parts->m_usageMarks.markColoursStale();
        m_parts->m_gate.noteUsageChange();
    });
    connect(&usageService, &FileUsageService::fileColorsChanged, this, usageChanged);
    connect(&usageService, &FileUsageService::cacheVersionChanged, this, usageChanged);
}

void Page2ViewModel::cancelAllTasks()
{
    m_parts->m_analysis.cancelAll();
    m_parts->m_refresh.cancelAll();
    m_parts->m_restore.cancelPipelineReconnection();
    m_parts->m_invalidation.cancelThrottle();
    m_parts->m_stateSync.cancelAll();
    m_parts->m_restoreProgress.cancelPending();
    if (m_services.cancelMetadataPreloads)
        m_services.cancelMetadataPreloads();
    m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
}

Page2ViewModel::~Page2ViewModel() = default;

Page2RegisteredFolders &Page2ViewModel::registered()
{
    return m_parts->m_registered;
}

const Page2RegisteredFolders &Page2ViewModel::registered() const
{
    return m_parts->m_registered;
}

Page2FolderOrder &Page2ViewModel::order()
{
    return m_parts->m_order;
}

Page2UsageMarks &Page2ViewModel::usageMarks()
{
    return m_parts->m_usageMarks;
}

Page2Rows &Page2ViewModel::rows()
{
    return m_parts->m_rows;
}

const Page2Rows &Page2ViewModel::rows() const
{
    return m_parts->m_rows;
}

Page2LibraryMatches &Page2ViewModel::libraryMatches()
{
    return m_parts->m_matches;
}

const Page2LibraryMatches &Page2ViewModel::libraryMatches() const
{
    return m_parts->m_matches;
}

Page2Selection &Page2ViewModel::selection()
{
    return m_parts->m_selection;
}

const Page2Selection &Page2ViewModel::selection() const
{
    return m_parts->m_selection;
}

Page2ExistenceChecks &Page2ViewModel::existence()
{
    return m_parts->m_existence;
}

Page2Duplicates &Page2ViewModel::duplicates()
{
    return m_parts->m_duplicates;
}

Page2SelectionAnalysis &Page2ViewModel::analysis()
{
    return m_parts->m_analysis;
}

Page2Files &Page2ViewModel::files()
{
    return m_parts->m_files;
}

const Page2Files &Page2ViewModel::files() const
{
    return m_parts->m_files;
}

Page2RestoreProgress &Page2ViewModel::restoreProgress()
{
    return m_parts->m_restoreProgress;
}

const Page2RestoreProgress &Page2ViewModel::restoreProgress() const
{
    return m_parts->m_restoreProgress;
}

Page2UsagePreload &Page2ViewModel::usagePreload()
{
    return m_parts->m_usagePreload;
}

Page2StateSync &Page2ViewModel::stateSync()
{
    return m_parts->m_stateSync;
}

const Page2StateSync &Page2ViewModel::stateSync() const
{
    return m_parts->m_stateSync;
}

Page2InteractionGate &Page2ViewModel::interactionGate()
{
    return m_parts->m_gate;
}

Page2Invalidation &Page2ViewModel::invalidation()
{
    return m_parts->m_invalidation;
}

Page2Pipeline &Page2ViewModel::pipeline()
{
    return m_parts->m_pipeline;
}

Page2Refresh &Page2ViewModel::refresh()
{
    return m_parts->m_refresh;
}

const Page2Refresh &Page2ViewModel::refresh() const
{
    return m_parts->m_refresh;
}

Page2Restore &Page2ViewModel::restore()
{
    return m_parts->m_restore;
}

const Page2Restore &Page2ViewModel::restore() const
{
    return m_parts->m_restore;
}

Page2Deletion &Page2ViewModel::deletion()
{
    return m_parts->m_deletion;
}

Page2TreeExpansion &Page2ViewModel::expansion()
{
    return m_parts->m_expansion;
}

const Page2TreeExpansion &Page2ViewModel::expansion() const
{
    return m_parts->m_expansion;
}

Page2FolderRemoval &Page2ViewModel::removal()
{
    return m_parts->m_removal;
}

Page2Keyboard &Page2ViewModel::keyboard()
{
    return m_parts->m_keyboard;
}

const Page2Keyboard &Page2ViewModel::keyboard() const
{
    return m_parts->m_keyboard;
}

} // namespace rc

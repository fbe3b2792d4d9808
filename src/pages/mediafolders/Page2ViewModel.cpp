#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "model/Page2EventBus.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"

namespace rc {

Page2ViewModel::Page2ViewModel(Services services, QObject *parent)
    : QObject(parent)
    , KeyboardSectionRelay(m_keyboard)
    , m_services(services)
    , m_registered({services.folderRepository.manager(), services.clock})
    , m_order(services.preferences)
    , m_usageMarks(services.usageRepository.manager())
    , m_rows({services.folderRepository.manager(), services.preferences, services.clock, services.mountedVolumes},
             m_registered, m_order, m_usageMarks)
    , m_matches(services.clock)
    , m_selection({services.usageRepository.manager(), services.libraryUsages}, m_registered, m_rows, m_matches)
    , m_existence(m_selection, m_registered)
    , m_duplicates(services.duplicateLocations, m_selection, m_registered)
    , m_analysis({services.analyses, services.profiler, services.folderRepository.manager(),
                  services.usageRepository.manager(), services.clock, services.analyzeFileUsage,
                  services.isVolumeKeyCached},
                 m_registered, m_selection, m_matches, m_existence, m_duplicates)
    , m_files(services.prioritizeFolder, m_registered, m_rows, m_matches, m_selection, m_existence, m_analysis)
    , m_restoreProgress(services.clock, m_registered)
    , m_usagePreload({services.folderRepository.manager(), services.usageRepository.manager(), services.analyses,
                      services.clock},
                     m_registered, m_restoreProgress)
    , m_stateSync({services.folderRepository.manager(), services.tasks, services.clock}, m_registered, m_order,
                  m_restoreProgress, m_rows, m_selection)
    , m_gate(services.folderRepository.manager(), services.clock, m_stateSync, m_rows)
    , m_invalidation(services.analyses, services.clock, m_selection, m_analysis)
    , m_pipeline({services.folderRepository.manager(), services.usageRepository.manager(), services.tasks,
                  services.clock, services.eventBus, services.logEvent},
                 m_stateSync)
    , m_refresh({services.folderRepository.manager(), services.folderRepository.eventBus(), services.logEvent},
                m_registered, m_selection, m_rows, m_stateSync, m_pipeline)
    , m_restore({services.folderRepository.manager(), services.profiler, services.analyses}, m_registered,
                m_restoreProgress, m_stateSync, m_usagePreload, m_pipeline)
    , m_deletion({services.folderRepository.manager(), services.preferences, services.deletion,
                  services.isPathOnLocalVolume},
                 m_registered, m_rows, m_selection)
    , m_expansion(services.folderRepository.manager(), m_registered, m_rows, m_selection, m_stateSync)
    , m_removal({services.folderRepository, services.logEvent}, m_registered, m_selection, m_existence, m_stateSync)
    , m_keyboard(m_registered, m_rows, m_matches, m_selection, m_files, m_analysis, m_expansion)
{
    connectParts();
    m_stateSync.runImmediateStateSync();
    subscribePage2Events();
    observeRegistryAndUsage();
    m_keyboard.configureNavigators();
    m_rows.rebuildFlatDisplayItems();
}

// What a part tells the parts built after it.
void Page2ViewModel::connectParts()
{
    connect(&m_order, &Page2FolderOrder::rootFolderDatesRead, &m_rows, &Page2Rows::rebuildFlatDisplayItems);
    connect(&m_rows, &Page2Rows::rowsRebuilt, &m_selection, &Page2Selection::followRows);
    connect(&m_selection, &Page2Selection::selectionHiding, &m_analysis, &Page2SelectionAnalysis::dropRunningAnalyses);
    connect(&m_selection, &Page2Selection::analyzingEnded, &m_invalidation,
            &Page2Invalidation::flushPendingInvalidations);
}

void Page2ViewModel::subscribePage2Events()
{
    Page2EventBus &bus = m_services.eventBus;
    constexpr auto queued = Qt::QueuedConnection;
    connect(
        &bus, &Page2EventBus::folderAdded, this, [this](const MediaFolder &) { m_stateSync.syncStateFromRegistry(); },
        queued);
    connect(
        &bus, &Page2EventBus::folderRemoved, this,
        [this](const QUuid &id) {
            if (!m_removal.takeLocallyHandledRemoval(id))
                m_stateSync.syncStateFromRegistry();
        },
        queued);
    connect(&bus, &Page2EventBus::folderNeedsRefresh, &m_refresh, &Page2Refresh::requestRefresh, queued);
    connect(&bus, &Page2EventBus::analysisCompleted, &m_analysis, &Page2SelectionAnalysis::applyCompletedAnalysis,
            queued);
    connect(
        &bus, &Page2EventBus::fileAnalysisCompleted, this,
        [this](const QString &url, const FolderAnalysisResult &result) {
            if (m_selection.selectedFileURL() == url)
                m_selection.applyFileAnalysis(result, url, url);
        },
        queued);
    connect(&bus, &Page2EventBus::cacheVersionChanged, &m_usageMarks, &Page2UsageMarks::setCacheVersion, queued);
    connect(
        &bus, &Page2EventBus::folderColorsUpdated, this,
        [this](const QHash<QString, bool> &colors) {
            m_usageMarks.setFolderColors(colors);
            m_gate.noteUsageChange();
        },
        queued);
    connect(&bus, &Page2EventBus::foldersInvalidated, &m_invalidation, &Page2Invalidation::collect, queued);
    // The preferences announce changes only, never the value they hold.
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortFieldChanged, &m_rows,
            &Page2Rows::applySortPreference, queued);
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortDirectionChanged, &m_rows,
            &Page2Rows::applySortPreference, queued);
}

void Page2ViewModel::observeRegistryAndUsage()
{
    MediaFoldersService &manager = m_services.folderRepository.manager();
    auto registryChanged = [this] { m_gate.noteRegistryChange(); };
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
    auto usageChanged = [this] { m_gate.noteUsageChange(); };
    connect(&usageService, &FileUsageService::willChange, this, usageChanged);
    // The colours may be published under the cache version the rows were
    // built with (the folder query answers before they are computed): the
    // rows' cached folder answers are then stale all the same.
    connect(&usageService, &FileUsageService::folderColorsChanged, this, [this] {
        m_usageMarks.markColoursStale();
        m_gate.noteUsageChange();
    });
    connect(&usageService, &FileUsageService::fileColorsChanged, this, usageChanged);
    connect(&usageService, &FileUsageService::cacheVersionChanged, this, usageChanged);
}

void Page2ViewModel::cancelAllTasks()
{
    m_analysis.cancelAll();
    m_refresh.cancelAll();
    m_restore.cancelPipelineReconnection();
    m_invalidation.cancelThrottle();
    m_stateSync.cancelAll();
    m_restoreProgress.cancelPending();
    if (m_services.cancelMetadataPreloads)
        m_services.cancelMetadataPreloads();
    m_services.tasks.setAnalyzing(false, AnalysisOwner::page2);
}

} // namespace rc

#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/FinderOrder.h"
#include "core/PathContainment.h"
#include "model/Page2EventBus.h"
#include "pages/mediafolders/Page2NameOrder.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QPointer>

#include <algorithm>

namespace rc {

Page2ViewModel::Page2ViewModel(Services services, QObject *parent)
    : QObject(parent)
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
                  services.usageRepository.manager(), services.clock, services.analyzeFileUsage},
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
{
    connect(&m_rows, &Page2Rows::rowsRebuilt, &m_selection, &Page2Selection::followRows);
    connect(&m_selection, &Page2Selection::selectionHiding, &m_analysis, &Page2SelectionAnalysis::dropRunningAnalyses);
    connect(&m_selection, &Page2Selection::analyzingEnded, &m_invalidation,
            &Page2Invalidation::flushPendingInvalidations);
    m_stateSync.runImmediateStateSync();
    connect(&m_order, &Page2FolderOrder::rootFolderDatesRead, &m_rows, &Page2Rows::rebuildFlatDisplayItems);
    subscribePage2Events();
    observeRegistryAndUsage();
    configureNavigators();
    m_rows.rebuildFlatDisplayItems();
}

MediaFoldersService &Page2ViewModel::registry() const
{
    return m_services.folderRepository.manager();
}

FileUsageService &Page2ViewModel::usage() const
{
    return m_services.usageRepository.manager();
}

void Page2ViewModel::logEvent(AnalyticsEvent event, QVariantMap parameters)
{
    if (m_services.logEvent)
        m_services.logEvent(event, std::move(parameters));
}

// ---- setters -------------------------------------------------------------------------------

void Page2ViewModel::setRequestFullScreenToggle(bool value)
{
    assign(m_requestFullScreenToggle, value, &Page2ViewModel::requestFullScreenToggleChanged);
}
void Page2ViewModel::setTogglePlayback(bool value)
{
    assign(m_togglePlayback, value, &Page2ViewModel::togglePlaybackChanged);
}
// ---- keyboard ------------------------------------------------------------------------------

void Page2ViewModel::configureNavigators()
{
    // The navigators are members: their callbacks cannot outlive the model.
    m_rows.folderListNavigator().isSelectable = [this](const QString &url) {
        for (const MediaFolder &folder : std::as_const(m_registered.folders()))
            if (folder.resolvedURL == url)
                return folder.isFullyLoaded;
        return true;
    };
    m_rows.folderListNavigator().onImmediateSelect = [this](const QString &url) { onFolderRowImmediateSelect(url); };
    m_rows.folderListNavigator().onSettled = [this](const QString &url) { onFolderRowSettled(url); };
    m_matches.analysisNavigator().onSettled = [this](const QUuid &id) {
        const auto it = m_matches.matchedFileMap().constFind(id);
        if (it != m_matches.matchedFileMap().cend())
            m_files.selectMatchedFile(*it);
    };
}

bool Page2ViewModel::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    return routeArrowKey(direction, extendSelection);
}

bool Page2ViewModel::handleSpaceKey()
{
    if (!m_selection.previewMediaFile())
        return false;
    setTogglePlayback(!m_togglePlayback);
    return true;
}

QList<SettlingNavigator *> Page2ViewModel::settlingNavigators() const
{
    auto *self = const_cast<Page2ViewModel *>(this);
    return {&self->m_rows.folderListNavigator(), &self->m_matches.analysisNavigator()};
}

// ---- subscriptions ---------------------------------------------------------------------------

void Page2ViewModel::subscribePage2Events()
{
    Page2EventBus &bus = m_services.eventBus;
    constexpr auto queued = Qt::QueuedConnection;
    connect(&bus, &Page2EventBus::folderAdded, this, [this](const MediaFolder &) { m_stateSync.syncStateFromRegistry(); }, queued);
    connect(
        &bus, &Page2EventBus::folderRemoved, this,
        [this](const QUuid &id) {
            if (!locallyHandledRemovalIDs.remove(id))
                m_stateSync.syncStateFromRegistry();
        },
        queued);
    connect(
        &bus, &Page2EventBus::folderNeedsRefresh, this,
        [this](const QUuid &id) { m_refresh.requestRefresh(id); },
        queued);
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
    connect(
        &bus, &Page2EventBus::foldersInvalidated, this,
        [this](const QStringList &urls) { m_invalidation.collect(urls); },
        queued);
    // The preferences announce changes only, never the value they hold.
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortFieldChanged, &m_rows,
            &Page2Rows::applySortPreference, queued);
    connect(&m_services.preferences, &AppPreferences::mediaFolderSortDirectionChanged, &m_rows,
            &Page2Rows::applySortPreference, queued);
}

void Page2ViewModel::observeRegistryAndUsage()
{
    MediaFoldersService &manager = registry();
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

    FileUsageService &usageService = usage();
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

// ---- handlers ------------------------------------------------------------------------------

// ---- the selection follows the rows ---------------------------------------------------------------

// ---- analysis pane maps ------------------------------------------------------------------------

// ---- state sync -------------------------------------------------------------------------------

// ---- light and coalesced syncs -------------------------------------------------------------------

// ---- removal, toggle, teardown ---------------------------------------------------------------------

void Page2ViewModel::removeFolder(const QUuid &folderId)
{
    logEvent(AnalyticsEvent::p2FolderRemoved);
    m_selection.clearCollapsedHiddenFileSelection();
    locallyHandledRemovalIDs.insert(folderId);
    // The repository removes it from the registry, then announces it.
    m_services.folderRepository.removeFolder(folderId);
    m_stateSync.syncStateFromRegistry();
    revalidateSelection();
}

void Page2ViewModel::revalidateSelection()
{
    if (m_selection.selectedFileURL() && m_registered.isInsideOfflineFolder(*m_selection.selectedFileURL())) {
        m_selection.clearCollapsedHiddenFileSelection();
        m_selection.setSelectedFileURL(std::nullopt);
        m_selection.setSelectedMediaFile(std::nullopt);
        m_selection.setCachedFCPMediaFile(std::nullopt);
        m_selection.setAnalysisResult(emptyFolderAnalysisResult());
        m_selection.rebuildLibraryMatchMaps();
        m_selection.setLastAnalyzedAt(std::nullopt);
    }
    if (m_selection.selectedFolderURL() && m_registered.isInsideOfflineFolder(*m_selection.selectedFolderURL())) {
        m_selection.clearCollapsedHiddenFileSelection();
        m_selection.setSelectedFolderURL(std::nullopt);
        m_selection.setAnalysisResult(emptyFolderAnalysisResult());
        m_selection.rebuildLibraryMatchMaps();
        m_selection.setLastAnalyzedAt(std::nullopt);
    }
    if (!m_selection.selectedFileURL() && !m_selection.selectedFolderURL())
        return;
    if (checkSelectionExistsHook)
        checkSelectionExistsHook(m_selection.selectedFileURL(), m_selection.selectedFolderURL());
    else
        m_existence.checkSelectionExists(m_selection.selectedFileURL(), m_selection.selectedFolderURL());
}

void Page2ViewModel::toggleRootFolderExpanded(const QUuid &folderId)
{
    const auto it = std::find_if(m_registered.folders().cbegin(), m_registered.folders().cend(),
                                 [&](const MediaFolder &folder) { return folder.id == folderId; });
    if (it == m_registered.folders().cend() || !it->isFullyLoaded)
        return;
    registry().toggleFolderExpanded(folderId);
    m_stateSync.requestLocalObjectWillChange();
    m_rows.rebuildFlatDisplayItems();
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

#include "pages/libraries/Page1ViewModel.h"

#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "crossindex/CrossAnalysisService.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/AutoRelinkViewModel.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace rc {
namespace {

QCoro::Task<> analysisStep(QPointer<Page1ViewModel> self, QString url, bool force)
{
    if (self)
        co_await self->runLibraryAnalysisStep(url, force);
}

QCoro::Task<> usageStep(QPointer<Page1ViewModel> self, QString url, QList<QString> folderURLs,
                        AnalysisTaskManager *tasks)
{
    if (self && !tasks->pipelineToken(AnalysisOwner::page1).isCancelled())
        co_await self->runFolderUsageStep(url, folderURLs);
}

} // namespace

void Page1ViewModel::selectLibrary(std::optional<FCPLibraryInfo> library, bool force)
{
    if (!library) {
        clearLibrarySelection();
        return;
    }
    const QString path = library->url;
    if (!force && m_lastHandledLibraryPath == path)
        return;
    m_lastHandledLibraryPath = path;

    // The relink model keeps what it loaded only for the library it loaded.
    if (m_autoRelinkCachedLibraryPath != path) {
        if (m_services.makeManageMediaModels)
            m_manageMedia = m_services.makeManageMediaModels();
        m_autoRelinkCachedLibraryPath.reset();
    }
    if (m_libraryPipelineTask)
        m_libraryPipelineTask->cancel();
    if (m_rescanLinkResolutionTask)
        m_rescanLinkResolutionTask->cancel();
    if (m_services.cancelMetadataPreloads)
        m_services.cancelMetadataPreloads();
    // The page-1 pipeline of the library left behind stops; an add-folder
    // pipeline goes on, or the automatic selection of its first library
    // would leave every library after it unanalysed.
    if (m_services.tasks && m_runningAddPipelines == 0)
        m_services.tasks->cancelAnalysis(AnalysisOwner::page1);
    m_services.preferences.setLastLibraryPath(path);
    setSelectedMediaFile(std::nullopt);
    setMediaFilter(MediaFilter::all());
    setMissingFileIds({});
    setBrokenSymlinkIds({});
    setUnmountedVolumeSymlinkIds({});
    setUnmountedVolumeNames({});

    if (std::optional<StoredLibraryData> stored = m_services.libraryStore.libraryData(path)) {
        loadLibraryCacheFirst(*stored);
        return;
    }
    setIsLoadingOriginals(true);
    setIsLoadingSymlinks(true);
    const CancellationToken fetch;
    replaceTask(m_libraryPipelineTask, fetch);
    [](QPointer<Page1ViewModel> self, FCPLibraryStorageManager *store, QString path,
       CancellationToken fetch) -> QCoro::Task<> {
        const std::optional<StoredLibraryData> stored = co_await store->libraryDataAsync(path);
        // A later selection owns the lists now.
        if (!self || fetch.isCancelled() || self->m_lastHandledLibraryPath != path)
            co_return;
        if (stored) {
            self->loadLibraryCacheFirst(*stored);
            co_return;
        }
        self->setIsLoadingOriginals(false);
        self->setIsLoadingSymlinks(false);
    }(QPointer<Page1ViewModel>(this), &m_services.libraryStore, path, fetch);
}

void Page1ViewModel::clearLibrarySelection()
{
    m_lastHandledLibraryPath.reset();
    applyOriginalFiles({});
    applySymlinkedFiles({});
    setSelectedMediaFile(std::nullopt);
    setValidSymlinkCount(std::nullopt);
    resetLinkHealthState();
    if (m_services.makeManageMediaModels)
        m_manageMedia = m_services.makeManageMediaModels();
    m_autoRelinkCachedLibraryPath.reset();
}

void Page1ViewModel::loadLibraryCacheFirst(const StoredLibraryData &stored)
{
    const QString name = m_selectedLibrary ? QFileInfo(m_selectedLibrary->url).fileName() : QStringLiteral("?");
    std::optional<qint64> gateToken;
    if (m_services.firstPaintGate)
        gateToken = m_services.firstPaintGate->activate(QStringLiteral("Page1 cache hit: ") + name,
                                                        Page1FirstPaintGate::kCacheHitDuration);
    applyOriginalFiles(stored.originalFiles.value_or(QList<FCPMediaFile>{}));
    applySymlinkedFiles(stored.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}));
    setValidSymlinkCount(stored.validSymlinkCount);
    setIsLoadingOriginals(false);
    setIsLoadingSymlinks(false);
    applyStoredLinkMarks(stored);
    if (m_libraryPipelineTask) {
        m_libraryPipelineTask->cancel();
        m_libraryPipelineTask.reset();
    }
    rescanLinkResolution(m_symlinkedFiles, m_brokenSymlinkIds, stored.info.url);

    // Queued: it runs after the views have taken the lists' change signals.
    if (gateToken) {
        FirstPaintGate *gate = m_services.firstPaintGate;
        QTimer::singleShot(0, this, [gate, token = *gateToken, name] {
            gate->closeEarly(token, QStringLiteral("first paint: ") + name);
        });
    }
    if (stored.version <= 8)
        reanalyzeSelectedLibrary();
}

void Page1ViewModel::reanalyzeSelectedLibrary()
{
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::p1LibraryReanalyzed, {});
    if (!m_selectedLibrary)
        return;
    runReanalysis(*m_selectedLibrary); // detached; the model is held through a QPointer
}

QCoro::Task<> Page1ViewModel::runReanalysis(FCPLibraryInfo library)
{
    QPointer<Page1ViewModel> self(this);
    const QString path = library.url;
    const std::optional<StoredLibraryData> noted = m_services.libraryStore.libraryData(path);
    FCPLibraryStorageManager *store = &m_services.libraryStore;
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    AnalysisTaskManager *tasks = m_services.tasks;
    discardLibrarySnapshots(path, false);
    co_await purgeLibraryCaches(path, noted);
    if (!self)
        co_return;
    self->startLibraryAnalysisPipeline(library, true);
    if (tasks)
        co_await tasks->waitForPipeline(AnalysisOwner::page1);
    // The purge took the library out of the index; an analysis that was
    // cancelled (a switch of library) or yielded nothing saved no newer
    // record, and without this the library's media would look unused.
    const std::optional<StoredLibraryData> now = store->libraryData(path);
    const bool nothingNewer = !now || (noted && now->storedAt == noted->storedAt);
    if (nothingNewer && noted) {
        co_await cross->updateIndex(path, *noted);
        if (self)
            self->requestCrossStoreLibrarySync(path);
    }
    if (!self)
        co_return;
    // Enrichments queued by this analysis wait for no other trigger.
    self->startEnrichmentDrain();
    emit self->reanalysisFinished(path);
}

void Page1ViewModel::discardLibrarySnapshots(const QString &libraryPath, bool removeStoredData)
{
    // Both stores skip the removal themselves during a factory reset.
    m_services.page3Snapshots.removeSnapshot(libraryPath);
    m_services.relinkSnapshots.removeSnapshot(libraryPath);
    if (!removeStoredData)
        return;
    m_services.libraryStore.removeLibraryData(libraryPath);
    if (m_autoRelinkCachedLibraryPath == libraryPath)
        m_autoRelinkCachedLibraryPath.reset();
}

QString Page1ViewModel::libraryPipelineName(const QString &libraryURL)
{
    return localized(QStringLiteral("analyzing_library")) + u' ' + QFileInfo(libraryURL).fileName();
}

void Page1ViewModel::startLibraryAnalysisPipeline(const FCPLibraryInfo &library, bool force)
{
    setValidSymlinkCount(std::nullopt);
    setIsLoadingOriginals(true);
    setIsLoadingSymlinks(true);
    if (m_libraryPipelineTask) {
        m_libraryPipelineTask->cancel();
        m_libraryPipelineTask.reset();
    }
    if (!m_services.tasks)
        return;
    // A snapshot: folders registered while the pipeline runs are not part
    // of its usage step.
    QList<QString> folderURLs;
    if (m_services.mediaFolders) {
        for (const MediaFolder &folder : m_services.mediaFolders()) {
            if (folder.isAccessible && folder.resolvedURL)
                folderURLs.append(*folder.resolvedURL);
        }
    }
    const QString url = library.url;
    const QString name = libraryPipelineName(url);
    QPointer<Page1ViewModel> self(this);
    AnalysisTaskManager *tasks = m_services.tasks;
    // The handlers hand their values to coroutines taking them by value: a
    // coroutine lambda's captures die with the step list.
    QList<PipelineStep> steps;
    steps.append({name, 85.0, [self, url, force] { return analysisStep(self, url, force); }});
    steps.append({localized(QStringLiteral("analyzing_library")) + QStringLiteral(" (cross analysis)"), 15.0,
                  [self, url, folderURLs, tasks] { return usageStep(self, url, folderURLs, tasks); }});
    m_services.tasks->runPipeline(AnalysisOwner::page1, name, std::move(steps));
}

} // namespace rc

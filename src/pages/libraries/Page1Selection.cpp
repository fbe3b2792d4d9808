#include "pages/libraries/Page1ViewModel.h"

#include "core/TaskSlot.h"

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
    if (!force && m_shownLibrary.lastHandledLibraryPath() == path)
        return;
    m_shownLibrary.setLastHandledLibraryPath(path);

    // The relink model keeps what it loaded only for the library it loaded.
    if (m_manageMedia.autoRelinkCachedLibraryPath() != path)
        m_manageMedia.discardModel();
    if (m_libraryPipelineTask)
        m_libraryPipelineTask->cancel();
    m_linkChecks.cancelRescan();
    if (m_services.cancelMetadataPreloads)
        m_services.cancelMetadataPreloads();
    // The page-1 pipeline of the library left behind stops; an add-folder
    // pipeline goes on, or the automatic selection of its first library
    // would leave every library after it unanalysed.
    if (m_services.tasks && !m_addFolders.hasRunningPipelines())
        m_services.tasks->cancelAnalysis(AnalysisOwner::page1);
    m_services.preferences.setLastLibraryPath(path);
    m_fileSelection.setSelectedMediaFile(std::nullopt);
    m_shownLibrary.setMediaFilter(MediaFilter::all());
    m_fileSelection.setMissingFileIds({});
    m_linkMarks.setBrokenSymlinkIds({});
    m_linkMarks.setUnmountedVolumeSymlinkIds({});
    m_linkMarks.setUnmountedVolumeNames({});

    if (std::optional<StoredLibraryData> stored = m_services.libraryStore.libraryData(path)) {
        loadLibraryCacheFirst(*stored);
        return;
    }
    m_shownLibrary.setIsLoadingOriginals(true);
    m_shownLibrary.setIsLoadingSymlinks(true);
    const CancellationToken fetch;
    replaceTask(m_libraryPipelineTask, fetch);
    [](QPointer<Page1ViewModel> self, FCPLibraryStorageManager *store, QString path,
       CancellationToken fetch) -> QCoro::Task<> {
        const std::optional<StoredLibraryData> stored = co_await store->libraryDataAsync(path);
        // A later selection owns the lists now.
        if (!self || fetch.isCancelled() || self->m_shownLibrary.lastHandledLibraryPath() != path)
            co_return;
        if (stored) {
            self->loadLibraryCacheFirst(*stored);
            co_return;
        }
        self->m_shownLibrary.setIsLoadingOriginals(false);
        self->m_shownLibrary.setIsLoadingSymlinks(false);
    }(QPointer<Page1ViewModel>(this), &m_services.libraryStore, path, fetch);
}

void Page1ViewModel::clearLibrarySelection()
{
    m_shownLibrary.setLastHandledLibraryPath(std::nullopt);
    m_shownLibrary.applyOriginalFiles({});
    m_shownLibrary.applySymlinkedFiles({});
    m_fileSelection.setSelectedMediaFile(std::nullopt);
    m_linkMarks.setValidSymlinkCount(std::nullopt);
    m_linkMarks.resetLinkHealthState();
    m_manageMedia.discardModel();
}

void Page1ViewModel::loadLibraryCacheFirst(const StoredLibraryData &stored)
{
    const QString name = m_shownLibrary.selectedLibrary() ? QFileInfo(m_shownLibrary.selectedLibrary()->url).fileName() : QStringLiteral("?");
    std::optional<qint64> gateToken;
    if (m_services.firstPaintGate)
        gateToken = m_services.firstPaintGate->activate(QStringLiteral("Page1 cache hit: ") + name,
                                                        Page1FirstPaintGate::kCacheHitDuration);
    m_shownLibrary.applyOriginalFiles(stored.originalFiles.value_or(QList<FCPMediaFile>{}));
    m_shownLibrary.applySymlinkedFiles(stored.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}));
    m_linkMarks.setValidSymlinkCount(stored.validSymlinkCount);
    m_shownLibrary.setIsLoadingOriginals(false);
    m_shownLibrary.setIsLoadingSymlinks(false);
    m_linkMarks.applyStoredLinkMarks(stored);
    if (m_libraryPipelineTask) {
        m_libraryPipelineTask->cancel();
        m_libraryPipelineTask.reset();
    }
    m_linkChecks.rescanLinkResolution(m_shownLibrary.symlinkedFiles(), m_linkMarks.brokenSymlinkIds(), stored.info.url);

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
    if (!m_shownLibrary.selectedLibrary())
        return;
    runReanalysis(*m_shownLibrary.selectedLibrary()); // detached; the model is held through a QPointer
}

QCoro::Task<> Page1ViewModel::runReanalysis(FCPLibraryInfo library)
{
    QPointer<Page1ViewModel> self(this);
    const QString path = library.url;
    const std::optional<StoredLibraryData> noted = m_services.libraryStore.libraryData(path);
    FCPLibraryStorageManager *store = &m_services.libraryStore;
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    AnalysisTaskManager *tasks = m_services.tasks;
    m_libraryCaches.discardLibrarySnapshots(path, false);
    co_await m_libraryCaches.purgeLibraryCacheEntries(path, noted);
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
            self->m_libraryCaches.requestCrossStoreLibrarySync(path);
    }
    if (!self)
        co_return;
    // Enrichments queued by this analysis wait for no other trigger.
    self->m_enrichment.startEnrichmentDrain();
    emit self->reanalysisFinished(path);
}

QString Page1ViewModel::libraryPipelineName(const QString &libraryURL)
{
    return localized(QStringLiteral("analyzing_library")) + u' ' + QFileInfo(libraryURL).fileName();
}

void Page1ViewModel::startLibraryAnalysisPipeline(const FCPLibraryInfo &library, bool force)
{
    m_linkMarks.setValidSymlinkCount(std::nullopt);
    m_shownLibrary.setIsLoadingOriginals(true);
    m_shownLibrary.setIsLoadingSymlinks(true);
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

QCoro::Task<> Page1ViewModel::openManageMediaForLibrary(QString url)
{
    QPointer<Page1ViewModel> self(this);
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(url);
    if (!record) {
        FCPLibraryStorageManager *store = &m_services.libraryStore;
        record = co_await store->libraryDataAsync(url);
    }
    if (!self || !record)
        co_return;
    self->m_shownLibrary.setSelectedFileURL(url);
    self->m_shownLibrary.setSelectedLibrary(record->info);
    self->selectLibrary(record->info, true);
    self->m_shownLibrary.setMediaFilter(MediaFilter::all());
    self->m_manageMedia.clearAutoRelinkCachedLibraryPath();
    self->m_manageMedia.prepareAutoRelinkViewModel(RelinkMode::externalize);
    self->m_manageMedia.setShowAutoRelinkSheet(true);
}


QCoro::Task<> Page1ViewModel::runLibraryAnalysisStep(QString libraryURL, bool forceFull)
{
    QPointer<Page1ViewModel> self(this);
    const std::optional<CancellationToken> task = m_libraryPipelineTask;
    std::optional<LibraryAnalysisOutcome> outcome;
    if (m_services.pipeline) {
        std::function<void(double)> noProgress;
        const CancellationToken cancel =
            m_services.tasks ? m_services.tasks->pipelineToken(AnalysisOwner::page1) : CancellationToken::none();
        outcome = co_await m_services.pipeline->analyzeAndEnrichLibrary(libraryURL, forceFull, noProgress, cancel);
    }
    if (!self || (task && task->isCancelled()))
        co_return;
    if (!self->m_shownLibrary.lastHandledLibraryPath() || *self->m_shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!outcome) {
        self->m_shownLibrary.setIsLoadingOriginals(false);
        self->m_shownLibrary.setIsLoadingSymlinks(false);
        co_return;
    }
    self->m_shownLibrary.setSelectedLibrary(outcome->result.info);
    self->m_shownLibrary.applyOriginalFiles(outcome->result.originalFiles);
    self->m_shownLibrary.applySymlinkedFiles(outcome->result.symbolicLinkFiles);
    self->m_linkMarks.setValidSymlinkCount(outcome->result.validSymlinkCount);
    self->m_shownLibrary.setIsLoadingOriginals(false);
    self->m_shownLibrary.setIsLoadingSymlinks(false);
    self->m_linkMarks.applyStoredLinkMarks(outcome->record);
}

QCoro::Task<> Page1ViewModel::runFolderUsageStep(QString libraryURL, QList<QString> folderURLs)
{
    const std::optional<CancellationToken> task = m_libraryPipelineTask;
    if (task && task->isCancelled())
        co_return;
    if (!m_shownLibrary.lastHandledLibraryPath() || *m_shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!m_services.storedFolderAnalysis || !m_services.updateUsedPaths)
        co_return;
    for (const QString &folder : std::as_const(folderURLs)) {
        if (std::optional<FolderAnalysisResult> analysis = m_services.storedFolderAnalysis(folder))
            m_services.updateUsedPaths(*analysis);
    }
}


} // namespace rc

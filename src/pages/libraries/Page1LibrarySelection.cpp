// The library page 1 shows: its choice, the paint from its stored record,
// its reanalysis and the steps of its page-1 pipeline.
#include "pages/libraries/Page1LibrarySelection.h"

#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "core/Localizable.h"
#include "core/TaskSlot.h"
#include "crossindex/CrossAnalysisService.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace rc {
namespace {

QCoro::Task<> analysisStep(QPointer<Page1LibrarySelection> self, QString url, bool force)
{
    if (self)
        co_await self->runLibraryAnalysisStep(url, force);
}

QCoro::Task<> usageStep(QPointer<Page1LibrarySelection> self, QString url, QList<QString> folderURLs,
                        AnalysisTaskManager *tasks)
{
    if (self && !tasks->pipelineToken(AnalysisOwner::page1).isCancelled())
        co_await self->runFolderUsageStep(url, folderURLs);
}

} // namespace

Page1LibrarySelection::Page1LibrarySelection(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

void Page1LibrarySelection::cancelPipeline()
{
    cancelTask(m_libraryPipelineTask);
}

void Page1LibrarySelection::selectLibrary(std::optional<FCPLibraryInfo> library, bool force)
{
    if (!library) {
        clearLibrarySelection();
        return;
    }
    const QString path = library->url;
    if (!force && m_parts.shownLibrary.lastHandledLibraryPath() == path)
        return;
    m_parts.shownLibrary.setLastHandledLibraryPath(path);

    // The relink model keeps what it loaded only for the library it loaded.
    if (m_parts.manageMedia.autoRelinkCachedLibraryPath() != path)
        m_parts.manageMedia.discardModel();
    if (m_libraryPipelineTask)
        m_libraryPipelineTask->cancel();
    m_parts.linkChecks.cancelRescan();
    if (m_services.cancelMetadataPreloads)
        m_services.cancelMetadataPreloads();
    // The page-1 pipeline of the library left behind stops; an add-folder
    // pipeline goes on, or the automatic selection of its first library
    // would leave every library after it unanalysed.
    if (m_services.tasks && !m_parts.addFolders.hasRunningPipelines())
        m_services.tasks->cancelAnalysis(AnalysisOwner::page1);
    m_services.preferences.setLastLibraryPath(path);
    m_parts.fileSelection.setSelectedMediaFile(std::nullopt);
    m_parts.shownLibrary.setMediaFilter(MediaFilter::all());
    m_parts.fileSelection.setMissingFileIds({});
    m_parts.linkMarks.setBrokenSymlinkIds({});
    m_parts.linkMarks.setUnmountedVolumeSymlinkIds({});
    m_parts.linkMarks.setUnmountedVolumeNames({});

    if (std::optional<StoredLibraryData> stored = m_services.libraryStore.libraryData(path)) {
        loadLibraryCacheFirst(*stored);
        return;
    }
    m_parts.shownLibrary.setIsLoadingOriginals(true);
    m_parts.shownLibrary.setIsLoadingSymlinks(true);
    const CancellationToken fetch;
    replaceTask(m_libraryPipelineTask, fetch);
    [](QPointer<Page1LibrarySelection> self, FCPLibraryStorageManager *store, QString path,
       CancellationToken fetch) -> QCoro::Task<> {
        const std::optional<StoredLibraryData> stored = co_await store->libraryDataAsync(path);
        // A later selection owns the lists now.
        if (!self || fetch.isCancelled() || self->m_parts.shownLibrary.lastHandledLibraryPath() != path)
            co_return;
        if (stored) {
            self->loadLibraryCacheFirst(*stored);
            co_return;
        }
        self->m_parts.shownLibrary.setIsLoadingOriginals(false);
        self->m_parts.shownLibrary.setIsLoadingSymlinks(false);
    }(QPointer<Page1LibrarySelection>(this), &m_services.libraryStore, path, fetch);
}

void Page1LibrarySelection::clearLibrarySelection()
{
    m_parts.shownLibrary.setLastHandledLibraryPath(std::nullopt);
    m_parts.shownLibrary.applyOriginalFiles({});
    m_parts.shownLibrary.applySymlinkedFiles({});
    m_parts.fileSelection.setSelectedMediaFile(std::nullopt);
    m_parts.linkMarks.setValidSymlinkCount(std::nullopt);
    m_parts.linkMarks.resetLinkHealthState();
    m_parts.manageMedia.discardModel();
}

void Page1LibrarySelection::loadLibraryCacheFirst(const StoredLibraryData &stored)
{
    const std::optional<QString> shownPath = m_parts.shownLibrary.selectedLibraryPath();
    const QString name = shownPath ? QFileInfo(*shownPath).fileName() : QStringLiteral("?");
    std::optional<qint64> gateToken;
    if (m_services.firstPaintGate)
        gateToken = m_services.firstPaintGate->activate(page1CacheHitReason(shownPath.value_or(QString())),
                                                        Page1FirstPaintGate::kCacheHitDuration);
    m_parts.shownLibrary.applyOriginalFiles(stored.originalFiles.value_or(QList<FCPMediaFile>{}));
    m_parts.shownLibrary.applySymlinkedFiles(stored.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}));
    m_parts.linkMarks.setValidSymlinkCount(stored.validSymlinkCount);
    m_parts.shownLibrary.setIsLoadingOriginals(false);
    m_parts.shownLibrary.setIsLoadingSymlinks(false);
    m_parts.linkMarks.applyStoredLinkMarks(stored);
    cancelPipeline();
    m_parts.linkChecks.rescanLinkResolution(m_parts.shownLibrary.symlinkedFiles(), m_parts.linkMarks.brokenSymlinkIds(),
                                            stored.info.url);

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

void Page1LibrarySelection::reanalyzeSelectedLibrary()
{
    m_services.logEvent(AnalyticsEvent::p1LibraryReanalyzed, {});
    if (!m_parts.shownLibrary.selectedLibrary())
        return;
    runReanalysis(*m_parts.shownLibrary.selectedLibrary()); // detached; the part is held through a QPointer
}

QCoro::Task<> Page1LibrarySelection::runReanalysis(FCPLibraryInfo library)
{
    QPointer<Page1LibrarySelection> self(this);
    const QString path = library.url;
    const std::optional<StoredLibraryData> noted = m_services.libraryStore.libraryData(path);
    FCPLibraryStorageManager *store = &m_services.libraryStore;
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    AnalysisTaskManager *tasks = m_services.tasks;
    m_parts.libraryCaches.discardLibrarySnapshots(path, false);
    co_await m_parts.libraryCaches.purgeLibraryCacheEntries(path, noted);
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
            self->m_parts.libraryCaches.requestCrossStoreLibrarySync(path);
    }
    if (!self)
        co_return;
    // Enrichments queued by this analysis wait for no other trigger.
    self->m_parts.enrichment.startEnrichmentDrain();
    emit self->reanalysisFinished(path);
}

QString Page1LibrarySelection::libraryPipelineName(const QString &libraryURL)
{
    return localized(QStringLiteral("analyzing_library")) + u' ' + QFileInfo(libraryURL).fileName();
}

void Page1LibrarySelection::startLibraryAnalysisPipeline(const FCPLibraryInfo &library, bool force)
{
    m_parts.linkMarks.setValidSymlinkCount(std::nullopt);
    m_parts.shownLibrary.setIsLoadingOriginals(true);
    m_parts.shownLibrary.setIsLoadingSymlinks(true);
    cancelPipeline();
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
    QPointer<Page1LibrarySelection> self(this);
    AnalysisTaskManager *tasks = m_services.tasks;
    // The handlers hand their values to coroutines taking them by value: a
    // coroutine lambda's captures die with the step list.
    QList<PipelineStep> steps;
    steps.append({name, 85.0, [self, url, force] { return analysisStep(self, url, force); }});
    steps.append({localized(QStringLiteral("analyzing_library")) + QStringLiteral(" (cross analysis)"), 15.0,
                  [self, url, folderURLs, tasks] { return usageStep(self, url, folderURLs, tasks); }});
    m_services.tasks->runPipeline(AnalysisOwner::page1, name, std::move(steps));
}

QCoro::Task<> Page1LibrarySelection::openManageMediaForLibrary(QString url)
{
    QPointer<Page1LibrarySelection> self(this);
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(url);
    if (!record) {
        FCPLibraryStorageManager *store = &m_services.libraryStore;
        record = co_await store->libraryDataAsync(url);
    }
    if (!self || !record)
        co_return;
    self->m_parts.shownLibrary.setSelectedFileURL(url);
    self->m_parts.shownLibrary.setSelectedLibrary(record->info);
    self->selectLibrary(record->info, true);
    self->m_parts.shownLibrary.setMediaFilter(MediaFilter::all());
    self->m_parts.manageMedia.clearAutoRelinkCachedLibraryPath();
    self->m_parts.manageMedia.prepareAutoRelinkViewModel(RelinkMode::externalize);
    self->m_parts.manageMedia.setShowAutoRelinkSheet(true);
}

QCoro::Task<> Page1LibrarySelection::runLibraryAnalysisStep(QString libraryURL, bool forceFull)
{
    QPointer<Page1LibrarySelection> self(this);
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
    if (self->m_parts.shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!outcome) {
        self->m_parts.shownLibrary.setIsLoadingOriginals(false);
        self->m_parts.shownLibrary.setIsLoadingSymlinks(false);
        co_return;
    }
    self->m_parts.shownLibrary.setSelectedLibrary(outcome->result.info);
    self->m_parts.shownLibrary.applyOriginalFiles(outcome->result.originalFiles);
    self->m_parts.shownLibrary.applySymlinkedFiles(outcome->result.symbolicLinkFiles);
    self->m_parts.linkMarks.setValidSymlinkCount(outcome->result.validSymlinkCount);
    self->m_parts.shownLibrary.setIsLoadingOriginals(false);
    self->m_parts.shownLibrary.setIsLoadingSymlinks(false);
    self->m_parts.linkMarks.applyStoredLinkMarks(outcome->record);
}

QCoro::Task<> Page1LibrarySelection::runFolderUsageStep(QString libraryURL, QList<QString> folderURLs)
{
    const std::optional<CancellationToken> task = m_libraryPipelineTask;
    if (task && task->isCancelled())
        co_return;
    if (m_parts.shownLibrary.lastHandledLibraryPath() != libraryURL)
        co_return;
    if (!m_services.storedFolderAnalysis || !m_services.updateUsedPaths)
        co_return;
    for (const QString &folder : std::as_const(folderURLs)) {
        if (std::optional<FolderAnalysisResult> analysis = m_services.storedFolderAnalysis(folder))
            m_services.updateUsedPaths(*analysis);
    }
}

} // namespace rc

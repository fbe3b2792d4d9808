// The analysis runs of an add operation: discovery of the new folders'
// libraries, at most three analyses at once with their outcomes handled one
// by one, the follow-ups of a successful library, and the pipeline's second
// and third steps.
#include "pages/libraries/Page1AnalysisRuns.h"

#include "core/AnalysisTaskManager.h"
#include "core/AsyncSemaphore.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "crossindex/CrossAnalysisService.h"
#include "library/FCPLibraryCaches.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "model/MediaFolderEventBus.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibraryAnalysis.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "platform/WhenFinished.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

namespace rc {

Page1AnalysisRuns::Page1AnalysisRuns(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

QCoro::Task<QList<Page1AnalysisRuns::FolderListing>> Page1AnalysisRuns::discoverLibrariesInFolders(
    QList<MonitoredFolder> folders)
{
    // One worker per folder, all at once; pairs in the order they finish.
    auto found = std::make_shared<QList<FolderListing>>();
    std::vector<QFuture<void>> children;
    for (const MonitoredFolder &folder : std::as_const(folders)) {
        if (!folder.resolvedURL)
            continue;
        const QUuid id = folder.id;
        const QString root = *folder.resolvedURL;
        QFuture<FCPLibraryDiscoveryService::LibraryListing> discovering = QtConcurrent::run(
            QThreadPool::globalInstance(), [root] { return FCPLibraryDiscoveryService::discoverLibraries(root); });
        children.push_back(discovering.then(this, [found, id](const FCPLibraryDiscoveryService::LibraryListing &listing) {
            found->append({id, listing});
        }));
    }
    for (QFuture<void> &child : children)
        co_await child;
    co_return *found;
}

QCoro::Task<Page1AnalysisRuns::LibraryRunOutcome> Page1AnalysisRuns::runLibraryAnalysisChild(QUuid folderId,
                                                                                     QString libraryURL,
                                                                                     CancellationToken cancel)
{
    QPointer<Page1AnalysisRuns> self(this);
    std::optional<LibraryAnalysisOutcome> analysed;
    if (Page1LibraryPipeline *pipeline = m_services.pipeline) {
        std::function<void(double)> progress = [self, libraryURL](double fraction) {
            if (self)
                self->m_parts.folderStates.reportPrewarmProgress(libraryURL, fraction);
        };
        analysed = co_await pipeline->analyzeAndEnrichLibrary(libraryURL, false, progress, cancel);
    }
    LibraryRunOutcome outcome{folderId, libraryURL, std::nullopt, {}};
    if (!analysed) {
        if (self)
            self->m_parts.folderStates.stopPrewarmingLibraries({libraryURL});
        co_return outcome;
    }
    outcome.cachedData = analysed->record;
    outcome.targetPaths = linkTargetPaths(analysed->result.symbolicLinkFiles);
    co_return outcome;
}

QCoro::Task<> Page1AnalysisRuns::runLibraryAnalysisBatch(std::shared_ptr<AnalysisRun> run)
{
    QPointer<Page1AnalysisRuns> self(this);
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    MediaFolderEventBus *page2 = &m_services.page2Events;
    AnalysisTaskManager *tasks = m_services.tasks;
    const CancellationToken cancel = tasks ? tasks->pipelineToken(AnalysisOwner::page1) : CancellationToken::none();
    // Folder updates caused by these analyses are collected and applied once.
    cross->beginAffectedBatch();

    const qsizetype total = run->libraries.size();
    auto finished = std::make_shared<qsizetype>(0);
    auto analysisSlots = std::make_shared<AsyncSemaphore>(kConcurrentLibraryAnalyses);
    // (Arguments by name, never as temporaries: GCC 12 destroys a temporary
    // handed to a coroutine's by-value parameter twice.)
    auto child = [](QPointer<Page1AnalysisRuns> model, QUuid folder, QString url, CancellationToken token,
                    std::shared_ptr<AnalysisRun> shared, std::shared_ptr<qsizetype> done, qsizetype count,
                    std::shared_ptr<AsyncSemaphore> gate, AnalysisTaskManager *manager) -> QCoro::Task<> {
        LibraryRunOutcome outcome{folder, url, std::nullopt, {}};
        if (model) {
            QCoro::Task<LibraryRunOutcome> analysing = model->runLibraryAnalysisChild(folder, url, token);
            outcome = co_await std::move(analysing);
        }
        if (model) {
            model->handleLibraryAnalysisResult(outcome, *shared);
            ++*done;
            if (manager)
                manager->updateStepProgress(AnalysisOwner::page1, double(*done) / double(std::max<qsizetype>(count, 1)));
        }
        gate->signal();
    };
    std::vector<QCoro::Task<>> children;
    for (const auto &[folderId, url] : std::as_const(run->libraries)) {
        if (cancel.isCancelled())
            break;
        const bool granted = co_await analysisSlots->wait();
        (void)granted;
        if (!self || cancel.isCancelled()) {
            analysisSlots->signal();
            break;
        }
        if (tasks) {
            const QString label = localized(QStringLiteral("analyzing_library")) + u' ' + QFileInfo(url).fileName()
                                  + QStringLiteral("...");
            tasks->changeOwnerState(AnalysisOwner::page1,
                                    [&label](AnalysisTaskManager::OwnerState &state) { state.currentTask = label; });
            tasks->scheduleRefresh();
        }
        QUuid folder = folderId;
        QString library = url;
        children.push_back(child(self, folder, library, cancel, run, finished, total, analysisSlots, tasks));
    }
    for (QCoro::Task<> &running : children)
        co_await std::move(running);

    const QList<AffectedFolderUpdate> updates = cross->endAffectedBatch();
    const QStringList folders = co_await cross->updateAffectedFoldersBatch(updates);
    if (!folders.isEmpty())
        emit page2->foldersInvalidated(folders);
    if (self)
        self->m_parts.folderStates.refreshReadyLibraryFiles();
}

void Page1AnalysisRuns::handleLibraryAnalysisResult(const LibraryRunOutcome &outcome, AnalysisRun &run)
{
    const QString &url = outcome.libraryURL;
    m_parts.folderStates.stopPrewarmingLibraries({url});
    if (!outcome.cachedData) {
        logLine(QStringLiteral("🔴 [Page1] 분석 실패: ") + QFileInfo(url).fileName());
        m_parts.folderStates.setLibraryState(outcome.folderId, url, LibraryAnalysisState::notStarted);
    } else {
        const StoredLibraryData &record = *outcome.cachedData;
        m_services.logEvent(AnalyticsEvent::p1AnalysisCompleted,
                            {{QStringLiteral("original_count"), qint64(record.originalFiles ? record.originalFiles->size() : 0)},
                             {QStringLiteral("symlink_count"),
                              qint64(record.symbolicLinkFiles ? record.symbolicLinkFiles->size() : 0)}});
        run.linkTargetPaths.unite(outcome.targetPaths);
        run.analyzedRecords.append({url, record});
        m_parts.folderStates.setLibraryState(outcome.folderId, url, LibraryAnalysisState::completed);
        m_parts.folderStates.setLibraryRecord(outcome.folderId, url, record);
        if (run.pendingSelectionURL && *run.pendingSelectionURL == url) {
            run.pendingSelectionURL.reset();
            autoSelectAnalyzedLibrary(url);
        }
        refreshLibraryRenderStats(url);
    }
    const int completed = (run.completedByFolder[outcome.folderId] += run.completionIncrement);
    if (const int count = run.librariesPerFolder.value(outcome.folderId); count > 0) {
        m_parts.folderStates.setPrewarmingFolderProgress(outcome.folderId, double(completed) / double(count));
    }
}

void Page1AnalysisRuns::autoSelectAnalyzedLibrary(QString libraryURL)
{
    QPointer<Page1AnalysisRuns> self(this);
    Clock *clock = &m_services.clock;
    [](QPointer<Page1AnalysisRuns> self, Clock *clock, QString url) -> QCoro::Task<> {
        // A sleep cut short changes nothing: the same checks follow.
        const bool slept = co_await clock->sleep(kAutoSelectDelay);
        (void)slept;
        if (!self)
            co_return;
        const QHash<QUuid, QList<QString>> &lists = self->m_parts.folderStates.folderFileLists();
        const bool chosen = !self->m_parts.shownLibrary.selectedFileURL().has_value()
                            && std::any_of(lists.cbegin(), lists.cend(),
                                           [&](const QList<QString> &list) { return list.contains(url); });
        if (chosen)
            self->m_parts.keyboard.selectLibraryFile(url);
        emit self->autoSelectionDecided(url);
    }(self, clock, libraryURL);
}

void Page1AnalysisRuns::refreshLibraryRenderStats(QString libraryURL)
{
    QFuture<FCPRenderStats> measuring = QtConcurrent::run(
        &m_services.utilityPool, [libraryURL] { return FCPLibraryAnalyzer::renderStats(libraryURL); });
    platform::whenFinished(measuring, this, [this, libraryURL](const FCPRenderStats &stats) {
        saveLibraryRenderStats(libraryURL, stats);
        emit renderStatsRefreshed(libraryURL);
    });
}

void Page1AnalysisRuns::saveLibraryRenderStats(const QString &libraryURL, const FCPRenderStats &stats)
{
    // A record removed meanwhile is not brought back.
    std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryURL);
    if (!record)
        return;
    record->info.id = QUuid::createUuid();
    record->info.renderStats = stats;
    record->version = StoredLibraryData::kCurrentVersion;
    record->storedAt = m_services.clock.now();
    // Saved without an announcement: the statistics change nothing derived.
    m_services.libraryStore.saveLibraryData(libraryURL, *record);
}

void Page1AnalysisRuns::runCrossAnalysisStep()
{
    if (m_services.tasks && m_services.tasks->pipelineToken(AnalysisOwner::page1).isCancelled())
        return;
    if (m_services.refreshUsageFromIndex)
        m_services.refreshUsageFromIndex();
    if (m_services.tasks)
        m_services.tasks->updateStepProgress(AnalysisOwner::page1, 1.0);
}

void Page1AnalysisRuns::runAnalysisCompletionStep(const QList<MonitoredFolder> &newFolders)
{
    m_parts.folderStates.finishPrewarming(Page1FolderStates::idsOf(newFolders));
    m_parts.folderStates.refreshReadyLibraryFiles();
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    QMetaObject::invokeMethod(
        this, [cross] { cross->recomputeSnapshotIDAsync(); }, Qt::QueuedConnection);
}

} // namespace rc

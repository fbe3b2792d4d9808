// Adding library folders (registration, then a three-step analysis
// pipeline) and the page-state part of removing one.
#include "pages/libraries/Page1AddFolders.h"

#include "core/AnalysisTaskManager.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/StandardizedPath.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "fileops/LibraryForgetting.h"
#include "fileops/SameFileIndex.h"
#include "monitored/MonitoredFolderError.h"
#include "monitored/MonitoredFolderStates.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AnalysisRuns.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "usage/FileDuplicationTracker.h"

#include <QFileInfo>
#include <QFutureInterface>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QCoro::Task<> batchStep(QPointer<Page1AnalysisRuns> runs, std::shared_ptr<Page1AnalysisRuns::AnalysisRun> run)
{
    if (runs)
        co_await runs->runLibraryAnalysisBatch(run);
}

QCoro::Task<> crossAnalysisStep(QPointer<Page1AnalysisRuns> runs)
{
    if (runs)
        runs->runCrossAnalysisStep();
    co_return;
}

// The candidates, in their order, that lead to no place `known` leads to
// nor to one an earlier candidate kept does. Reads the disk: on a worker.
QStringList newPlaces(const QStringList &known, const QStringList &candidates)
{
    const SameFileIndex index(known + candidates);
    QStringList kept;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QList<qsizetype> same = index.positionsOf(candidates[i]);
        const bool taken = std::any_of(same.cbegin(), same.cend(),
                                       [&](qsizetype at) { return at < known.size() + i; });
        if (!taken)
            kept.append(candidates[i]);
    }
    return kept;
}

// Each listed library under the spelling Reelcask already knows it by, when
// a known library leads to the same place (the folder listed through a link
// that an earlier folder reached directly, or the other way round). Reads
// the disk: on a worker.
QStringList inKnownSpellings(const QStringList &listed, const QStringList &knownLibraries)
{
    if (knownLibraries.isEmpty())
        return listed;
    const SameFileIndex index(knownLibraries);
    QStringList out;
    for (const QString &library : listed) {
        const QList<qsizetype> same = index.positionsOf(library);
        out.append(same.isEmpty() ? library : knownLibraries.at(same.first()));
    }
    out.removeDuplicates();
    return out;
}

QCoro::Task<> completionStep(QPointer<Page1AnalysisRuns> runs, QList<MonitoredFolder> folders)
{
    if (runs)
        runs->runAnalysisCompletionStep(folders);
    co_return;
}

} // namespace

Page1AddFolders::Page1AddFolders(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

void Page1AddFolders::cancelAddOperation()
{
    if (m_addFolderPipelineTask) {
        m_addFolderPipelineTask->token.cancel();
        m_addFolderPipelineTask.reset();
    }
}

void Page1AddFolders::startAddMonitoringFolders(QStringList urls, bool fromQuickScan, KnownLibraries knownLibraries)
{
    std::optional<AddOperation> previous = m_addFolderPipelineTask;
    QFutureInterface<void> finished;
    finished.reportStarted();
    AddOperation operation{CancellationToken(), finished.future()};
    m_addFolderPipelineTask = operation;
    QPointer<Page1AddFolders> self(this);
    CancellationToken token = operation.token;
    [](QPointer<Page1AddFolders> self, QStringList urls, bool fromQuickScan, KnownLibraries known,
       CancellationToken token, std::optional<AddOperation> previous, QFutureInterface<void> done) -> QCoro::Task<> {
        if (self)
            co_await self->addMonitoringFolders(urls, fromQuickScan, known, token, previous);
        done.reportFinished();
    }(self, urls, fromQuickScan, knownLibraries, token, previous, finished);
}

QCoro::Task<> Page1AddFolders::addMonitoringFolders(QStringList urls, bool fromQuickScan, KnownLibraries knownLibraries,
                                                   CancellationToken task, std::optional<AddOperation> previous)
{
    QPointer<Page1AddFolders> self(this);
    MonitoredFoldersManager *folders = &m_services.monitoredFolders;
    FCPLibraryStorageManager *store = &m_services.libraryStore;
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    LibraryEventBus *bus = &m_services.eventBus;
    // A model gone mid-way still lets go of the index's hold, or no index
    // change would ever be announced again.
    const auto abandon = [cross, bus, fromQuickScan] {
        if (!fromQuickScan)
            return;
        const QStringList held = cross->endIndexChangedHold();
        for (const QString &path : held)
            emit bus->indexChanged(path);
    };
    const qsizetype existingCount = folders->folders().size();
    m_parts.folderStates.beginBulkAdd();
    QList<MonitoredFolder> newFolders;
    if (fromQuickScan)
        cross->beginIndexChangedHold();

    // Candidates: standardized, each path once, in path order, leaving out
    // what is registered already and what a registered folder lists, by the
    // place they lead to (a folder's other name, a bundle through a linked
    // folder): one library is one record whichever way it was added.
    QStringList known;
    for (const MonitoredFolder &folder : folders->folders()) {
        if (folder.resolvedURL)
            known.append(standardizedPath(*folder.resolvedURL));
        known.append(folders->folderLibraries().value(folder.id));
    }
    QStringList candidates;
    for (const QString &url : std::as_const(urls))
        candidates.append(standardizedPath(url));
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    QFuture<QStringList> placing = QtConcurrent::run([known, candidates] { return newPlaces(known, candidates); });
    candidates = co_await placing;
    if (!self) {
        abandon();
        co_return;
    }

    bool stopped = false;
    for (const QString &candidate : std::as_const(candidates)) {
        if (task.isCancelled()) {
            stopped = true;
            break;
        }
        co_await store->loadAsync();
        if (!self) {
            abandon();
            co_return;
        }
        QCoro::Task<std::expected<MonitoredFolder, MonitoredFolderError>> adding = folders->addFolder(candidate, true);
        const std::expected<MonitoredFolder, MonitoredFolderError> added = co_await std::move(adding);
        if (!self) {
            abandon();
            co_return;
        }
        if (!added) {
            if (added.error() != MonitoredFolderError::alreadyExists)
                logLine(QStringLiteral("라이브러리 추가 실패: ") + QFileInfo(candidate).fileName() + QStringLiteral(" - ")
                        + description(added.error()));
            continue;
        }
        if (fromQuickScan && task.isCancelled()) {
            // The scan was stopped while this registration was under way:
            // the stop took back what the scan had registered before, so
            // this one goes too.
            folders->removeFolder(added->id);
            stopped = true;
            break;
        }
        // Only now that the folder is registered: a refused registration
        // keeps what was stored, and a library that another entry covers
        // (the candidate is a parent of a monitored folder) keeps its record.
        self->purgeLibrariesUnderRegisteredFolder(candidate, added->id);
        const MonitoredFolder &folder = *added;
        newFolders.append(folder);
        if (fromQuickScan)
            emit self->quickScanFolderRegistered(folder.id);
        self->m_parts.folderStates.startPrewarmingFolder(folder.id);
        if (folder.resolvedURL && knownLibraries) {
            const auto known = knownLibraries->constFind(standardizedPath(*folder.resolvedURL));
            if (known != knownLibraries->cend())
                folders->setLibraries(folder.id, *known);
        }
    }

    if (!stopped) {
        if (fromQuickScan)
            emit self->quickScanRegistrationsEnded(newFolders.size());
        if (!newFolders.isEmpty()) {
            if (previous)
                co_await previous->finished;
            if (!self) {
                abandon();
                co_return;
            }
            if (!task.isCancelled())
                co_await self->analyzeAddedFolders(newFolders, knownLibraries, existingCount == 0 && !previous);
            if (!self) {
                abandon();
                co_return;
            }
        }
    }
    self->finishAddMonitoringFolders(newFolders, fromQuickScan);
}

void Page1AddFolders::purgeLibrariesUnderRegisteredFolder(const QString &folderPath, const QUuid &registeredId)
{
    MonitoredFoldersManager *folders = &m_services.monitoredFolders;
    const auto keep = [folders, registeredId](const QString &key, const StoredLibraryData &record) {
        const auto covered = [&](const QString &path) {
            return MonitoredFolderStates::isCoveredByOtherFolder(path, registeredId, folders->folders(),
                                                                 folders->folderLibraries());
        };
        return covered(key) || (!record.info.url.isEmpty() && covered(record.info.url));
    };
    FileDuplicationTracker *tracker = &m_services.duplicates;
    DuplicateTrackerHooks hooks;
    hooks.removeLocationsUnderFolder = [tracker](QString folder) {
        tracker->removeLocationsUnderFolder(folder); // detached; the tracker finishes it
    };
    LibrarySnapshotRemovers snapshots;
    Page3SnapshotStorageManager *page3 = &m_services.page3Snapshots;
    AutoRelinkSnapshotStorageManager *relink = &m_services.relinkSnapshots;
    snapshots.removers = {[page3](const QString &path) { page3->removeSnapshot(path); },
                          [relink](const QString &path) { relink->removeSnapshot(path); }};
    const QList<FCPLibraryStorageManager::RemovedLibrary> removed = rc::removeLibrariesUnderFolder(
        folderPath, m_services.libraryStore, m_services.metadataCache, hooks, snapshots, keep);
    CrossAnalysisService *cross = &m_services.crossAnalysis;
    CrossStoreDirtyQueue *dirty = &m_services.dirtyQueue;
    for (const FCPLibraryStorageManager::RemovedLibrary &library : removed) {
        if (m_parts.manageMedia.autoRelinkCachedLibraryPath() == library.key)
            m_parts.manageMedia.clearAutoRelinkCachedLibraryPath();
        const QString key = library.key;
        const std::optional<StoredLibraryData> old = library.oldData;
        QMetaObject::invokeMethod(
            this, [cross, key, old] { cross->removeLibrary(key, old); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            this,
            [dirty, key] {
                dirty->mark(CrossStoreDirtyQueue::Kind::library, key, CrossStoreDirtyQueue::Op::remove);
                dirty->notifyDirty();
            },
            Qt::QueuedConnection);
    }
}

QCoro::Task<> Page1AddFolders::analyzeAddedFolders(QList<MonitoredFolder> newFolders, KnownLibraries knownLibraries,
                                                  bool selectFirstLibrary)
{
    QPointer<Page1AddFolders> self(this);
    MonitoredFoldersManager *folders = &m_services.monitoredFolders;
    AnalysisTaskManager *tasks = m_services.tasks;

    QList<Page1AnalysisRuns::FolderListing> found;
    QList<MonitoredFolder> undiscovered;
    for (const MonitoredFolder &folder : std::as_const(newFolders)) {
        if (!folder.resolvedURL || !folder.isAccessible)
            continue;
        const auto known = knownLibraries ? knownLibraries->constFind(standardizedPath(*folder.resolvedURL))
                                          : QHash<QString, QStringList>::const_iterator();
        if (knownLibraries && known != knownLibraries->cend())
            found.append({folder.id, FCPLibraryDiscoveryService::LibraryListing(*known)});
        else
            undiscovered.append(folder);
    }
    if (!undiscovered.isEmpty()) {
        QCoro::Task<QList<Page1AnalysisRuns::FolderListing>> discovering =
            m_parts.analysisRuns.discoverLibrariesInFolders(undiscovered);
        const QList<Page1AnalysisRuns::FolderListing> discovered = co_await std::move(discovering);
        if (!self)
            co_return;
        found.append(discovered);
    }

    // What other folders list, and what the store holds a record of: a new
    // folder's library that leads to one of them keeps that spelling.
    QSet<QUuid> adding;
    for (const MonitoredFolder &folder : std::as_const(newFolders))
        adding.insert(folder.id);
    QStringList spellings = m_services.libraryStore.allLibraryData().keys();
    for (auto it = folders->folderLibraries().cbegin(); it != folders->folderLibraries().cend(); ++it)
        if (!adding.contains(it.key()))
            spellings.append(*it);
    spellings.removeDuplicates();
    QFuture<QList<Page1AnalysisRuns::FolderListing>> respelling = QtConcurrent::run([found, spellings] {
        QList<Page1AnalysisRuns::FolderListing> respelled = found;
        for (auto &[folderId, listing] : respelled)
            if (listing)
                *listing = inKnownSpellings(*listing, spellings);
        return respelled;
    });
    found = co_await respelling;
    if (!self)
        co_return;

    auto run = std::make_shared<Page1AnalysisRuns::AnalysisRun>();
    for (const auto &[folderId, listing] : std::as_const(found)) {
        if (!listing) {
            // Registered all the same: its row says why nothing is listed.
            folders->setListingFailed(folderId, listing.error());
            continue;
        }
        for (const QString &url : *listing) {
            run->libraries.append({folderId, url});
            ++run->librariesPerFolder[folderId];
        }
        folders->setLibraries(folderId, *listing);
    }
    if (selectFirstLibrary) {
        for (const MonitoredFolder &folder : folders->folders()) {
            const QStringList listed = folders->folderLibraries().value(folder.id);
            if (!listed.isEmpty()) {
                run->pendingSelectionURL = listed.first();
                break;
            }
        }
    }

    if (run->libraries.isEmpty()) {
        if (tasks) {
            const QString none = localized(QStringLiteral("no_fcpbundles_found"));
            tasks->changeOwnerState(AnalysisOwner::page1,
                                    [&none](AnalysisTaskManager::OwnerState &state) { state.currentTask = none; });
            tasks->scheduleRefresh();
        }
        m_parts.folderStates.finishPrewarming(Page1FolderStates::idsOf(newFolders));
        co_return;
    }

    QList<QString> runURLs;
    for (const auto &[folderId, url] : std::as_const(run->libraries))
        runURLs.append(url);
    m_parts.folderStates.startPrewarmingLibraries(runURLs);

    if (!tasks) {
        co_return;
    }
    const QString analysing = localized(QStringLiteral("analyzing_library"));
    const QString name = analysing + QStringLiteral(" (") + QString::number(run->libraries.size()) + u')';
    QList<PipelineStep> steps;
    QPointer<Page1AnalysisRuns> runs(&m_parts.analysisRuns);
    steps.append({analysing, 70.0, [runs, run] { return batchStep(runs, run); }});
    steps.append({analysing + QStringLiteral(" (cross analysis)"), 25.0, [runs] { return crossAnalysisStep(runs); }});
    steps.append({localized(QStringLiteral("analysis_complete")), 5.0,
                  [runs, newFolders] { return completionStep(runs, newFolders); }});
    tasks->runPipeline(AnalysisOwner::page1, name, std::move(steps));
    ++m_runningAddPipelines;

    // The end of the operation: the pipeline's completion, then the drain.
    co_await tasks->waitForPipeline(AnalysisOwner::page1);
    if (!self)
        co_return;
    --self->m_runningAddPipelines;
    self->m_parts.folderStates.stopPrewarmingLibraries(runURLs);
    QMetaObject::invokeMethod(
        self, [self] {
            if (self)
                self->m_parts.enrichment.startEnrichmentDrain();
        },
        Qt::QueuedConnection);
}

void Page1AddFolders::finishAddMonitoringFolders(const QList<MonitoredFolder> &newFolders, bool fromQuickScan)
{
    m_parts.folderStates.stopPrewarmingFolders(Page1FolderStates::idsOf(newFolders));
    m_parts.folderStates.endBulkAdd();
    if (fromQuickScan) {
        const QStringList held = m_services.crossAnalysis.endIndexChangedHold();
        for (const QString &path : held)
            emit m_services.eventBus.indexChanged(path);
    }
    emit addOperationFinished();
}

void Page1AddFolders::removeMonitoredFolder(const QUuid &folderId, const QList<QString> &libraryURLs)
{
    removeMonitoredFolders({{folderId, libraryURLs}});
}

void Page1AddFolders::removeMonitoredFolders(const QList<RemovedEntry> &entries)
{
    if (entries.isEmpty())
        return;
    QSet<QUuid> removing;
    const std::optional<QString> &selected = m_parts.shownLibrary.selectedFileURL();
    bool selectedGoes = false;
    for (const RemovedEntry &entry : entries) {
        m_services.logEvent(AnalyticsEvent::p1FolderRemoved, {});
        removing.insert(entry.folderId);
        selectedGoes = selectedGoes || (selected && entry.libraryURLs.contains(*selected));
    }
    // The entries themselves leave the manager only after this: the list
    // counts as empty when no entry outside these is left.
    const QList<MonitoredFolder> &folders = m_services.monitoredFolders.folders();
    const bool noneLeft = std::all_of(folders.cbegin(), folders.cend(),
                                      [&](const MonitoredFolder &f) { return removing.contains(f.id); });
    if (selectedGoes || noneLeft) {
        m_parts.shownLibrary.setSelectedLibrary(std::nullopt);
        m_parts.shownLibrary.setSelectedFileURL(std::nullopt);
    }
    m_parts.folderStates.forgetFolders(removing);
}

} // namespace rc

// After an external move: the run's progress and item statuses, the
// re-pointing of every stored library's links to the moved files, the
// follow-up of each changed library (media folders, cross-library index,
// snapshots) and the completion with its result sheet.
#include "pages/management/Page3ViewModel.h"

#include "bootstrap/StartupBootstrapManager.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/FileTransferService.h"
#include "model/Page2EventBus.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "core/JsonCoding.h"
#include "storage/Page1EventBus.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace rc {
namespace {

const QString kRelinkTag = QStringLiteral("[ExternalToExternal.autoRelink]");
constexpr std::chrono::milliseconds kFollowUpRetryInterval{2000};

} // namespace

// ---- while the service works ----

void Page3ViewModel::handleExternalTransferProgress(const QUuid &destinationId, qint64 completedBytes,
                                                    qint64 totalBytes, const QString &currentFileName)
{
    if (activeExternalDestinationId() != destinationId)
        return;
    m_transferActivity.reportTransferProgress(completedBytes, totalBytes, currentFileName);
}

void Page3ViewModel::handleExternalItemStatus(const QUuid &destinationId, const QUuid &itemId,
                                              const TransferFileStatus &status)
{
    if (activeExternalDestinationId() != destinationId)
        return;
    const qsizetype index = m_destinationFolders.externalDestinationIndex(destinationId);
    if (index < 0)
        return;
    for (ExternalTransferItem &item : m_destinationFolders.externalDestinationsForEdit()[index].assignedItems) {
        if (item.id == itemId) {
            item.status = status;
            m_destinationFolders.announceExternalDestinations();
            return;
        }
    }
}

// ---- after the service returned ----

QCoro::Task<> Page3ViewModel::followUpExternalTransfer(ExternalRun run, QList<ExternalTransferResult> results,
                                                       bool cancelled)
{
    QPointer<Page3ViewModel> self(this);
    // A file that was already in the destination moved nowhere: nothing
    // links to a new place of it.
    QList<QPair<QString, QString>> mapping;
    QStringList movedSources;
    for (const ExternalTransferResult &result : std::as_const(results)) {
        if (!result.success || !result.newPath || result.alreadyThere)
            continue;
        mapping.append({result.oldPath, *result.newPath});
        if (run.mode == TransferMode::move)
            movedSources.append(result.oldPath);
    }
    // The copies join the registered folders they landed in, and the moved
    // sources leave theirs, whether or not a library links to them: the
    // relinking's media index and page 2 know them at once.
    if (m_services.syncMovedFiles && !mapping.isEmpty()) {
        QStringList arrived;
        for (const auto &[oldPath, newPath] : std::as_const(mapping))
            arrived.append(newPath);
        const QStringList changedFolders = co_await m_services.syncMovedFiles(arrived, movedSources);
        if (!self)
            co_return;
        Q_UNUSED(changedFolders);
    }
    AutoRelinkOutcome outcome;
    if (run.mode != TransferMode::backup && !mapping.isEmpty()) {
        outcome = co_await relinkOtherLibraries(mapping, QString(), movedSources);
        if (!self)
            co_return;
    }
    finishExternalTransfer(run, results, outcome, cancelled);
}

QCoro::Task<Page3ViewModel::AutoRelinkOutcome>
Page3ViewModel::relinkOtherLibraries(QList<QPair<QString, QString>> mapping, QString excludedLibraryPath,
                                     QStringList movedSources, QString logTag)
{
    QPointer<Page3ViewModel> self(this);
    AutoRelinkOutcome outcome =
        co_await autoRelink(std::move(mapping), std::move(excludedLibraryPath), std::move(logTag));
    if (!self)
        co_return outcome;
    for (const AutoRelinkOutcome::LibraryUpdate &update : std::as_const(outcome.libraryUpdates)) {
        co_await propagateLibraryUpdate(update, movedSources);
        if (!self)
            co_return outcome;
    }
    co_return outcome;
}

QCoro::Task<Page3ViewModel::AutoRelinkOutcome> Page3ViewModel::autoRelink(QList<QPair<QString, QString>> mapping,
                                                                          QString excludedLibraryPath, QString logTag)
{
    QPointer<Page3ViewModel> self(this);
    // Keys as the links are compared: standardized, no link resolved, the
    // letter case kept; a later move of the same old path wins.
    QHash<QString, qsizetype> position;
    QList<QPair<QString, QString>> moves;
    for (const auto &[oldPath, newPath] : std::as_const(mapping)) {
        const QString key = resolveSymlinkDestinationPath(oldPath);
        if (const auto at = position.constFind(key); at != position.cend()) {
            moves[*at].second = newPath;
        } else {
            position.insert(key, moves.size());
            moves.append({key, newPath});
        }
    }
    // The scan reads the whole store (waiting for its file when needed) and
    // swaps the links on a worker; every stored library counts, the selected
    // one too, since its links reach the moved files as well.
    const QString tag = logTag.isEmpty() ? kRelinkTag : logTag;
    const FileTransferService::OtherLibrarySymlinkUpdateResult swapped =
        co_await transferService().updateOtherLibrarySymlinks(moves, excludedLibraryPath, CancellationToken::none(), tag);
    AutoRelinkOutcome outcome;
    if (!self)
        co_return outcome;

    QStringList libraries = swapped.updatedByLibrary.keys();
    for (auto it = swapped.failedSwapsByLibrary.cbegin(); it != swapped.failedSwapsByLibrary.cend(); ++it)
        if (!swapped.updatedByLibrary.contains(it.key()))
            libraries.append(it.key());
    std::sort(libraries.begin(), libraries.end());
    for (const QString &libraryPath : std::as_const(libraries)) {
        // One library per turn of the event loop: a record of 20,000 links
        // takes a few milliseconds to patch, ten of them would hold the
        // window. (Named timer: a temporary in a co_await expression is
        // destroyed twice by GCC 12.)
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await qCoro(&turn).waitForTimeout();
        if (!self)
            co_return outcome;
        // The record held now, not the one the scan read: a save made while
        // the links were swapped stays, and only the swapped links change.
        const std::optional<StoredLibraryData> current = m_services.libraryStore.libraryData(libraryPath);
        const QList<QPair<QUuid, QString>> updates = swapped.updatedByLibrary.value(libraryPath);
        const auto failed = swapped.failedSwapsByLibrary.value(libraryPath);
        for (const auto &failure : failed)
            outcome.failures.append({libraryPath, failure.linkPath, failure.newTarget, failure.leadsNowhere && current,
                                     failure.changedMeanwhile});
        if (!current || !current->symbolicLinkFiles)
            continue;
        QHash<QUuid, QString> newTargets;
        for (const auto &[fileId, target] : updates)
            newTargets.insert(fileId, target);
        QSet<QUuid> leadsNowhere;
        for (const auto &failure : failed)
            if (failure.leadsNowhere)
                leadsNowhere.insert(failure.fileId);
        StoredLibraryData record = *current;
        QList<FCPMediaFile> links = *record.symbolicLinkFiles;
        QSet<QString> broken = record.brokenSymlinkIds.value_or(QSet<QString>());
        qint64 turned = 0, newlyBroken = 0;
        QSet<QString> newPlaces;
        for (FCPMediaFile &link : links) {
            if (const auto target = newTargets.constFind(link.id); target != newTargets.cend()) {
                link.symlinkTarget = *target;
                newPlaces.insert(*target);
                ++turned;
            } else if (leadsNowhere.contains(link.id)) {
                if (!broken.contains(json::uuidText(link.id))) {
                    broken.insert(json::uuidText(link.id));
                    ++newlyBroken;
                }
            }
        }
        if (turned == 0 && newlyBroken == 0)
            continue;
        record.version = StoredLibraryData::kCurrentVersion;
        record.symbolicLinkFiles = links;
        if (newlyBroken > 0) {
            record.brokenSymlinkIds = broken;
            if (record.validSymlinkCount)
                record.validSymlinkCount = std::max<qint64>(0, *record.validSymlinkCount - newlyBroken);
        }
        m_services.libraryStore.saveLibraryData(libraryPath, record);
        emit m_services.eventBus.storageUpdated(StorageUpdateEvent{libraryPath, record, StorageUpdateSource::page1Auto});
        if (!self)
            co_return outcome;
        if (turned == 0)
            continue;
        outcome.relinkedCount += turned;
        outcome.libraryUpdates.append({current->info.url, *current, record, newPlaces.values()});
    }
    co_return outcome;
}

bool Page3ViewModel::isLibraryFollowUpReady() const
{
    if (m_followUpReady)
        return m_followUpReady();
    const StartupBootstrapPhase phase = StartupBootstrapManager::shared().phase();
    return (phase == StartupBootstrapPhase::ready || phase == StartupBootstrapPhase::partiallyReady) &&
           m_services.crossAnalysis.isIndexReady() && FolderAnalysisStorageManager::shared().isLoaded();
}

void Page3ViewModel::setLibraryFollowUpReadiness(std::function<bool()> isReady)
{
    m_followUpReady = std::move(isReady);
}

QCoro::Task<> Page3ViewModel::propagateLibraryUpdate(AutoRelinkOutcome::LibraryUpdate update, QStringList movedSources)
{
    // The snapshots name the old places whatever else waits.
    m_services.page3Snapshots.removeSnapshot(update.libraryURL);
    m_services.relinkSnapshots.removeSnapshot(update.libraryURL);
    if (!isLibraryFollowUpReady()) {
        // Skipping it would leave the media folders and the index at the old
        // places for good: it waits until the stores are ready.
        m_deferredFollowUps.append({std::move(update), std::move(movedSources)});
        scheduleFollowUpRetry();
        co_return;
    }
    co_await runLibraryFollowUp(std::move(update), std::move(movedSources));
}

QCoro::Task<> Page3ViewModel::runLibraryFollowUp(AutoRelinkOutcome::LibraryUpdate update, QStringList movedSources)
{
    QPointer<Page3ViewModel> self(this);
    QStringList changedFolders;
    if (m_services.syncAddedFiles) {
        changedFolders = co_await m_services.syncAddedFiles(update.libraryURL, update.newData, update.oldData,
                                                            update.newExternalPaths, movedSources);
        if (!self)
            co_return;
    }
    co_await m_services.crossAnalysis.updateIndex(update.libraryURL, update.newData);
    if (!self)
        co_return;
    if (!changedFolders.isEmpty())
        emit Page2EventBus::shared().foldersInvalidated(changedFolders);
    emit m_services.eventBus.indexChanged(update.libraryURL);
    m_services.page3Snapshots.removeSnapshot(update.libraryURL);
    m_services.relinkSnapshots.removeSnapshot(update.libraryURL);
}

void Page3ViewModel::scheduleFollowUpRetry()
{
    if (m_followUpReady || m_followUpRetryScheduled)
        return;
    // The process's own stores: asked again a little later, and whenever the
    // start-up phase moves on.
    m_followUpRetryScheduled = true;
    QTimer::singleShot(kFollowUpRetryInterval, this, [this] {
        m_followUpRetryScheduled = false;
        retryDeferredFollowUps();
    });
}

QCoro::Task<> Page3ViewModel::retryDeferredFollowUps()
{
    QPointer<Page3ViewModel> self(this);
    if (m_retryingFollowUps)
        co_return;
    m_retryingFollowUps = true;
    while (!m_deferredFollowUps.isEmpty() && isLibraryFollowUpReady()) {
        DeferredFollowUp next = m_deferredFollowUps.takeFirst();
        co_await runLibraryFollowUp(std::move(next.update), std::move(next.movedSources));
        if (!self)
            co_return;
    }
    m_retryingFollowUps = false;
    if (!m_deferredFollowUps.isEmpty())
        scheduleFollowUpRetry();
    emit deferredFollowUpsRetried();
}

void Page3ViewModel::finishExternalTransfer(const ExternalRun &run, const QList<ExternalTransferResult> &results,
                                            const AutoRelinkOutcome &outcome, bool cancelled)
{
    QSet<QString> donePaths;
    for (const ExternalTransferResult &result : results)
        if (result.success && result.newPath)
            donePaths.insert(result.oldPath);
    // What the cancel left undone reads as such, not as failed: the file it
    // interrupted and those it never reached.
    QList<ExternalTransferItem> undone;
    QSet<QString> undonePaths;
    QSet<QUuid> undoneIds;
    if (cancelled) {
        for (const ExternalTransferItem &item : run.items)
            if (!run.settled->contains(item.id) && !donePaths.contains(item.source.url)) {
                undone.append(item);
                undonePaths.insert(item.source.url);
                undoneIds.insert(item.id);
            }
    }
    QList<ExternalTransferResult> ended = results;
    ended.removeIf([&](const ExternalTransferResult &r) { return !r.success && undonePaths.contains(r.oldPath); });
    const qsizetype index = m_destinationFolders.externalDestinationIndex(run.destinationId);
    if (index >= 0) {
        Page3ExternalDestination &destination = m_destinationFolders.externalDestinationsForEdit()[index];
        destination.assignedItems.removeIf(
            [&](const ExternalTransferItem &item) { return donePaths.contains(item.source.url); });
        for (ExternalTransferItem &item : destination.assignedItems)
            if (undoneIds.contains(item.id))
                item.status = TransferFileStatus::pending();
        destination.transferState = FolderTransferState::completed();
        m_destinationFolders.announceExternalDestinations();
        rebuildAssignedIds();
    }
    m_transferActivity.setActiveTransfer(ActiveTransfer::none());
    m_transferActivity.resetTransferActivity();

    ExternalCopySummary summary;
    summary.id = QUuid::createUuid();
    summary.destinationName = run.destinationName;
    summary.mode = run.mode;
    for (const ExternalTransferResult &result : ended)
        (result.success ? summary.successCount : summary.failedCount) += 1;
    summary.relinkedSymlinkCount = outcome.relinkedCount;
    summary.affectedLibraryCount = outcome.libraryUpdates.size();
    summary.results = ended;
    summary.undoneItems = undone;
    summary.wasCancelled = cancelled;
    summary.totalBytes = ExternalCopySummary::transferredBytes(run.items, ended);
    if (index >= 0)
        summary.destinationURL = m_destinationFolders.externalDestinations()[index].url;
    summary.relinkFailures = outcome.failures;
    m_transferActivity.presentTransferResult(TransferResultData::fromPage3External(summary));
    m_lastExternalSummary = summary;

    m_externalTransferTask.reset();
    if (m_services.resumeMetadataPreloads)
        m_services.resumeMetadataPreloads();
    emit externalTransferFinished();
}

} // namespace rc

// A move between external folders: the start request with its conflict
// scan and affected-libraries question, the run through the transfer
// service, the relink follow-up and the end with its result sheet.
#include "pages/management/Page3ExternalMoves.h"

#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3TransferActivity.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/PublishedField.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "fileops/ExternalToExternalTransferService.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/SameFileIndex.h"
#include "model/MediaKind.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {
namespace {

MediaKind conflictKindOf(const QString &url)
{
    return mediaKindForExtension(QFileInfo(url).suffix().toLower()).value_or(MediaKind::video);
}

} // namespace

Page3ExternalMoves::Page3ExternalMoves(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

void Page3ExternalMoves::setExternalTransferMode(TransferMode mode)
{
    publishIfChanged(this, m_externalTransferMode, mode, &Page3ExternalMoves::externalTransferModeChanged);
}

void Page3ExternalMoves::setAffectedLibrariesConfirm(std::optional<AffectedLibrariesConfirmData> data)
{
    publish(this, m_affectedLibrariesConfirm, std::move(data), &Page3ExternalMoves::affectedLibrariesConfirmChanged);
}

// ---- the start request ----

void Page3ExternalMoves::requestExternalTransfer(const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.externalDestinationIndex(destinationId);
    if (index < 0 || m_parts.folders.externalDestinations()[index].assignedItems.isEmpty())
        return;
    CancellationToken task;
    replaceTask(m_externalConflictScanTask, task);
    runExternalConflictScan(destinationId, m_externalTransferMode, task); // detached; its token is the field's
}

QCoro::Task<> Page3ExternalMoves::runExternalConflictScan(QUuid destinationId, TransferMode mode,
                                                          CancellationToken task)
{
    QPointer<Page3ExternalMoves> self(this);
    const Page3ExternalDestination &destination = *m_parts.folders.externalDestination(destinationId);
    const QList<ExternalTransferItem> items = destination.assignedItems;
    const QString folder = destination.url;
    QFuture<QList<ExternalConflictItem>> scanning =
        QtConcurrent::run(&ExternalToExternalTransferService::detectConflicts, items, folder);
    const QList<ExternalConflictItem> conflicts = co_await scanning;
    if (!self || task.isCancelled())
        co_return;
    m_externalConflictScanTask.reset();
    if (conflicts.isEmpty()) {
        prepareExternalTransfer(destinationId, mode, {});
        co_return;
    }
    QList<ConflictRow> rows;
    for (const ExternalConflictItem &conflict : conflicts)
        rows.append(ConflictRow{conflict.id, conflict.source.name, conflictKindOf(conflict.source.url),
                                conflict.source.sizeBytes, conflict.existingFileSize, conflict.existingFileDate,
                                ConflictResolution::overwrite});
    m_parts.conflictSheet.setConflictRows(std::move(rows));
    m_parts.conflictSheet.setConflictNonConflictCount(items.size() - conflicts.size());
    m_parts.conflictSheet.setPendingConflictTransfer(Page3PendingConflictTransfer{
        Page3PendingConflictTransfer::Kind::externalToExternal, destinationId, mode, qint64(items.size())});
    m_parts.conflictSheet.setShowConflictSheet(true);
}

void Page3ExternalMoves::resumeAfterConflicts(const Page3PendingConflictTransfer &pending,
                                              QHash<QUuid, ConflictResolution> resolutions, qint64 skipped)
{
    if (skipped == pending.totalFileCount) {
        m_parts.activity.setTransferError(localized(QStringLiteral("no_files_to_transfer")));
        return;
    }
    prepareExternalTransfer(pending.destinationId, pending.mode, std::move(resolutions));
}

void Page3ExternalMoves::prepareExternalTransfer(const QUuid &destinationId, TransferMode mode,
                                             QHash<QUuid, ConflictResolution> resolutions)
{
    const qsizetype index = m_parts.folders.externalDestinationIndex(destinationId);
    if (index < 0 || m_parts.folders.externalDestinations()[index].assignedItems.isEmpty())
        return;
    if (mode == TransferMode::backup) {
        startExternalTransfer(destinationId, mode, std::move(resolutions));
        return;
    }
    prepareAffectedLibraries(destinationId, mode, std::move(resolutions)); // detached
}

QCoro::Task<> Page3ExternalMoves::prepareAffectedLibraries(QUuid destinationId, TransferMode mode,
                                                       QHash<QUuid, ConflictResolution> resolutions)
{
    QPointer<Page3ExternalMoves> self(this);
    // Every stored library: before the store has read its file its pending
    // saves alone would hide the others from the question (and the relink).
    const FCPLibraryStorageManager::Records records = co_await m_services.libraryStore.allLibraryDataLoaded();
    if (!self)
        co_return;
    const qsizetype index = m_parts.folders.externalDestinationIndex(destinationId);
    if (index < 0 || m_parts.folders.externalDestinations()[index].assignedItems.isEmpty())
        co_return;
    const Page3ExternalDestination &destination = m_parts.folders.externalDestinations()[index];
    QStringList sources;
    for (const ExternalTransferItem &item : destination.assignedItems)
        sources.append(resolveSymlinkDestinationPath(item.source.url));
    const std::optional<QString> selected = m_parts.library.selectedLibraryURL();
    // The count visits every link of every library and asks the disk about
    // the ones that may be another spelling of a source: off the main thread.
    QFuture<QList<AffectedLibrariesConfirmData::AffectedLibrary>> counting =
        QtConcurrent::run([records, sources, selected] {
            const SameFileIndex sourceFiles(sources);
            QList<AffectedLibrariesConfirmData::AffectedLibrary> affected;
            for (auto it = records.cbegin(); it != records.cend(); ++it) {
                if (selected && (it.key() == *selected || it->info.url == *selected))
                    continue;
                SameFileIndex::FolderIdentities folders;
                qint64 count = 0;
                for (const FCPMediaFile &link : it->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
                    if (!sourceFiles.positionsOfLinkTarget(link, folders).isEmpty())
                        ++count;
                if (count > 0)
                    affected.append({it->info.url, count});
            }
            return affected;
        });
    QList<AffectedLibrariesConfirmData::AffectedLibrary> affected = co_await counting;
    if (!self)
        co_return;
    if (m_parts.folders.externalDestinationIndex(destinationId) < 0)
        co_return;
    // Only what other libraries would see move is asked about.
    if (affected.isEmpty()) {
        startExternalTransfer(destinationId, mode, std::move(resolutions));
        co_return;
    }
    affected = AffectedLibrariesConfirmData::sortedByLibraryName(std::move(affected));
    const Page3ExternalDestination &now = *m_parts.folders.externalDestination(destinationId);
    qint64 skipped = 0;
    for (const ExternalTransferItem &item : now.assignedItems)
        if (resolutions.value(item.id, ConflictResolution::overwrite) == ConflictResolution::skip)
            ++skipped;
    m_pendingExternalResolutions = resolutions;
    setAffectedLibrariesConfirm(AffectedLibrariesConfirmData{QUuid::createUuid(), destinationId, now.name,
                                                             now.assignedItems.size() - skipped, affected});
}

void Page3ExternalMoves::confirmAffectedLibraries()
{
    if (!m_affectedLibrariesConfirm)
        return;
    // The mode as chosen now: the sheet may have stayed open while it changed.
    startExternalTransfer(m_affectedLibrariesConfirm->destinationId, m_externalTransferMode,
                          m_pendingExternalResolutions);
}

void Page3ExternalMoves::cancelAffectedLibraries()
{
    setAffectedLibrariesConfirm(std::nullopt);
    m_pendingExternalResolutions.clear();
}

// ---- the run ----

void Page3ExternalMoves::startExternalTransfer(const QUuid &destinationId, TransferMode mode,
                                           QHash<QUuid, ConflictResolution> resolutions)
{
    if (m_parts.activity.activeTransfer().kind != ActiveTransfer::Kind::none)
        return;
    const qsizetype index = m_parts.folders.externalDestinationIndex(destinationId);
    if (index < 0 || m_parts.folders.externalDestinations()[index].assignedItems.isEmpty())
        return;
    Page3ExternalDestination &destination = m_parts.folders.externalDestinationsForEdit()[index];
    // The written path only: the service refuses any spelling of a bundle
    // before it writes (and the run's results then say so per file).
    if (isInsideLibraryBundle(destination.url)) {
        m_parts.activity.setTransferError(localized(QStringLiteral("transfer_dest_inside_bundle_message")));
        return;
    }
    setAffectedLibrariesConfirm(std::nullopt);
    m_pendingExternalResolutions.clear();
    m_parts.activity.setActiveTransfer(ActiveTransfer::externalToExternal(destinationId));
    destination.transferState = FolderTransferState::transferring(0, QString());
    m_parts.folders.announceExternalDestinations();
    qint64 total = 0;
    for (const ExternalTransferItem &item : std::as_const(destination.assignedItems))
        total += std::max<qint64>(0, item.source.sizeBytes);
    m_parts.activity.beginTransferActivity(destinationId, destination.name, total);
    if (m_services.pauseMetadataPreloads)
        m_services.pauseMetadataPreloads();
    m_externalTransferCancelRequested->setValue(false);
    CancellationToken task;
    replaceTask(m_externalTransferTask, task);
    runExternalTransfer(ExternalRun{destinationId, destination.name, destination.url, mode,
                                    destination.assignedItems, std::move(resolutions)},
                        task); // detached; its token is the field's
}

void Page3ExternalMoves::cancelExternalTransfer()
{
    m_externalTransferCancelRequested->setValue(true);
    if (m_externalTransferTask)
        m_externalTransferTask->cancel();
}

QCoro::Task<> Page3ExternalMoves::runExternalTransfer(ExternalRun run, CancellationToken task)
{
    QPointer<Page3ExternalMoves> self(this);
    const QUuid destinationId = run.destinationId;
    ExternalToExternalTransferService::ItemStatusCallback onStatus =
        [this, self, destinationId](const ExternalTransferItem &item, const TransferFileStatus &status) {
            if (self)
                handleExternalItemStatus(destinationId, item.id, status);
        };
    FileJobControl job;
    job.cancel = task;
    job.onProgress = [this, self, destinationId](const FileJobProgress &progress) {
        if (self)
            handleExternalTransferProgress(destinationId, progress.done, progress.total, progress.item);
    };
    // The run's journal is on the disk before the first byte moves: a run
    // cut off half way is finished or rolled back at the next start.
    // (Not in a conditional expression: GCC 12 destroys its awaited
    // temporary twice.)
    FCPLibraryStorageManager::Records records;
    if (run.mode != TransferMode::backup) {
        records = co_await m_services.libraryStore.allLibraryDataLoaded();
        if (!self)
            co_return;
    }
    // A move takes the files from where the libraries' links lead, and they
    // follow by their records: a store file not read whole hides libraries
    // whose links would be left leading nowhere.
    if (run.mode == TransferMode::move && m_services.libraryStore.lastReadWasIncomplete()) {
        m_parts.activity.setTransferError(localized(QStringLiteral("transfer_libraries_unknown_message")));
        co_await followUpExternalTransfer(std::move(run), {});
        co_return;
    }
    QFuture<void> recovered = FileOperationJournal::whenRecoveryEnds();
    co_await recovered;
    if (!self)
        co_return;
    QFuture<std::shared_ptr<FileOperationJournal>> opening = QtConcurrent::run([run, records] {
        return FileOperationJournal::open(
            QStringLiteral("externalMove"),
            ExternalToExternalTransferService::journalEntries(run.items, run.folder, run.mode, run.resolutions,
                                                              records));
    });
    const std::shared_ptr<FileOperationJournal> journal = co_await opening;
    if (!self)
        co_return;
    if (!journal) {
        m_parts.activity.setTransferError(localized(QStringLiteral("file_operation_journal_failed")));
        co_await followUpExternalTransfer(std::move(run), {});
        co_return;
    }
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<ExternalToExternalTransferService::Run> transferring = ExternalToExternalTransferService::transfer(
        run.items, run.folder, run.mode, run.resolutions, std::move(onStatus), std::move(job), &m_services.clock,
        journal);
    ExternalToExternalTransferService::Run results = co_await std::move(transferring);
    // Every file has ended its step and its links follow it; the journal
    // stays until the records follow too (followUpExternalTransfer).
    journal->filesEnded();
    run.journal = journal;
    if (!self) {
        co_return;
    }
    if (results.refusal)
        m_parts.activity.setTransferError(results.refusal->message());
    results.cancelled = results.cancelled || task.isCancelled();
    co_await followUpExternalTransfer(std::move(run), std::move(results));
}


// ---- while the service works (the run above) ----

void Page3ExternalMoves::handleExternalTransferProgress(const QUuid &destinationId, qint64 completedBytes,
                                                    qint64 totalBytes, const QString &currentFileName)
{
    if (m_parts.externalAssignment.activeExternalDestinationId() != destinationId)
        return;
    m_parts.activity.reportTransferProgress(completedBytes, totalBytes, currentFileName);
}

void Page3ExternalMoves::handleExternalItemStatus(const QUuid &destinationId, const QUuid &itemId,
                                              const TransferFileStatus &status)
{
    if (m_parts.externalAssignment.activeExternalDestinationId() != destinationId)
        return;
    const qsizetype index = m_parts.folders.externalDestinationIndex(destinationId);
    if (index < 0)
        return;
    for (ExternalTransferItem &item : m_parts.folders.externalDestinationsForEdit()[index].assignedItems) {
        if (item.id == itemId) {
            item.status = status;
            m_parts.folders.announceExternalDestinations();
            return;
        }
    }
}

// ---- after the service returned ----

QCoro::Task<> Page3ExternalMoves::followUpExternalTransfer(ExternalRun run, ExternalToExternalTransferService::Run job)
{
    QPointer<Page3ExternalMoves> self(this);
    // A file that was already in the destination moved nowhere: nothing
    // links to a new place of it.
    QList<QPair<QString, QString>> mapping;
    QStringList movedSources;
    for (const ExternalTransferResult &result : std::as_const(job.results)) {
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
        outcome = co_await m_parts.relinkFollowUp.relinkOtherLibraries(mapping, QString(), movedSources);
        if (!self)
            co_return;
    }
    // The run's journal goes once the records it changed are on the disk.
    m_parts.relinkFollowUp.closeWhenDurable(std::exchange(run.journal, nullptr));
    finishExternalTransfer(run, job, outcome);
}

void Page3ExternalMoves::finishExternalTransfer(const ExternalRun &run, const ExternalToExternalTransferService::Run &job,
                                            const AutoRelinkOutcome &outcome)
{
    QSet<QString> donePaths;
    for (const ExternalTransferResult &result : job.results)
        if (result.success && result.newPath)
            donePaths.insert(result.oldPath);
    // What the cancel left undone reads as such, not as failed: the file it
    // interrupted and those it never reached.
    QList<ExternalTransferItem> undone;
    QSet<QString> undonePaths;
    QSet<QUuid> undoneIds;
    for (const ExternalTransferItem &item : run.items) {
        const FileJobItem *jobItem = job.item(item.id);
        if (jobItem && jobItem->outcome == FileJobOutcome::undone) {
            undone.append(item);
            undonePaths.insert(item.source.url);
            undoneIds.insert(item.id);
        }
    }
    QList<ExternalTransferResult> ended = job.results;
    ended.removeIf([&](const ExternalTransferResult &r) { return !r.success && undonePaths.contains(r.oldPath); });
    const qsizetype index = m_parts.folders.externalDestinationIndex(run.destinationId);
    if (index >= 0) {
        Page3ExternalDestination &destination = m_parts.folders.externalDestinationsForEdit()[index];
        destination.assignedItems.removeIf(
            [&](const ExternalTransferItem &item) { return donePaths.contains(item.source.url); });
        for (ExternalTransferItem &item : destination.assignedItems)
            if (undoneIds.contains(item.id))
                item.status = TransferFileStatus::pending();
        destination.transferState = FolderTransferState::completed();
        m_parts.folders.announceExternalDestinations();
        m_parts.assignment.rebuildAssignedIds();
    }
    m_parts.activity.setActiveTransfer(ActiveTransfer::none());
    m_parts.activity.resetTransferActivity();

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
    summary.wasCancelled = job.cancelled;
    summary.totalBytes = ExternalCopySummary::transferredBytes(run.items, ended);
    if (index >= 0)
        summary.destinationURL = m_parts.folders.externalDestinations()[index].url;
    summary.relinkFailures = outcome.failures;
    m_parts.activity.presentTransferResult(TransferResultData::fromPage3External(summary));
    m_lastExternalSummary = summary;

    m_externalTransferTask.reset();
    if (m_services.resumeMetadataPreloads)
        m_services.resumeMetadataPreloads();
    emit externalTransferFinished();
}

} // namespace rc

// The library-to-folder transfer: conflicts, the run with its progress, the
// result, and what follows a move.
#include "pages/management/Page3Transfer.h"

#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3TransferActivity.h"

#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "core/PublishedField.h"
#include "fileops/FileJob.h"
#include "fileops/FileTransferService.h"
#include "core/StandardizedPath.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// Each file's size as its source reads now (a link's by its target), by id.
QHash<QUuid, qint64> sizesOf(const QList<TransferFileItem> &files)
{
    QHash<QUuid, qint64> sizes;
    for (const TransferFileItem &item : files)
        sizes.insert(item.id, std::max<qint64>(0, resolvedSourceSizeOf(item.sourceFile)));
    return sizes;
}

} // namespace

Page3Transfer::Page3Transfer(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

void Page3Transfer::setTransferMode(TransferMode mode)
{
    publishIfChanged(this, m_transferMode, mode, &Page3Transfer::transferModeChanged);
}

void Page3Transfer::cancelConflictScan()
{
    cancelTask(m_conflictScanTask);
}

void Page3Transfer::cancelTasks()
{
    cancelTask(m_conflictScanTask);
    cancelTask(m_transferTask);
}

std::optional<QUuid> Page3Transfer::activeTransferDestinationId() const
{
    if (m_parts.activity.activeTransfer().kind == ActiveTransfer::Kind::libraryToExternal)
        return m_parts.activity.activeTransfer().destinationId;
    return std::nullopt;
}

void Page3Transfer::startTransfer(const QUuid &destinationId)
{
    // After the drops that came before it, which may still be checking
    // their card's folder.
    QPointer<Page3Transfer> self(this);
    std::function<void()> start = [self, destinationId] {
        if (self)
            self->startCheckedTransfer(destinationId);
    };
    const std::optional<QUuid> checked = destinationId;
    m_parts.assignment.inAssignmentOrder(checked, std::move(start)); // detached
}

void Page3Transfer::startCheckedTransfer(const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    const TransferDestination &destination = m_parts.folders.destinations()[index];
    if (destination.assignedFiles.isEmpty())
        return;
    m_services.logEvent(AnalyticsEvent::p3TransferStarted,
                        {{QStringLiteral("file_count"), destination.assignedFiles.size()}});
    if (destination.transferState.kind == FolderTransferState::Kind::transferring)
        return;
    CancellationToken task;
    replaceTask(m_conflictScanTask, task);
    runConflictScan(destinationId, task); // detached; its token is the field's
}

QCoro::Task<> Page3Transfer::runConflictScan(QUuid destinationId, CancellationToken task)
{
    QPointer<Page3Transfer> self(this);
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        co_return;
    const QList<TransferFileItem> files = m_parts.folders.destinations()[index].assignedFiles;
    const QString folder = m_parts.folders.destinations()[index].url;
    // Everything a co_await expression needs is named first, never a
    // temporary of it: GCC 12 destroys those twice.
    QFuture<QList<ConflictItem>> scanning = QtConcurrent::run(&FileTransferService::detectConflicts, files, folder);
    const QList<ConflictItem> conflicts = co_await scanning;
    if (!self || task.isCancelled())
        co_return;
    m_conflictScanTask.reset();
    if (conflicts.isEmpty()) {
        QHash<QUuid, ConflictResolution> none;
        co_await runTransfer(destinationId, std::move(none));
        co_return;
    }
    QList<ConflictRow> rows;
    for (const ConflictItem &conflict : conflicts) {
        rows.append(ConflictRow{conflict.id, conflict.sourceFile.name, conflict.sourceFile.mediaType,
                                conflict.resolvedSourceSize, conflict.existingFileSize, conflict.existingFileDate,
                                ConflictResolution::overwrite});
    }
    m_parts.conflictSheet.setPendingConflictTransfer(Page3PendingConflictTransfer{
        Page3PendingConflictTransfer::Kind::libraryToExternal, destinationId, TransferMode::backup,
        qint64(files.size())});
    m_parts.conflictSheet.setConflictNonConflictCount(files.size() - rows.size());
    m_parts.conflictSheet.setConflictRows(std::move(rows));
    m_parts.conflictSheet.setShowConflictSheet(true);
}

QCoro::Task<> Page3Transfer::resumeAfterConflicts(Page3PendingConflictTransfer pending,
                                                  QHash<QUuid, ConflictResolution> resolutions, qint64 skipped)
{
    QPointer<Page3Transfer> self(this);
    const bool present = co_await m_parts.polling.verifyDestinationFolder(pending.destinationId);
    if (!self || !present)
        co_return;
    if (skipped == pending.totalFileCount) {
        m_parts.activity.setTransferError(localized(QStringLiteral("no_files_to_transfer")));
        co_return;
    }
    runTransfer(pending.destinationId, std::move(resolutions)); // detached
}

QCoro::Task<> Page3Transfer::runTransfer(QUuid destinationId, QHash<QUuid, ConflictResolution> resolutions)
{
    // One page 3 run at a time, whatever its kind.
    if (m_parts.activity.activeTransfer().kind != ActiveTransfer::Kind::none)
        co_return;
    qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        co_return;
    QPointer<Page3Transfer> self(this);
    const QList<TransferFileItem> files = m_parts.folders.destinations()[index].assignedFiles;
    const QString folder = m_parts.folders.destinations()[index].url;
    const QString folderName = m_parts.folders.destinations()[index].name;
    const TransferMode mode = m_transferMode;
    const std::optional<QString> libraryURL = m_parts.library.currentLibraryPath();
    const std::optional<StoredLibraryData> &stored = m_parts.library.storedData();
    const std::optional<QString> libraryName = stored ? std::optional<QString>(stored->info.name) : std::nullopt;

    m_parts.activity.setActiveTransfer(ActiveTransfer::libraryToExternal(destinationId));
    m_transferCancelRequested->setValue(false);
    if (m_services.pauseMetadataPreloads)
        m_services.pauseMetadataPreloads();
    m_parts.folders.destinationsForEdit()[index].transferState = FolderTransferState::transferring(0, QString());
    // The marks tell of this run: the last run's are gone as it starts.
    for (TransferFileItem &item : m_parts.folders.destinationsForEdit()[index].assignedFiles)
        item.status = TransferFileStatus::pending();
    m_parts.folders.announceDestinations();
    CancellationToken task;
    replaceTask(m_transferTask, task);

    // A file the user chose to skip is neither moved nor counted.
    QList<TransferFileItem> moving;
    for (const TransferFileItem &item : files)
        if (resolutions.value(item.id, ConflictResolution::overwrite) != ConflictResolution::skip)
            moving.append(item);
    QFuture<QHash<QUuid, qint64>> measuring = QtConcurrent::run(&sizesOf, moving);
    const QHash<QUuid, qint64> sizes = co_await measuring;
    qint64 totalBytes = 0;
    for (qint64 size : sizes)
        totalBytes += size;
    if (!self)
        co_return;
    m_parts.activity.beginTransferActivity(destinationId, folderName, totalBytes);

    FileTransferService::Callbacks callbacks;
    FileJobControl job;
    job.cancel = task;
    job.onProgress = [this, self, destinationId](const FileJobProgress &progress) {
        if (!self || m_parts.activity.activeTransfer() != ActiveTransfer::libraryToExternal(destinationId))
            return;
        m_parts.activity.reportTransferProgress(progress.done, progress.total, progress.item);
    };
    callbacks.onFileStatus = [this, self, destinationId](const QUuid &fileId, const TransferFileStatus &status) {
        if (!self)
            return;
        QHash<QUuid, TransferFileStatus> updates = m_parts.activity.activityState().fileStatusUpdates();
        updates.insert(fileId, status);
        m_parts.activity.activityState().setFileStatusUpdates(std::move(updates));
        const qsizetype at = m_parts.folders.destinationIndex(destinationId);
        if (at < 0)
            return;
        for (TransferFileItem &item : m_parts.folders.destinationsForEdit()[at].assignedFiles) {
            if (item.id == fileId)
                item.status = status;
        }
    };
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<FileTransferService::Run> transferring = m_services.transferService.transferFiles(
        files, folder, mode, resolutions, std::move(callbacks), std::move(job));
    FileTransferService::Run run = co_await std::move(transferring);
    if (!self)
        co_return;
    if (run.refusal)
        m_parts.activity.setTransferError(run.refusal->message());

    const bool cancelled = run.cancelled || task.isCancelled();
    index = m_parts.folders.destinationIndex(destinationId);
    if (index >= 0) {
        m_parts.folders.destinationsForEdit()[index].transferState =
            cancelled ? FolderTransferState::cancelled() : FolderTransferState::completed();
        m_parts.folders.announceDestinations();
    }
    if (m_parts.activity.activeTransfer() == ActiveTransfer::libraryToExternal(destinationId))
        m_parts.activity.setActiveTransfer(ActiveTransfer::none());
    m_transferTask.reset();
    m_parts.activity.resetTransferActivity();
    if (m_services.resumeMetadataPreloads)
        m_services.resumeMetadataPreloads();
    if (!cancelled)
        m_services.logEvent(AnalyticsEvent::p3TransferCompleted);

    TransferResultData result;
    result.id = QUuid::createUuid();
    result.status = cancelled ? TransferResultData::Status::cancelled
                              : (run.hasFailures()
                                     ? TransferResultData::Status::partial
                                     : TransferResultData::Status::success);
    result.sourceIcon = TransferResultData::DestinationIcon::libraryFile(libraryURL.value_or(QString()));
    result.sourceName = UiText::plain(libraryName.value_or(QString()));
    result.destinationIcon = TransferResultData::DestinationIcon::folder(TransferResultData::FolderTint::purple);
    result.destinationName = folderName;
    result.destinationURL = folder;
    // What was done, not what was planned: a cancel or a failure leaves the rest.
    result.totalBytes = 0;
    QStringList arrived;
    QList<QPair<QString, QString>> moves;
    qint64 alreadyThere = 0;
    for (const TransferResult &done : std::as_const(run.results)) {
        if (done.alreadyThere) {
            // Nothing to copy or move: its row says where it already is.
            const QString place = done.sourceFile.symlinkTarget
                ? resolveSymlinkDestinationPath(*done.sourceFile.symlinkTarget, done.sourceFile.url)
                : done.sourceFile.url;
            result.successItems.append({done.id, done.fileName, place, std::nullopt});
            ++alreadyThere;
            continue;
        }
        if (run.outcomeOf(done.sourceFile.id) == FileJobOutcome::succeeded) {
            result.successItems.append({done.id, done.fileName, done.destinationURL.value_or(QString()), std::nullopt});
            result.totalBytes += sizes.value(done.sourceFile.id, std::max<qint64>(0, done.sourceFile.sizeBytes));
            if (done.destinationURL) {
                arrived.append(*done.destinationURL);
                if (mode != TransferMode::backup)
                    moves.append({done.oldTargetPath.value_or(done.sourceFile.url), *done.destinationURL});
            }
        }
    }
    // Skipped by the user's choice or found done already: no failure. What
    // a cancel left undone (the file it interrupted too) did not fail.
    for (const TransferFileItem &item : files) {
        const FileJobItem *ended = run.item(item.id);
        if (!ended || ended->outcome == FileJobOutcome::undone) {
            result.cancelledItems.append({item.id, item.sourceFile.name, item.sourceFile.url, std::nullopt});
            continue;
        }
        if (isFailure(ended->outcome)) {
            const QString error = ended->error ? ended->error->text : QString();
            result.failedItems.append({item.id, item.sourceFile.name, item.sourceFile.url,
                                       error.isEmpty() ? std::nullopt : std::optional<QString>(error)});
        }
    }
    result.successCount = result.successItems.size();
    result.failedCount = result.failedItems.size();
    result.title = TransferResultData::outcomeTitle(
        result.status, result.successCount,
        {QStringLiteral("transfer_result_completed"), QStringLiteral("transfer_result_partial"),
         QStringLiteral("transfer_result_failed"), QStringLiteral("transfer_result_cancelled")});
    if (alreadyThere >= 1)
        result.extraRows.append({QUuid::createUuid(), QStringLiteral("checkmark.circle"),
                                 TransferResultData::RowTint::info,
                                 UiText::fromKey(QStringLiteral("transfer_result_already_there %lld"), {alreadyThere})});
    if (!result.cancelledItems.isEmpty()) {
        // Left undone, not failed: the card shows them waiting again.
        QSet<QUuid> undoneIds;
        for (const TransferResultData::FileRow &row : std::as_const(result.cancelledItems))
            undoneIds.insert(row.id);
        if (const qsizetype at = m_parts.folders.destinationIndex(destinationId); at >= 0) {
            for (TransferFileItem &item : m_parts.folders.destinationsForEdit()[at].assignedFiles)
                if (undoneIds.contains(item.id))
                    item.status = TransferFileStatus::pending();
            m_parts.folders.announceDestinations();
        }
    }
    const bool libraryChanged = mode != TransferMode::backup && !moves.isEmpty() && libraryURL;
    result.reanalysis = libraryChanged ? TransferResultData::Reanalysis::library(*libraryURL)
                                       : TransferResultData::Reanalysis::none();
    m_parts.activity.presentTransferResult(result);

    if (libraryChanged) {
        const QString transferred = *libraryURL;
        // Other libraries' links to a file that moved away follow it, and so
        // do their records. A relocate leaves the file where it was: they
        // keep leading to it, and only the library's own entry changed.
        if (mode == TransferMode::move) {
            QStringList movedAway;
            for (const auto &move : std::as_const(moves))
                movedAway.append(move.first);
            co_await m_parts.relinkFollowUp.relinkOtherLibraries(moves, transferred, movedAway,
                                          QStringLiteral("[FileTransfer.updateOther]"));
            if (!self)
                co_return;
        }
        co_await m_parts.reanalysis.reanalyzeLibraries(transferred);
        if (!self)
            co_return;
    }
    if (libraryURL && !arrived.isEmpty() && m_services.syncAddedFiles) {
        const QString transferred = *libraryURL;
        const std::optional<StoredLibraryData> noPrevious;
        const QStringList noneRemoved;
        if (std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(transferred))
            co_await m_services.syncAddedFiles(transferred, *record, noPrevious, arrived, noneRemoved);
        if (!self)
            co_return;
    }
    // The run's journal goes once the records it changed are on the disk.
    m_parts.relinkFollowUp.closeWhenDurable(run.journal);
    emit transferFinished();
}

void Page3Transfer::cancelTransfer()
{
    m_services.logEvent(AnalyticsEvent::p3TransferCancelled);
    if (m_transferTask)
        m_transferTask->cancel();
    m_transferCancelRequested->setValue(true);
    if (const std::optional<QUuid> id = activeTransferDestinationId()) {
        const qsizetype index = m_parts.folders.destinationIndex(*id);
        if (index >= 0) {
            m_parts.folders.destinationsForEdit()[index].transferState = FolderTransferState::cancelled();
            m_parts.folders.announceDestinations();
        }
    }
    m_parts.activity.setActiveTransfer(ActiveTransfer::none());
    m_parts.activity.activityState().setActiveTransferState(std::nullopt);
    m_parts.activity.activityState().setFileStatusUpdates({});
}

} // namespace rc

// One run of the library embed queue: the start, the run through the embed
// service with its statuses and progress, and what follows it (the queue,
// the selections, other stores and libraries, the re-analysis, the result
// sheet and the integrity alert).
#include "pages/management/Page3EmbedRun.h"

#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"

#include "appservices/AppPreferences.h"
#include "core/Clock.h"
#include "core/JsonCoding.h"
#include "core/PublishedField.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/LibraryEmbedValidator.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "fileops/LinkingLibraries.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

LibrarySymlinkEmbedService::PermanentDeletion permanentDeletionFor(NASDeletePolicy policy)
{
    switch (policy) {
    case NASDeletePolicy::neverDelete:
        return LibrarySymlinkEmbedService::PermanentDeletion::never;
    case NASDeletePolicy::autoPermanent:
        return LibrarySymlinkEmbedService::PermanentDeletion::always;
    case NASDeletePolicy::askEachTime:
        break;
    }
    // Asked once before anything is removed for good, listing those files:
    // a policy named "ask each time" never deletes without asking.
    return LibrarySymlinkEmbedService::PermanentDeletion::ask;
}

// A run whose page went (the end of the process) before its library was
// read again: the next start reads it from what the journal names.
void leaveJournalForRecovery(const std::shared_ptr<FileOperationJournal> &journal)
{
    if (journal)
        journal->leaveForRecovery();
}

} // namespace

Page3EmbedRun::Page3EmbedRun(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

void Page3EmbedRun::setLibraryEmbedIntegrityAlert(std::optional<LibraryEmbedIntegrityAlertData> alert)
{
    publish(this, m_libraryEmbedIntegrityAlert, std::move(alert), &Page3EmbedRun::libraryEmbedIntegrityAlertChanged);
}

void Page3EmbedRun::setPermanentDeletionQuestion(std::function<QCoro::Task<bool>(QStringList paths)> ask)
{
    m_permanentDeletionQuestion = std::move(ask);
}

void Page3EmbedRun::setSyncDeletedFiles(std::function<QCoro::Task<>(QStringList deletedFiles)> sync)
{
    m_syncDeletedFiles = std::move(sync);
}

void Page3EmbedRun::startLibraryEmbedRun(LibraryEmbedQueueState state, std::optional<EmbedDeletionWarning> answered)
{
    const LibraryEmbedMode mode = state.embedMode;
    m_parts.activity.setActiveTransfer(ActiveTransfer::externalToLibrary());
    if (m_parts.embedQueue.libraryEmbedState()) {
        LibraryEmbedQueueState running = *m_parts.embedQueue.libraryEmbedState();
        running.runState = FolderTransferState::transferring(0, QString());
        m_parts.embedQueue.setLibraryEmbedState(std::move(running));
    }
    qint64 total = 0;
    for (const LibraryEmbedQueueItem &item : std::as_const(state.queue))
        total += std::max<qint64>(0, item.sourceFile.sizeBytes);
    m_parts.activity.beginTransferActivity(Page3EmbedQueue::embedQueueDestinationId(), state.libraryDisplayName,
                                           total);
    m_embedCancelRequested->setValue(false);
    m_parts.embedQueue.setLibraryEmbedNotice(std::nullopt);
    if (m_services.pauseMetadataPreloads)
        m_services.pauseMetadataPreloads();
    CancellationToken task;
    replaceTask(m_embedTask, task);
    performLibraryEmbed(std::move(state), mode, std::move(answered), task); // detached; its token is the field's
}

void Page3EmbedRun::cancelLibraryEmbed()
{
    m_embedCancelRequested->setValue(true);
    if (m_embedTask)
        m_embedTask->cancel();
}

QCoro::Task<> Page3EmbedRun::performLibraryEmbed(LibraryEmbedQueueState state, LibraryEmbedMode mode,
                                                  std::optional<EmbedDeletionWarning> answered, CancellationToken task)
{
    QPointer<Page3EmbedRun> self(this);
    // The warning names its files by the target path it was built from.
    QSet<QString> onlyCopies;
    QHash<QString, QString> replacements;
    if (answered) {
        for (const EmbedDeletionWarning::RedItem &item : std::as_const(answered->red))
            onlyCopies.insert(item.externalPath);
        for (const EmbedDeletionWarning::YellowItem &item : std::as_const(answered->yellow))
            replacements.insert(item.externalPath, item.replacementLocation);
    }
    QList<LibrarySymlinkEmbedService::Input> inputs;
    for (const LibraryEmbedQueueItem &item : std::as_const(state.queue)) {
        LibrarySymlinkEmbedService::Input input{item.sourceFile};
        if (answered && mode == LibraryEmbedMode::moveAndDelete) {
            const QString target = LibraryEmbedValidator::resolvedTargetURL(item.sourceFile).value_or(QString());
            input.keepExternal = onlyCopies.contains(target);
            if (const auto replacement = replacements.constFind(target); replacement != replacements.cend())
                input.replacementPath = *replacement;
        }
        inputs.append(std::move(input));
    }
    LibrarySymlinkEmbedService::Callbacks callbacks;
    callbacks.onFileStatus = [this, self](const QUuid &fileId, const TransferFileStatus &status) {
        if (self)
            updateEmbedItemStatus(fileId, status);
    };
    FileJobControl job;
    job.cancel = task;
    job.onProgress = [this, self](const FileJobProgress &progress) {
        if (self && m_parts.activity.activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary)
            m_parts.activity.reportTransferProgress(progress.done, progress.total, progress.item);
    };
    callbacks.confirmPermanent = [self](QStringList paths) -> QCoro::Task<bool> {
        if (!self || !self->m_permanentDeletionQuestion)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->m_permanentDeletionQuestion(std::move(paths));
    };
    LibrarySymlinkEmbedService service(m_services.libraryStore, m_services.clock);
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice (the cancel check's function was freed twice per run).
    QCoro::Task<LibrarySymlinkEmbedService::RunResult> running =
        service.embed(inputs, mode, permanentDeletionFor(m_services.preferences.nasDeletePolicy()),
                      std::move(job), callbacks);
    LibrarySymlinkEmbedService::RunResult answer = co_await std::move(running);
    if (!self) {
        leaveJournalForRecovery(answer.journal);
        co_return;
    }
    co_await finishLibraryEmbed(std::move(state), std::move(answer));
}

void Page3EmbedRun::updateEmbedItemStatus(const QUuid &itemId, const TransferFileStatus &status)
{
    if (!m_parts.embedQueue.libraryEmbedState())
        return;
    LibraryEmbedQueueState state = *m_parts.embedQueue.libraryEmbedState();
    for (LibraryEmbedQueueItem &item : state.queue) {
        if (item.id == itemId) {
            item.status = status;
            m_parts.embedQueue.setLibraryEmbedState(std::move(state));
            return;
        }
    }
}

QCoro::Task<> Page3EmbedRun::finishLibraryEmbed(LibraryEmbedQueueState state,
                                                 LibrarySymlinkEmbedService::RunResult answer)
{
    QPointer<Page3EmbedRun> self(this);
    const QSet<QUuid> succeeded = LibrarySymlinkEmbedService::succeededFileIDs(answer.results);
    QHash<QUuid, FCPMediaFile> queued;
    if (m_parts.embedQueue.libraryEmbedState())
        for (const LibraryEmbedQueueItem &item : std::as_const(m_parts.embedQueue.libraryEmbedState()->queue))
            queued.insert(item.id, item.sourceFile);
    LibraryEmbedSummary summary;
    summary.id = QUuid::createUuid();
    summary.libraryURL = state.libraryURL;
    summary.libraryDisplayName = state.libraryDisplayName;
    QSet<QUuid> reached;
    for (const LibrarySymlinkEmbedService::FileResult &result : std::as_const(answer.results)) {
        const auto file = queued.constFind(result.fileID);
        if (answer.outcomeOf(result.fileID) == FileJobOutcome::undone)
            continue; // left undone below, with the files never started
        reached.insert(result.fileID);
        (result.success ? summary.successCount : summary.failedCount) += 1;
        if (file == queued.cend())
            continue;
        if (result.success) {
            summary.successItems.append({file->id, file->name, file->url, std::nullopt});
            summary.totalBytes += std::max<qint64>(0, file->sizeBytes);
        } else {
            summary.failedItems.append({file->id, file->name, file->url, result.error});
        }
    }
    summary.wasCancelled = answer.cancelled;
    if (answer.cancelled)
        for (const LibraryEmbedQueueItem &item : std::as_const(state.queue))
            if (!reached.contains(item.sourceFile.id))
                summary.undoneItems.append(
                    {item.sourceFile.id, item.sourceFile.name, item.sourceFile.url, std::nullopt});
    summary.deletedCount = answer.deletedPaths.size();
    summary.failedDeletionCount = answer.failedDeletionPaths.size();
    summary.keptByPolicyCount = answer.keptByPolicyPaths.size();
    summary.keptInUseCount = answer.keptInUsePaths.size();
    summary.keptChangedCount = answer.keptChangedPaths.size();
    summary.keptUnknownUseCount = answer.keptUnknownUsePaths.size();

    m_parts.selection.forgetSelectedFiles(succeeded);
    // An embedded file is the library's own now: no external card moves it.
    bool externalChanged = false;
    for (Page3ExternalDestination &destination : m_parts.folders.externalDestinationsForEdit())
        externalChanged |= destination.assignedItems.removeIf([&](const ExternalTransferItem &item) {
            return succeeded.contains(item.source.id);
        }) > 0;
    if (externalChanged)
        m_parts.folders.announceExternalDestinations();
    if (m_parts.embedQueue.libraryEmbedState()) {
        LibraryEmbedQueueState after = *m_parts.embedQueue.libraryEmbedState();
        after.queue.removeIf([&](const LibraryEmbedQueueItem &item) { return succeeded.contains(item.id); });
        // Left undone, not failed: the file the cancel interrupted waits again.
        for (LibraryEmbedQueueItem &item : after.queue)
            if (answer.cancelled && answer.outcomeOf(item.sourceFile.id) == FileJobOutcome::undone)
                item.status = TransferFileStatus::pending();
        after.runState = answer.cancelled ? FolderTransferState::cancelled() : FolderTransferState::completed();
        m_parts.embedQueue.setLibraryEmbedState(std::move(after));
    }
    m_parts.assignment.rebuildAssignedIds();
    m_parts.activity.resetTransferActivity();
    m_parts.activity.setActiveTransfer(ActiveTransfer::none());

    if (!answer.deletedPaths.isEmpty()) {
        co_await markEmbeddedSourcesBrokenInOtherLibraries(answer.deletedPaths, state.libraryURL);
        if (!self) {
            leaveJournalForRecovery(answer.journal);
            co_return;
        }
        if (m_syncDeletedFiles)
            co_await m_syncDeletedFiles(answer.deletedPaths);
        if (!self) {
            leaveJournalForRecovery(answer.journal);
            co_return;
        }
    }
    m_services.page3Snapshots.removeSnapshot(state.libraryURL);
    m_services.relinkSnapshots.removeSnapshot(state.libraryURL);
    // Detached: it outlives the run.
    reanalyzeThenCloseJournal(state.libraryURL, std::move(answer.journal));

    m_parts.activity.presentTransferResult(TransferResultData::fromLibraryEmbed(summary));
    m_lastEmbedSummary = summary;
    m_parts.embedQueue.setLibraryEmbedNotice(std::nullopt);

    QList<LibraryEmbedSummaryItem> affected;
    bool needsCheck = false;
    for (const LibrarySymlinkEmbedService::FileResult &result : std::as_const(answer.results)) {
        if (!result.requiresIntegrityCheck)
            continue;
        needsCheck = true;
        if (const auto file = queued.constFind(result.fileID); file != queued.cend())
            affected.append({file->id, file->name, file->url, result.error});
    }
    if (needsCheck)
        setLibraryEmbedIntegrityAlert(LibraryEmbedIntegrityAlertData{QUuid::createUuid(), state.libraryURL, affected});
    m_embedTask.reset();
    if (m_services.resumeMetadataPreloads)
        m_services.resumeMetadataPreloads();
    emit embedRunFinished();
}

QCoro::Task<> Page3EmbedRun::reanalyzeThenCloseJournal(QString libraryURL,
                                                       std::shared_ptr<FileOperationJournal> journal)
{
    QPointer<Page3EmbedRun> self(this);
    QCoro::Task<bool> analysing = m_parts.reanalysis.reanalyzeTransferredLibrary(libraryURL, {}, {}, std::nullopt);
    const bool recorded = co_await std::move(analysing);
    // Without a new record the stored one still names the links: the next
    // start reads the library again from what the journal names.
    if (!self || !recorded) {
        leaveJournalForRecovery(journal);
        co_return;
    }
    m_parts.relinkFollowUp.closeWhenDurable(std::move(journal));
}

QCoro::Task<> Page3EmbedRun::markEmbeddedSourcesBrokenInOtherLibraries(QStringList deletedSourcePaths,
                                                                        QString embeddedLibraryPath)
{
    QPointer<Page3EmbedRun> self(this);
    FCPLibraryStorageManager::Records records = co_await m_services.libraryStore.allLibraryDataLoaded();
    if (!self)
        co_return;
    records.remove(embeddedLibraryPath);
    // However a library's link spells the source (relative, through a
    // linked folder, decomposed): the index knows only one spelling.
    QFuture<LinkingLibraries> finding = QtConcurrent::run(
        [records, deletedSourcePaths] { return LinkingLibraries::find(records, deletedSourcePaths); });
    const LinkingLibraries linking = co_await finding;
    if (!self)
        co_return;
    for (auto it = linking.linkIdsByLibrary.cbegin(); it != linking.linkIdsByLibrary.cend(); ++it) {
        const QString &libraryPath = it.key();
        // The record as it is now: one saved meanwhile keeps its changes.
        std::optional<StoredLibraryData> record = m_services.libraryStore.libraryData(libraryPath);
        if (!record || !record->symbolicLinkFiles)
            continue;
        QSet<QString> broken = record->brokenSymlinkIds.value_or(QSet<QString>());
        qint64 newlyBroken = 0;
        for (const FCPMediaFile &link : std::as_const(*record->symbolicLinkFiles)) {
            const QString text = json::uuidText(link.id);
            if (it->contains(link.id) && !broken.contains(text)) {
                broken.insert(text);
                ++newlyBroken;
            }
        }
        if (newlyBroken == 0)
            continue;
        record->brokenSymlinkIds = broken;
        if (record->validSymlinkCount)
            record->validSymlinkCount = std::max<qint64>(0, *record->validSymlinkCount - newlyBroken);
        m_services.libraryStore.saveLibraryData(libraryPath, *record);
        emit m_services.eventBus.storageUpdated(
            StorageUpdateEvent{libraryPath, *record, StorageUpdateSource::page3Self});
        m_services.page3Snapshots.removeSnapshot(libraryPath);
        m_services.relinkSnapshots.removeSnapshot(libraryPath);
    }
}

} // namespace rc

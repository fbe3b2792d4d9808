#include "fileops/ExternalToExternalTransferService.h"

#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "fileops/OverwriteSetAside.h"
#include "fileops/SameFileIndex.h"
#include "platform/EntryIdentity.h"
#include "platform/HeldFolder.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <cerrno>

namespace rc {

QString ExternalTransferError::description() const
{
    switch (kind) {
    // The Korean words are the catalog's keys: the row reads in the window's
    // language.
    case Kind::sourceMissing:
        return localized(QStringLiteral("외부 소스 파일을 찾을 수 없습니다: ")) + name;
    case Kind::destinationExists:
        return localized(QStringLiteral("도착지에 동일 이름의 파일이 이미 존재합니다: ")) + name;
    }
    return name;
}

namespace ExternalToExternalTransferService {
namespace {

const QString kExternalToExternalTransferServiceTag = QStringLiteral("[ExternalToExternalTransfer]");


// An item's failure: our own check's text or the platform's.
struct ItemFailure {
    QString plain;       // for the log line
    QString description; // for the row and the status
    FileJobErrorCode code = FileJobErrorCode::copyFailed;
    FileJobOutcome outcome = FileJobOutcome::failed;
};

// Whether the file at the destination's name is the source itself, reached
// through its own folder or another spelling of it (a linked folder, a hard
// link, another letter case on a case-insensitive volume). Replacing it
// would take the source for the file to replace.
bool isTheSource(const QString &destinationFile, const QString &source)
{
    const auto existing = platform::entryIdentity(destinationFile);
    return existing && existing == platform::entryIdentity(source);
}

// A file's end in the journal: its bytes in place and its links turned to
// them at once, or (a failure, which the step rolled back) nothing to do.
void recordStep(FileOperationJournal &journal, const QString &source, TransferMode mode, bool succeeded)
{
    const qsizetype index = journal.indexOf(source);
    if (index < 0)
        return;
    if (succeeded) {
        journal.markPlaced(index);
        if (mode != TransferMode::backup)
            journal.repointLinks(index, kExternalToExternalTransferServiceTag);
    }
    journal.markDone(index);
}

} // namespace

QList<JournalEntry> journalEntries(const QList<ExternalTransferItem> &items, const QString &destination,
                                   TransferMode mode, const QHash<QUuid, ConflictResolution> &choices,
                                   const FCPLibraryStorageManager::Records &records)
{
    QList<JournalEntry> entries;
    QStringList sources;
    for (const ExternalTransferItem &item : items) {
        if (choices.value(item.id, ConflictResolution::overwrite) == ConflictResolution::skip)
            continue;
        JournalEntry entry;
        entry.source = item.source.url;
        entry.destination = pathInFolder(destination, item.source.name);
        entry.removesSource = mode == TransferMode::move;
        entry.partialFolders = {destination};
        entries.append(entry);
        sources.append(resolveSymlinkDestinationPath(item.source.url));
    }
    if (mode == TransferMode::backup || entries.isEmpty())
        return entries;
    const SameFileIndex index(sources);
    SameFileIndex::FolderIdentities folders;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        for (const FCPMediaFile &link : it->symbolicLinkFiles.value_or(QList<FCPMediaFile>())) {
            const QList<qsizetype> positions = index.positionsOfLinkTarget(link, folders);
            if (positions.isEmpty())
                continue;
            const auto text = platform::symbolicLinkDestination(link.url);
            if (!text)
                continue;
            entries[positions.first()].links.append({link.url, *text});
        }
    }
    return entries;
}

QList<ExternalConflictItem> detectConflicts(const QList<ExternalTransferItem> &items, const QString &destination)
{
    QList<ExternalConflictItem> conflicts;
    for (const ExternalTransferItem &item : items) {
        const QString destinationFile = pathInFolder(destination, item.source.name);
        if (!platform::existsFollowingLinks(destinationFile) || isTheSource(destinationFile, item.source.url))
            continue;
        ExternalConflictItem conflict;
        conflict.id = item.id;
        conflict.source = item.source;
        conflict.destinationURL = destinationFile;
        if (const auto attributes = platform::entryAttributes(destinationFile)) {
            conflict.existingFileSize = attributes->size;
            conflict.existingFileDate = QDateTime::fromMSecsSinceEpoch(attributes->modifiedMs, Qt::UTC);
        }
        conflicts.append(conflict);
    }
    return conflicts;
}

FileResult transferFile(bool overwrite, const QString &destinationFile, TransferMode mode, const QString &source,
                        const CancellationToken &stopCopy, ByteProgressBox *box, const HeldFolderPtr &folder)
{
    if (folder && !folder->isStillAtItsPath())
        return std::unexpected(platform::fileOperationError(ENOENT, destinationFile,
                                                            localized(QStringLiteral("transfer_destination_changed"))));
    std::optional<OverwriteSetAside> aside;
    if (overwrite) {
        auto setAside = OverwriteSetAside::of(destinationFile, folder);
        if (!setAside)
            return std::unexpected(setAside.error());
        aside = *setAside;
    }
    const std::optional<QString> name = folder ? folder->nameOf(destinationFile) : std::nullopt;
    if (name ? platform::entryExistsIn(*folder, *name) : platform::entryExists(destinationFile)) {
        return std::unexpected(platform::fileOperationError(
            EEXIST, destinationFile,
            ExternalTransferError{ExternalTransferError::Kind::destinationExists, QFileInfo(destinationFile).fileName()}
                .description()));
    }
    FileResult result = mode == TransferMode::move
                            ? moveFileWithProgress(source, destinationFile, stopCopy, box, folder)
                            : copyFileWithProgress(source, destinationFile, false, stopCopy, box, nullptr, folder);
    if (aside) {
        // A move whose copy stands but whose source could not go still
        // failed: the replaced file comes back only where the name is free.
        if (result)
            aside->discard();
        else
            aside->restore();
    }
    return result;
}

QCoro::Task<Run> transfer(QList<ExternalTransferItem> items, QString destination, TransferMode mode,
                          QHash<QUuid, ConflictResolution> choices, ItemStatusCallback onItemStatus,
                          FileJobControl job, Clock *clock, std::shared_ptr<FileOperationJournal> journal)
{
    const CancellationToken cancel = job.cancel;
    Run run;
    const auto status = [&](const ExternalTransferItem &item, const TransferFileStatus &s) {
        if (onItemStatus)
            onItemStatus(item, s);
    };
    // Judged by what the folder really is (links and ".." resolved), with
    // the files being moved: nothing is written into a refused folder.
    QStringList sources;
    for (const ExternalTransferItem &item : std::as_const(items))
        sources.append(item.source.url);
    // Held from before it is judged: every file goes into what was judged.
    QFuture<JudgedDestination> judging = QtConcurrent::run(&holdAndJudgeDestination, destination, sources);
    const JudgedDestination judged = co_await judging;
    const HeldFolderPtr folder = judged.folder;
    const std::optional<DestinationRefusal> refusal = judged.refusal;
    if (refusal) {
        logLine(QStringLiteral("🚫 ") + kExternalToExternalTransferServiceTag + QStringLiteral(" 목적지 거부 — 전송 거부: ") + destination);
        const QString text = refusal->message();
        run.refusal = refusal;
        run.error = refusal->jobError();
        for (const ExternalTransferItem &item : items) {
            status(item, TransferFileStatus::failed(text));
            run.results.append({QUuid::createUuid(), item.source.name, item.source.url, std::nullopt, false, text});
            run.add(item.id, item.source.url, FileJobOutcome::failed, run.error);
        }
        co_return run;
    }
    const auto isSkipped = [&](const ExternalTransferItem &item) {
        return choices.value(item.id, ConflictResolution::overwrite) == ConflictResolution::skip;
    };
    qint64 total = 0;
    for (const ExternalTransferItem &item : items)
        if (!isSkipped(item))
            total += qMax<qint64>(item.source.sizeBytes, 0);
    qint64 completed = 0;
    auto progress = std::make_shared<ThrottledProgress>(job.progressIn(FileJobUnit::bytes),
                                                       clock ? *clock : Clock::system());
    const CancellationToken stopCopy = journal ? CancellationToken::either(cancel, journal->abortToken()) : cancel;

    // What a copy killed before left in the folder goes before this one writes.
    QFuture<int> clearing = QtConcurrent::run([destination, folder] {
        return folder ? platform::removeStalePartialCopies(*folder) : platform::removeStalePartialCopies(destination);
    });
    co_await clearing;

    qsizetype reached = 0;
    for (const ExternalTransferItem &item : items) {
        if (stopCopy.isCancelled()) {
            run.cancelled = true;
            break;
        }
        if (folder && !folder->isStillAtItsPath()) {
            // The folder judged is no longer at its name: the run stops and
            // says why, before anything goes where the name leads now.
            logLine(QStringLiteral("🚫 ") + kExternalToExternalTransferServiceTag + QStringLiteral(" 목적지 폴더가 바뀜 — 전송 중단: ") +
                    destination);
            run.error = FileJobError::keyed(FileJobErrorCode::destinationChanged, QStringLiteral("transfer_destination_changed"));
            break;
        }
        ++reached;
        if (isSkipped(item)) {
            status(item, TransferFileStatus::skipped());
            run.add(item.id, item.source.url, FileJobOutcome::skipped);
            continue;
        }
        const bool overwrite = choices.value(item.id, ConflictResolution::skip) == ConflictResolution::overwrite;
        const QString source = item.source.url;
        const QString name = item.source.name;
        const QString destinationFile = pathInFolder(destination, name);
        QFuture<bool> comparing = QtConcurrent::run([destinationFile, source] { return isTheSource(destinationFile, source); });
        const bool alreadyThere = co_await comparing;
        if (alreadyThere) {
            logLine(QStringLiteral("⏭️ ") + kExternalToExternalTransferServiceTag + QStringLiteral(" 이미 목적지에 있는 파일: ") + name);
            ExternalTransferResult already{QUuid::createUuid(), name, source, source, true, std::nullopt};
            already.alreadyThere = true;
            run.results.append(already);
            run.add(item.id, source, FileJobOutcome::skipped);
            completed += qMax<qint64>(item.source.sizeBytes, 0);
            progress->report(completed, total, name);
            status(item, TransferFileStatus::skipped());
            continue;
        }
        status(item, TransferFileStatus::transferring());
        auto box = ByteProgressBox::make();
        const qint64 startedAt = completed;
        std::function<void(qint64)> report;
        if (progress->isActive())
            report = [progress, startedAt, total, name](qint64 bytes) { progress->report(startedAt + bytes, total, name); };
        auto poller = std::make_unique<ByteProgressPoller>(box, report);

        std::optional<ItemFailure> failure;
        bool sourceChanged = false;
        if (!platform::existsFollowingLinks(source)) {
            const ExternalTransferError error{ExternalTransferError::Kind::sourceMissing, name};
            failure = ItemFailure{QStringLiteral("sourceMissing(") + name + u')', error.description(),
                                  FileJobErrorCode::sourceMissing};
        } else {
            // (Named future: a temporary in a co_await expression is destroyed
            // twice by GCC 12.)
            QFuture<FileResult> moving = QtConcurrent::run([=] {
                // The run's hidden names carry its journal's token.
                const platform::HiddenNameScope hidden(journal ? journal->token() : platform::hiddenNameToken());
                FileResult moved = transferFile(overwrite, destinationFile, mode, source, stopCopy, box.get(), folder);
                if (journal)
                    recordStep(*journal, source, mode, moved.has_value());
                return moved;
            });
            const FileResult result = co_await moving;
            if (!result) {
                // Our own refusal carries its text as the reason.
                const FileError &error = result.error();
                sourceChanged = error.sourceChanged;
                const bool ours = error.alreadyExists() && !error.reason.isEmpty();
                const bool folderChanged = folder && !folder->isStillAtItsPath();
                const QString text = ours ? error.reason : error.description();
                failure = ItemFailure{ours ? QStringLiteral("destinationExists(") + QFileInfo(destinationFile).fileName() + u')'
                                           : text,
                                      text,
                                      folderChanged           ? FileJobErrorCode::destinationChanged
                                      : error.alreadyExists() ? FileJobErrorCode::destinationExists
                                      : sourceChanged         ? FileJobErrorCode::sourceChanged
                                                              : FileJobErrorCode::copyFailed,
                                      // A copy the cancel stopped leaves nothing of the item.
                                      error.isCancellation() ? FileJobOutcome::undone
                                      : sourceChanged        ? FileJobOutcome::changedDuringTransfer
                                                             : FileJobOutcome::failed};
            }
        }
        poller.reset();
        completed += qMax<qint64>(item.source.sizeBytes, 0);
        if (!failure) {
            run.results.append({QUuid::createUuid(), name, source, destinationFile, true, std::nullopt});
            run.add(item.id, source, FileJobOutcome::succeeded);
            progress->report(completed, total, name);
            status(item, TransferFileStatus::completed());
        } else {
            logLine(QStringLiteral("⚠️ ") + kExternalToExternalTransferServiceTag + QStringLiteral(" 파일 전송 실패: ") + name + QStringLiteral(" - ") +
                    failure->plain);
            run.results.append({QUuid::createUuid(), name, source, std::nullopt, false, failure->description});
            run.add(item.id, source, failure->outcome,
                    failure->outcome == FileJobOutcome::undone
                        ? std::nullopt
                        : std::optional(FileJobError{failure->code, {}, failure->description}));
            progress->report(completed, total, name);
            status(item, TransferFileStatus::failed(failure->description));
        }
    }
    for (const ExternalTransferItem &item : items.mid(reached)) {
        if (run.error && run.error->code == FileJobErrorCode::destinationChanged) {
            status(item, TransferFileStatus::failed(run.error->text));
            run.results.append({QUuid::createUuid(), item.source.name, item.source.url, std::nullopt, false, run.error->text});
            run.add(item.id, item.source.url, FileJobOutcome::failed, run.error);
            continue;
        }
        run.add(item.id, item.source.url, FileJobOutcome::undone);
    }
    run.cancelled = run.cancelled || run.count(FileJobOutcome::undone) > 0;
    progress->flush();
    co_return run;
}

} // namespace ExternalToExternalTransferService
} // namespace rc

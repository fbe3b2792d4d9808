#include "fileops/FileTransferService.h"

#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/PathContainment.h"
#include "core/ParallelMap.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "fileops/DestinationRefusal.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/OverwriteSetAside.h"
#include "fileops/SameFileIndex.h"
#include "fileops/SymlinkTargetSwap.h"
#include "fileops/TransferError.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/HeldFolder.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kFileTransferServiceTag = QStringLiteral("[FileTransferService]");

struct BodyFailure {
    QString text;
    FileJobOutcome outcome = FileJobOutcome::failed;
    bool linkBroken = false;
    FileJobErrorCode code = FileJobErrorCode::copyFailed;
};
using Body = std::expected<QString, BodyFailure>;

// A copy the cancel stopped leaves nothing of the item (its partial is
// gone, the source untouched): undone, not failed.
BodyFailure failureOf(const FileError &error, FileJobErrorCode code = FileJobErrorCode::copyFailed)
{
    if (error.isCancellation())
        return {error.description(), FileJobOutcome::undone, false, code};
    if (error.alreadyExists() && code == FileJobErrorCode::copyFailed)
        code = FileJobErrorCode::destinationExists;
    return {error.description(), FileJobOutcome::failed, false, code};
}

// The destination folder was replaced (by a link to another folder, another
// folder) after it was judged: nothing more goes there.
BodyFailure destinationChanged(const QString &destinationFile)
{
    return {localized(QStringLiteral("transfer_destination_changed")) + QStringLiteral(" (") + destinationFile + u')',
            FileJobOutcome::failed, false, FileJobErrorCode::destinationChanged};
}

// Removes the run's own copy at the destination again: in the held folder,
// by its descriptor, never by a path that may lead elsewhere by now.
void removeCopy(const QString &destinationFile, const HeldFolderPtr &folder)
{
    if (const std::optional<QString> name = folder ? folder->nameOf(destinationFile) : std::nullopt)
        (void)platform::removeNonFolderEntryIn(*folder, *name);
    else
        (void)platform::removeNonFolderEntry(destinationFile);
}

// A path that reaches `destinationFile` through the held folder's descriptor
// (the process's own /proc/self/fd link), for the rare step that can only
// take a path.
QString heldPath(const QString &destinationFile, const HeldFolderPtr &folder)
{
    const std::optional<QString> name = folder ? folder->nameOf(destinationFile) : std::nullopt;
    return name ? QStringLiteral("/proc/self/fd/%1/").arg(folder->descriptor()) + *name : destinationFile;
}

// The source changed while it was copied: it stays as it is now, and so does
// the copy of the version that was read.
BodyFailure changedDuringTransfer(const QString &name, const QString &copy)
{
    return {TransferError{TransferError::Kind::sourceChangedDuringTransfer, name, copy}.description(),
            FileJobOutcome::changedDuringTransfer, false, FileJobErrorCode::sourceChanged};
}


QString resolvedTarget(const FCPMediaFile &file)
{
    const QString target = *file.symlinkTarget;
    if (target.startsWith(u'/'))
        return target;
    return standardizedPath(pathInFolder(parentFolderPath(file.url), target));
}

// The copy at the destination is only trusted when it holds as many bytes as
// the version of the source that was copied.
std::optional<BodyFailure> verifySize(const platform::FileVersion &copied, const QString &copy)
{
    const auto to = platform::entryAttributes(copy);
    if (to && to->isRegularFile && to->size == copied.size)
        return std::nullopt;
    return BodyFailure{QStringLiteral("copy size mismatch: ") + copy, FileJobOutcome::failed, false};
}

// Makes the destination file hold the source's data as a new file: by
// placing the copy made ahead, or by copying now. Gives the version copied.
FileResult bringData(const QString &source, const QString &destinationFile, PendingCopy *ahead,
                     const CancellationToken &stopCopy, ByteProgressBox *box, platform::FileVersion *copied,
                     const HeldFolderPtr &folder)
{
    if (!ahead)
        return copyFileWithProgress(source, destinationFile, false, stopCopy, box, copied, folder);
    *copied = ahead->sourceVersion();
    return placeCopy(*ahead, false, stopCopy, box);
}

// Whether links can be made beside the original; none is left behind. The
// probe has a hidden name of the run's (role "probe"), so that one a kill
// leaves is neither seen in the library nor left by the recovery.
std::optional<BodyFailure> probeLinks(const QString &source, const QString &destinationFile)
{
    auto probed = platform::createSymbolicLinkBeside(source, destinationFile, QStringLiteral("probe"));
    if (!probed) {
        logLine(QStringLiteral("⚠️ ") + kFileTransferServiceTag + QStringLiteral(" 심링크 생성 불가 환경 — 원본 유지: ") + lastPathComponent(source));
        return failureOf(probed.error(), FileJobErrorCode::linkFailed);
    }
    (void)platform::removeNonFolderEntry(*probed);
    return std::nullopt;
}

// A relocated or moved original: probe for link support, copy, then put the
// link in the original's place in one step. The original's bytes leave the
// library only when the link to a complete, synced copy of that very version
// stands there; a version saved meanwhile stays, beside the copy.
Body transferOriginalInto(const QString &destinationFile, TransferMode mode, const QString &source,
                          const CancellationToken &stopCopy, ByteProgressBox *box, PendingCopy *ahead,
                          const HeldFolderPtr &folder)
{
    platform::FileVersion copied;
    if (mode == TransferMode::backup) {
        if (auto brought = bringData(source, destinationFile, ahead, stopCopy, box, &copied, folder); !brought)
            return std::unexpected(failureOf(brought.error()));
        return destinationFile;
    }
    if (!ahead) { // a copy made ahead was probed for before it started
        if (auto refused = probeLinks(source, destinationFile))
            return std::unexpected(*refused);
    }
    if (auto brought = bringData(source, destinationFile, ahead, stopCopy, box, &copied, folder); !brought)
        return std::unexpected(failureOf(brought.error()));
    if (auto mismatch = verifySize(copied, heldPath(destinationFile, folder))) {
        removeCopy(destinationFile, folder);
        return std::unexpected(*mismatch);
    }
    if (platform::fileVersion(source, false) != copied)
        return std::unexpected(changedDuringTransfer(lastPathComponent(source), destinationFile));
    if (auto linked = platform::replaceFileWithSymbolicLink(source, destinationFile, &copied); !linked) {
        if (linked.error().sourceChanged)
            return std::unexpected(changedDuringTransfer(lastPathComponent(source), destinationFile));
        // The original never left; the copy goes again, so the item is as before.
        removeCopy(destinationFile, folder);
        return std::unexpected(
            BodyFailure{linked.error().description(), FileJobOutcome::rolledBack, false, FileJobErrorCode::linkFailed});
    }
    return destinationFile;
}

Body transferSymlinkTargetInto(const QString &destinationFile, TransferMode mode, const QString &target,
                               const CancellationToken &stopCopy, ByteProgressBox *box, const QString &linkPath,
                               const FCPMediaFile &file, PendingCopy *ahead, const HeldFolderPtr &folder)
{
    const bool moving = mode == TransferMode::move;
    if (moving) {
        const FileResult moved = ahead ? finishMoveByCopy(*ahead, target, stopCopy, box)
                                       : moveFileWithProgress(target, destinationFile, stopCopy, box, folder);
        if (!moved && moved.error().sourceChanged)
            return std::unexpected(changedDuringTransfer(file.name, destinationFile));
        if (!moved)
            return std::unexpected(failureOf(moved.error()));
    } else {
        platform::FileVersion copied;
        if (auto brought = bringData(target, destinationFile, ahead, stopCopy, box, &copied, folder); !brought)
            return std::unexpected(failureOf(brought.error()));
    }
    if (mode == TransferMode::backup)
        return destinationFile;

    // Only the link as the run found it: one re-pointed meanwhile keeps its
    // new text, and the file goes back as for any other failed swap.
    const QString swapTag = QStringLiteral("[FileTransfer.transferSymlink]");
    const bool swapped = file.symlinkTarget
                             ? rc::swapSymlinkTargetIfUnchanged(linkPath, *file.symlinkTarget, destinationFile,
                                                                           swapTag) == rc::SymlinkSwapOutcome::swapped
                             : rc::swapSymlinkTarget(linkPath, destinationFile, swapTag);
    if (swapped)
        return destinationFile;
    const TransferError updateFailed{TransferError::Kind::symlinkUpdateFailed, file.name, {}};
    if (!moving) {
        // The old target was never touched.
        removeCopy(destinationFile, folder);
        return std::unexpected(
            BodyFailure{updateFailed.description(), FileJobOutcome::rolledBack, false, FileJobErrorCode::linkFailed});
    }
    if (moveItem(heldPath(destinationFile, folder), target, QStringLiteral("[FileTransfer.rollback]")))
        return std::unexpected(
            BodyFailure{updateFailed.description(), FileJobOutcome::rolledBack, false, FileJobErrorCode::linkFailed});
    logLine(QStringLiteral("🛟 ") + kFileTransferServiceTag + QStringLiteral(" 심링크 갱신+원위치 복원 모두 실패 — 유일 사본 보존: ") +
            destinationFile);
    const TransferError preserved{TransferError::Kind::symlinkUpdateFailedCopyPreserved, file.name, destinationFile};
    return std::unexpected(BodyFailure{preserved.description(), FileJobOutcome::failed, true, FileJobErrorCode::linkFailed});
}

// One file of a transfer in its journal. A link's target goes to the
// destination and the link follows it; an original (relocate, move) is
// replaced by a link to its copy. A copy may leave its partial in the
// destination folder.
JournalEntry journalEntryFor(const FCPMediaFile &file, const QString &destination, TransferMode mode)
{
    JournalEntry entry;
    entry.destination = pathInFolder(destination, file.name);
    entry.partialFolders = {destination};
    if (file.isSymlink && file.symlinkTarget) {
        entry.source = resolvedTarget(file);
        entry.removesSource = mode == TransferMode::move;
        if (mode != TransferMode::backup)
            if (const auto text = platform::symbolicLinkDestination(file.url))
                entry.links.append({file.url, *text});
    } else {
        entry.source = file.url;
        entry.replacesSourceWithLink = mode != TransferMode::backup;
    }
    return entry;
}

// The links of other libraries that lead to a link's target, for the
// target's entry: they follow it as soon as it is in place.
void addOtherLinks(QList<JournalEntry> &entries, const FCPLibraryStorageManager::Records &records)
{
    QStringList targets;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An original, a backup, or a relocate: a relocated target stays
        // where it was, so the other libraries keep linking to it.
        if (entries[i].links.isEmpty() || !entries[i].removesSource)
            continue;
        targets.append(entries[i].source);
        at.append(i);
    }
    if (targets.isEmpty())
        return;
    const SameFileIndex index(targets);
    SameFileIndex::FolderIdentities folders;
    for (const StoredLibraryData &record : records) {
        for (const FCPMediaFile &link : record.symbolicLinkFiles.value_or(QList<FCPMediaFile>())) {
            const QList<qsizetype> positions = index.positionsOfLinkTarget(link, folders);
            if (positions.isEmpty())
                continue;
            JournalEntry &entry = entries[at[positions.first()]];
            if (std::any_of(entry.links.cbegin(), entry.links.cend(),
                            [&](const JournalEntry::Link &known) { return known.path == link.url; }))
                continue;
            if (const auto text = platform::symbolicLinkDestination(link.url))
                entry.links.append({link.url, *text});
        }
    }
}

// A file's end in the journal; a link's target that arrived takes the
// other libraries' links with it at once.
void recordStep(FileOperationJournal &journal, qsizetype entry, bool arrived, TransferMode mode)
{
    if (entry < 0)
        return;
    if (arrived && mode != TransferMode::backup) {
        journal.markPlaced(entry);
        journal.repointLinks(entry, QStringLiteral("[FileTransfer.updateOther]"));
    }
    journal.markDone(entry);
}

// With an overwrite, the file at the destination steps aside first and comes
// back when the item fails, so a failed overwrite loses nothing either.
template<typename Work>
Body withOverwrite(bool overwrite, const QString &destinationFile, const HeldFolderPtr &folder, Work work)
{
    if (!overwrite)
        return work();
    auto aside = OverwriteSetAside::of(destinationFile, folder);
    if (!aside)
        return std::unexpected(failureOf(aside.error()));
    Body body = work();
    if (body)
        aside->discard();
    else if (!body.error().linkBroken)
        aside->restore();
    return body;
}

Body transferOriginal(bool overwrite, const QString &destinationFile, TransferMode mode, const QString &source,
                      const CancellationToken &stopCopy, ByteProgressBox *box, PendingCopy *ahead,
                      const HeldFolderPtr &folder)
{
    return withOverwrite(overwrite, destinationFile, folder, [&] {
        return transferOriginalInto(destinationFile, mode, source, stopCopy, box, ahead, folder);
    });
}

Body transferSymlinkTarget(bool overwrite, const QString &destinationFile, TransferMode mode, const QString &target,
                           const CancellationToken &stopCopy, ByteProgressBox *box, const QString &linkPath,
                           const FCPMediaFile &file, PendingCopy *ahead, const HeldFolderPtr &folder)
{
    return withOverwrite(overwrite, destinationFile, folder, [&] {
        return transferSymlinkTargetInto(destinationFile, mode, target, stopCopy, box, linkPath, file, ahead, folder);
    });
}

TransferResult recordFor(const FCPMediaFile &file)
{
    TransferResult record;
    record.id = QUuid::createUuid();
    record.fileName = file.name;
    record.sourceFile = file;
    return record;
}

} // namespace

FileTransferService::FileTransferService(FCPLibraryStorageManager &store, Clock &clock) : m_store(store), m_clock(clock)
{
}


bool FileTransferService::isAlreadyInDestination(const QString &path, const QString &destination)
{
    const QString target = standardizedPath(path);
    const QString folder = standardizedPath(destination);
    if (folder.isEmpty() || target.isEmpty())
        return false;
    if (isSameOrInside(target, folder))
        return true;
    const auto destinationIdentity = platform::entryIdentity(folder);
    if (!destinationIdentity)
        return false;
    for (QString above = parentFolderPath(target);; above = parentFolderPath(above)) {
        if (platform::entryIdentity(above) == destinationIdentity)
            return true;
        if (above == QStringLiteral("/"))
            return false;
    }
}

QList<ConflictItem> FileTransferService::detectConflicts(const QList<TransferFileItem> &files,
                                                         const QString &destination)
{
    QList<ConflictItem> conflicts;
    for (const TransferFileItem &item : files) {
        const FCPMediaFile &file = item.sourceFile;
        const QString destinationFile = pathInFolder(destination, file.name);
        if (!platform::existsFollowingLinks(destinationFile))
            continue;
        ConflictItem conflict;
        conflict.id = file.id;
        conflict.sourceFile = file;
        conflict.destinationURL = destinationFile;
        if (const auto attributes = platform::entryAttributes(destinationFile)) {
            conflict.existingFileSize = attributes->size;
            conflict.existingFileDate = QDateTime::fromMSecsSinceEpoch(attributes->modifiedMs, Qt::UTC);
        }
        conflict.resolvedSourceSize = resolvedSourceSizeOf(file);
        conflict.resolution = ConflictResolution::overwrite;
        conflicts.append(conflict);
    }
    return conflicts;
}

FileTransferService::Prepared FileTransferService::prepareSingleFile(const FCPMediaFile &file,
                                                                     const QString &destination, ByteProgressBox *box,
                                                                     const CancellationToken &stopCopy, TransferMode mode,
                                                                     bool overwrite, const HeldFolderPtr &folder)
{
    Prepared prepared;
    prepared.destinationFile = pathInFolder(destination, file.name);
    prepared.folder = folder;
    const TransferResult record = recordFor(file);
    if (file.isSymlink) {
        if (!file.symlinkTarget || file.symlinkTarget->isEmpty()) {
            prepared.done = std::unexpected(StepFailure{TransferError{TransferError::Kind::noSymlinkTarget, file.name, {}}.description(),
                                                        FileJobOutcome::failed, false, FileJobErrorCode::sourceMissing});
            return prepared;
        }
        prepared.source = resolvedTarget(file);
        if (isAlreadyInDestination(prepared.source, destination)) {
            logLine(QStringLiteral("⏭️ ") + kFileTransferServiceTag + QStringLiteral(" 이미 전송된 심링크 스킵: ") + file.name);
            TransferResult already = record;
            already.alreadyThere = true;
            prepared.done = StepOutcome{already, FileJobOutcome::skipped};
            return prepared;
        }
        if (!platform::existsFollowingLinks(prepared.source)) {
            prepared.done = std::unexpected(
                StepFailure{TransferError{TransferError::Kind::originalNotFound, prepared.source, {}}.description(),
                            FileJobOutcome::failed, false, FileJobErrorCode::sourceMissing});
            return prepared;
        }
        // A move within one volume is a rename: nothing to copy ahead.
        if (mode == TransferMode::move && isSameVolume(prepared.source, prepared.destinationFile))
            return prepared;
    } else {
        if (platform::isSymbolicLink(file.url)) {
            logLine(QStringLiteral("⏭️ ") + kFileTransferServiceTag + QStringLiteral(" 이미 전송된 파일 스킵 (심링크): ") + file.name);
            prepared.done = StepOutcome{record, FileJobOutcome::skipped};
            return prepared;
        }
        prepared.source = file.url;
        if (mode != TransferMode::backup) {
            if (auto refused = probeLinks(prepared.source, prepared.destinationFile)) {
                prepared.done = std::unexpected(StepFailure{refused->text, refused->outcome, false, refused->code});
                return prepared;
            }
        }
    }
    // An overwrite sets the old file aside only when the copy is placed; the
    // copy ahead is merely allowed to start with a file at its name.
    auto ahead = startCopyWithProgress(prepared.source, prepared.destinationFile, overwrite, stopCopy, box, folder);
    if (!ahead) {
        const BodyFailure failure = failureOf(ahead.error());
        prepared.done = std::unexpected(StepFailure{failure.text, failure.outcome, false, failure.code});
        return prepared;
    }
    prepared.ahead = std::make_shared<PendingCopy>(std::move(*ahead));
    return prepared;
}

FileTransferService::Step FileTransferService::finishSingleFile(const FCPMediaFile &file, const Prepared &prepared,
                                                                ByteProgressBox *box, const CancellationToken &stopCopy,
                                                                TransferMode mode, bool overwrite)
{
    if (prepared.done)
        return *prepared.done;
    TransferResult record = recordFor(file);
    PendingCopy *ahead = prepared.ahead.get();
    // Nothing goes into a folder that is no longer the one judged: its name
    // may lead into another library or the storage folder by now.
    if (prepared.folder && !prepared.folder->isStillAtItsPath()) {
        if (ahead)
            ahead->discard();
        const BodyFailure changed = destinationChanged(prepared.destinationFile);
        return std::unexpected(StepFailure{changed.text, changed.outcome, false, changed.code});
    }
    const Body body = file.isSymlink ? transferSymlinkTarget(overwrite, prepared.destinationFile, mode, prepared.source,
                                                             stopCopy, box, file.url, file, ahead, prepared.folder)
                                     : transferOriginal(overwrite, prepared.destinationFile, mode, prepared.source,
                                                        stopCopy, box, ahead, prepared.folder);
    if (ahead) // a step that ended before placing it leaves no temporary behind it
        ahead->discard();
    if (!body)
        return std::unexpected(
            StepFailure{body.error().text, body.error().outcome, body.error().linkBroken, body.error().code});
    logLine(QStringLiteral("✅ ") + kFileTransferServiceTag +
            (file.isSymlink ? QStringLiteral(" 심링크 전송 완료 (") : QStringLiteral(" 오리지널 전송 완료 (")) +
            transferModeText(mode) + QStringLiteral("): ") + file.name);
    record.destinationURL = *body;
    if (file.isSymlink && mode != TransferMode::backup)
        record.oldTargetPath = prepared.source;
    return StepOutcome{record, FileJobOutcome::succeeded};
}

// Files go one after another, and each file's visible changes (its rename
// into place, its link) come in file order, each after its own fsync; but
// the next file's data is copied while the last one is synced and placed, so
// that the disk does not wait for the copy, nor the copy for the disk.
QCoro::Task<FileTransferService::Run> FileTransferService::transferFiles(
    QList<TransferFileItem> files, QString destination, TransferMode mode,
    QHash<QUuid, ConflictResolution> conflictResolutions, Callbacks callbacks, FileJobControl control)
{
    const CancellationToken job = control.cancel;
    const CancellationToken cancel = control.letRunningItemFinish ? CancellationToken() : control.cancel;
    Run run;
    const auto status = [&](const QUuid &id, const TransferFileStatus &s) {
        if (callbacks.onFileStatus)
            callbacks.onFileStatus(id, s);
    };
    // Judged by what the folder really is (links and ".." resolved), with
    // the files being carried: nothing is written into a refused folder.
    QStringList sources;
    for (const TransferFileItem &item : std::as_const(files)) {
        const FCPMediaFile &file = item.sourceFile;
        sources.append(file.isSymlink && file.symlinkTarget ? resolveSymlinkDestinationPath(*file.symlinkTarget, file.url)
                                                            : file.url);
    }
    // Held from before it is judged: every file goes into what was judged.
    QFuture<JudgedDestination> judging = QtConcurrent::run(&holdAndJudgeDestination, destination, sources);
    const JudgedDestination judged = co_await judging;
    const HeldFolderPtr folder = judged.folder;
    const std::optional<DestinationRefusal> refusal = judged.refusal;
    if (refusal) {
        logLine(QStringLiteral("🚫 [FileTransfer] 목적지 거부 — 전송 거부: ") + destination);
        const QString text = refusal->message();
        run.refusal = refusal;
        run.error = refusal->jobError();
        for (const TransferFileItem &item : files) {
            status(item.sourceFile.id, TransferFileStatus::failed(text));
            run.results.append(recordFor(item.sourceFile));
            run.add(item.sourceFile.id, item.sourceFile.url, FileJobOutcome::failed, run.error);
        }
        co_return run;
    }

    // The run's journal before the first byte moves (see journalEntryFor),
    // with every stored library's links that follow a moved target.
    FCPLibraryStorageManager::Records records;
    if (mode != TransferMode::backup)
        records = co_await m_store.allLibraryDataLoaded();
    // A move takes a link's file from where other libraries' links lead,
    // and they follow it by their records: a store file not read whole hides
    // libraries whose links would be left leading nowhere.
    const bool movesLinkedFiles = mode == TransferMode::move
                                  && std::any_of(files.cbegin(), files.cend(), [](const TransferFileItem &item) {
                                         return item.sourceFile.isSymlink;
                                     });
    if (movesLinkedFiles && m_store.lastReadWasIncomplete()) {
        logLine(QStringLiteral("🚫 ") + kFileTransferServiceTag + QStringLiteral(" 라이브러리 기록을 모두 읽지 못함 — 이동 거부"));
        run.error = FileJobError::keyed(FileJobErrorCode::notReady, QStringLiteral("transfer_libraries_unknown_message"));
        for (const TransferFileItem &item : files) {
            status(item.sourceFile.id, TransferFileStatus::failed(run.error->text));
            run.results.append(recordFor(item.sourceFile));
            run.add(item.sourceFile.id, item.sourceFile.url, FileJobOutcome::failed, run.error);
        }
        co_return run;
    }
    // Not while a recovery is bringing a cut-off run to an end.
    QFuture<void> recovered = FileOperationJournal::whenRecoveryEnds();
    co_await recovered;
    QFuture<std::shared_ptr<FileOperationJournal>> opening = QtConcurrent::run([files, destination, mode, conflictResolutions, records] {
        QList<JournalEntry> entries;
        for (const TransferFileItem &item : files)
            if (conflictResolutions.value(item.sourceFile.id, ConflictResolution::overwrite) != ConflictResolution::skip)
                entries.append(journalEntryFor(item.sourceFile, destination, mode));
        addOtherLinks(entries, records);
        return FileOperationJournal::open(QStringLiteral("transfer"), entries);
    });
    const std::shared_ptr<FileOperationJournal> journal = co_await opening;
    if (!journal) {
        run.error = FileJobError::keyed(FileJobErrorCode::journalUnavailable, QStringLiteral("file_operation_journal_failed"));
        for (const TransferFileItem &item : files) {
            status(item.sourceFile.id, TransferFileStatus::failed(run.error->text));
            run.results.append(recordFor(item.sourceFile));
            run.add(item.sourceFile.id, item.sourceFile.url, FileJobOutcome::failed, run.error);
        }
        co_return run;
    }
    QHash<QUuid, qsizetype> journalIndex;
    // The end of the process stops the running copy as the caller's cancel does.
    const CancellationToken stopCopy = CancellationToken::either(cancel, journal->abortToken());

    qint64 total = 0;
    for (const TransferFileItem &item : files)
        if (conflictResolutions.value(item.sourceFile.id, ConflictResolution::overwrite) != ConflictResolution::skip) {
            journalIndex.insert(item.sourceFile.id, journalIndex.size());
            total += qMax<qint64>(item.sourceFile.sizeBytes, 0);
        }
    qint64 completed = 0;
    // At most one progress report per 0.1 s reaches the caller, the last one always.
    auto progress = std::make_shared<ThrottledProgress>(control.progressIn(FileJobUnit::bytes), m_clock);

    // What a copy killed before left in the folder goes before this one writes.
    QFuture<int> clearing = QtConcurrent::run([destination, folder] {
        return folder ? platform::removeStalePartialCopies(*folder) : platform::removeStalePartialCopies(destination);
    });
    co_await clearing;

    const auto finished = [&](const FCPMediaFile &file, const Step &step) {
        if (step) {
            run.results.append(step->record);
            run.add(file.id, file.url, step->outcome);
            progress->report(completed, total, file.name);
            status(file.id, TransferFileStatus::completed());
            return;
        }
        logLine(QStringLiteral("⚠️ ") + kFileTransferServiceTag + QStringLiteral(" 파일 전송 실패: ") + file.name + QStringLiteral(" - ") +
                step.error().text);
        run.results.append(recordFor(file));
        const FileJobOutcome outcome = step.error().outcome;
        run.add(file.id, file.url, outcome,
                outcome == FileJobOutcome::undone ? std::nullopt
                                                  : std::optional(FileJobError{step.error().code, {}, step.error().text}));
        if (step.error().linkBroken)
            run.brokenLinks.insert(file.id);
        progress->report(completed, total, file.name);
        status(file.id, TransferFileStatus::failed(step.error().text));
    };
    // The file being synced and placed while the next one copies.
    struct Placing {
        FCPMediaFile file;
        QFuture<Step> step;
    };
    std::optional<Placing> placing;

    qsizetype reached = 0;
    for (const TransferFileItem &item : files) {
        const FCPMediaFile &file = item.sourceFile;
        if (job.isCancelled() || journal->isAborted()) {
            run.cancelled = true;
            break;
        }
        if (folder && !folder->isStillAtItsPath()) {
            // The folder judged is no longer at its name: the run stops, and
            // says why, before anything goes where the name leads now.
            logLine(QStringLiteral("🚫 ") + kFileTransferServiceTag + QStringLiteral(" 목적지 폴더가 바뀜 — 전송 중단: ") + destination);
            run.error = FileJobError::keyed(FileJobErrorCode::destinationChanged, QStringLiteral("transfer_destination_changed"));
            break;
        }
        ++reached;
        const qsizetype entry = journalIndex.value(file.id, -1);
        const auto choice = conflictResolutions.constFind(file.id);
        if (choice != conflictResolutions.constEnd() && *choice == ConflictResolution::skip) {
            // Every status in file order: the last file's end comes first.
            if (placing) {
                const Step placed = co_await placing->step;
                finished(placing->file, placed);
                placing.reset();
            }
            status(file.id, TransferFileStatus::skipped());
            run.add(file.id, file.url, FileJobOutcome::skipped);
            continue;
        }
        const bool overwrite = choice != conflictResolutions.constEnd() && *choice == ConflictResolution::overwrite;
        status(file.id, TransferFileStatus::transferring());

        auto box = ByteProgressBox::make();
        const qint64 startedAt = completed;
        const QString name = file.name;
        std::function<void(qint64)> report;
        if (progress->isActive())
            report = [progress, startedAt, total, name](qint64 bytes) { progress->report(startedAt + bytes, total, name); };
        auto poller = std::make_unique<ByteProgressPoller>(box, report);
        // The disk work runs off the main thread; it only touches the disk
        // and the box, and writes log lines (thread-safe).
        // (The futures are named: GCC 12 destroys a temporary of a co_await
        // expression twice, and these lambdas hold the box.)
        QFuture<Prepared> preparing = QtConcurrent::run([file, destination, box, stopCopy, mode, overwrite, journal, folder] {
            const auto hidden = journal->hiddenNames();
            return prepareSingleFile(file, destination, box.get(), stopCopy, mode, overwrite, folder);
        });
        if (placing) {
            const Step placed = co_await placing->step;
            finished(placing->file, placed);
            placing.reset();
        }
        const Prepared prepared = co_await preparing;
        if (prepared.ahead) {
            poller.reset();
            completed += qMax<qint64>(file.sizeBytes, 0);
            progress->report(completed, total, name);
            placing = Placing{file, QtConcurrent::run([file, prepared, box, stopCopy, mode, overwrite, journal, entry] {
                                  const auto hidden = journal->hiddenNames();
                                  const Step step = finishSingleFile(file, prepared, box.get(), stopCopy, mode, overwrite);
                                  recordStep(*journal, entry, step.has_value() && step->record.destinationURL, mode);
                                  return step;
                              })};
            continue;
        }
        // Nothing copied ahead (a check ended the step, or a rename moves
        // the file): the whole step runs now, with its progress.
        QFuture<Step> stepping = QtConcurrent::run([file, prepared, box, stopCopy, mode, overwrite, journal, entry] {
            const auto hidden = journal->hiddenNames();
            const Step step = finishSingleFile(file, prepared, box.get(), stopCopy, mode, overwrite);
            recordStep(*journal, entry, step.has_value() && step->record.destinationURL, mode);
            return step;
        });
        const Step step = co_await stepping;
        poller.reset();
        completed += qMax<qint64>(file.sizeBytes, 0);
        finished(file, step);
    }
    if (placing) {
        const Step placed = co_await placing->step;
        finished(placing->file, placed);
    }
    for (const TransferFileItem &item : files.mid(reached)) {
        if (run.error && run.error->code == FileJobErrorCode::destinationChanged) {
            status(item.sourceFile.id, TransferFileStatus::failed(run.error->text));
            run.results.append(recordFor(item.sourceFile));
            run.add(item.sourceFile.id, item.sourceFile.url, FileJobOutcome::failed, run.error);
            continue;
        }
        run.add(item.sourceFile.id, item.sourceFile.url, FileJobOutcome::undone);
    }
    run.cancelled = run.cancelled || run.count(FileJobOutcome::undone) > 0;
    journal->filesEnded();
    run.journal = journal;
    progress->flush();
    co_return run;
}

QCoro::Task<FileTransferService::OtherLibrarySymlinkUpdateResult> FileTransferService::updateOtherLibrarySymlinks(
    QList<QPair<QString, QString>> moves, QString excludedLibraryPath, CancellationToken token, QString logTag)
{
    if (moves.isEmpty())
        co_return OtherLibrarySymlinkUpdateResult{};
    QStringList oldPaths, newPaths;
    for (const auto &[oldPath, newPath] : moves) {
        oldPaths.append(resolveSymlinkDestinationPath(oldPath));
        newPaths.append(resolveSymlinkDestinationPath(newPath));
    }

    // Before the store has read its file it holds only the saves made since
    // launch: every other library would keep links to the old places.
    FCPLibraryStorageManager::Records records = co_await m_store.allLibraryDataLoaded();
    if (!excludedLibraryPath.isEmpty())
        records.remove(excludedLibraryPath);
    if (records.isEmpty())
        co_return OtherLibrarySymlinkUpdateResult{};

    QFuture<OtherLibrarySymlinkUpdateResult> updating = QtConcurrent::run([records, oldPaths, newPaths, token, logTag] {
        const auto failedSwap = [](OtherLibrarySymlinkUpdateResult &result, const QString &library,
                                   const FCPMediaFile &file, const QString &newPath, bool changedMeanwhile = false) {
            result.failedByLibrary[library].append(file.id);
            result.failedSwapsByLibrary[library].append(
                {file.id, file.url, newPath, !platform::existsFollowingLinks(file.url), changedMeanwhile});
        };
        // Made now that the files have moved: a link leads to a moved file
        // by its text, by the file's identity (a relocated file still
        // stands there), or by the place it had in another spelling of its
        // folder.
        const SameFileIndex oldPlaces(oldPaths);
        // Which links lead to a moved file, one library per pool thread: the
        // question costs a call or two to the disk per link, and a scan covers
        // every link of every library. The swaps then go one after another.
        const QStringList libraries = records.keys();
        using Matches = QList<QPair<qsizetype, qsizetype>>; // (link, moved file) positions
        // Half the cores at most: the main thread keeps one to draw on.
        QThreadPool scanners;
        scanners.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        const QList<Matches> matches = parallelMapped(libraries, [&](const QString &key) {
            SameFileIndex::FolderIdentities folders;
            Matches found;
            const StoredLibraryData &record = *records.constFind(key);
            if (!record.symbolicLinkFiles)
                return found;
            const QList<FCPMediaFile> &files = *record.symbolicLinkFiles;
            for (qsizetype i = 0; i < files.size(); ++i)
                if (const QList<qsizetype> moved = oldPlaces.positionsOfLinkTarget(files[i], folders); !moved.isEmpty())
                    found.append({i, moved.first()});
            return found;
        }, &scanners);
        OtherLibrarySymlinkUpdateResult result;
        for (qsizetype l = 0; l < libraries.size(); ++l) {
            const QString &library = libraries[l];
            if (matches[l].isEmpty())
                continue;
            const QList<FCPMediaFile> &files = *records.constFind(library)->symbolicLinkFiles;
            for (const auto &[at, movedAt] : matches[l]) {
                const FCPMediaFile &file = files[at];
                const QString &newPath = newPaths[movedAt];
                if (token.isCancelled()) {
                    // The links are still found, so that none left leading
                    // nowhere goes unnamed.
                    if (!platform::existsFollowingLinks(resolveSymlinkDestinationPath(*file.symlinkTarget, file.url)))
                        failedSwap(result, library, file, newPath);
                    continue;
                }
                // The record's text is what led the link to the moved file:
                // a link another program re-pointed since is left as it is.
                const rc::SymlinkSwapOutcome swap =
                    rc::swapSymlinkTargetIfUnchanged(file.url, *file.symlinkTarget, newPath, logTag);
                if (swap == rc::SymlinkSwapOutcome::swapped) {
                    ++result.updatedCount;
                    result.updatedByLibrary[library].append({file.id, newPath});
                } else {
                    logLine(QStringLiteral("⚠️ ") + kFileTransferServiceTag + QStringLiteral(" 심링크 업데이트 실패: ") + file.name);
                    failedSwap(result, library, file, newPath, swap == rc::SymlinkSwapOutcome::changedMeanwhile);
                }
            }
        }
        return result;
    });
    co_return co_await updating;
}

bool FileTransferService::repointLibrarySymlink(const FCPMediaFile &file, const QString &newTargetPath)
{
    if (!file.isMissingReference || !file.missing().missingReferenceExpectedRelativePath)
        return false;
    if (!platform::existsFollowingLinks(newTargetPath))
        return false;
    if (!QDir().mkpath(parentFolderPath(file.url)))
        return false;
    if (platform::entryExists(file.url)) {
        if (!platform::isSymbolicLink(file.url))
            return false;
        if (!platform::replaceSymbolicLink(file.url, newTargetPath))
            return false;
    } else if (!platform::createSymbolicLink(file.url, newTargetPath)) {
        return false;
    }
    return platform::entryExists(file.url) && platform::existsFollowingLinks(newTargetPath);
}

} // namespace rc

#include "fileops/LibrarySymlinkEmbedService.h"

#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "core/Localizable.h"
#include "core/PathComponents.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/LibraryEmbedValidator.h"
#include "fileops/LinkingLibraries.h"
#include "fileops/SameFileIndex.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryRemoval.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "platform/Trash.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kLibrarySymlinkEmbedServiceTag = QStringLiteral("[LibraryEmbed]");

LibraryEmbedFileResult failed(const QUuid &id, const QString &message)
{
    LibraryEmbedFileResult result;
    result.fileID = id;
    result.error = message;
    return result;
}

using Versions = QHash<QString, platform::FileVersion>;

// Whether the file at `path` is still the version that was copied, asked
// right before it goes.
bool isTheCopiedVersion(const Versions &copied, const QString &path)
{
    const auto wanted = copied.constFind(path);
    return wanted != copied.constEnd() && platform::fileVersion(path) == *wanted;
}

// The first pass over the external files: what the trash took, what was
// saved over since its copy (kept), and what only a permanent removal could
// delete (with whether it is local).
struct TrashPass {
    QStringList deleted, failed, changed, needPermanentLocal, needPermanentRemote;
};

TrashPass trashAll(const QStringList &paths, const Versions &copied)
{
    TrashPass pass;
    for (const QString &path : paths) {
        if (!platform::existsFollowingLinks(path) && !platform::entryExists(path)) {
            pass.deleted.append(path);
            continue;
        }
        if (!isTheCopiedVersion(copied, path)) {
            pass.changed.append(path);
            continue;
        }
        const auto local = platform::volumeInfo().volumeIsLocal(path);
        if (local && !*local) {
            pass.needPermanentRemote.append(path);
            continue;
        }
        if (platform::moveToTrash(path))
            pass.deleted.append(path);
        else
            pass.needPermanentLocal.append(path);
    }
    return pass;
}

struct RemovalPass {
    QStringList deleted, failed, changed;
};

RemovalPass removeAll(const QStringList &paths, const Versions &copied)
{
    RemovalPass pass;
    for (const QString &path : paths) {
        if (!isTheCopiedVersion(copied, path))
            pass.changed.append(path);
        else
            (platform::removeEntry(path) ? pass.deleted : pass.failed).append(path);
    }
    return pass;
}

// One link's file in the journal: the link becomes a copy of what it leads
// to, by way of its working copy beside it.
JournalEntry journalEntryFor(const FCPMediaFile &file)
{
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::embed;
    const auto text = platform::symbolicLinkDestination(file.url);
    entry.source = text ? resolveSymlinkDestinationPath(*text, file.url)
                        : LibraryEmbedValidator::resolvedTargetURL(file).value_or(QString());
    entry.destination = file.url;
    entry.temporary = file.url + QStringLiteral(".embed_tmp");
    entry.partialFolders = {parentFolderPath(file.url)};
    return entry;
}

} // namespace

LibrarySymlinkEmbedService::LibrarySymlinkEmbedService(FCPLibraryStorageManager &store, Clock &clock)
    : m_store(store), m_clock(clock)
{
}

QPair<bool, QString> LibrarySymlinkEmbedService::moveFailureMessage(const QString &moveError,
                                                                  const std::optional<QString> &recoveryError)
{
    if (!recoveryError)
        return {false, QStringLiteral("move failed: ") + moveError + QStringLiteral(" (recovered)")};
    return {true, QStringLiteral("move failed: ") + moveError + QStringLiteral(" / recovery failed: ") + *recoveryError};
}

LibraryEmbedFileResult LibrarySymlinkEmbedService::embedFile(const FCPMediaFile &file, ByteProgressBox *box,
                                                             const CancellationToken &cancel)
{
    return embedOne(file, box, cancel).result;
}

LibrarySymlinkEmbedService::Embedded LibrarySymlinkEmbedService::embedOne(const FCPMediaFile &file,
                                                                          ByteProgressBox *box,
                                                                          const CancellationToken &cancel)
{
    using Code = FileJobErrorCode;
    const auto fails = [&](Code code, const QString &message, FileJobOutcome outcome = FileJobOutcome::failed) {
        return Embedded{failed(file.id, message), outcome, code};
    };
    const QString link = file.url;
    const auto recorded = LibraryEmbedValidator::resolvedTargetURL(file);
    if (!recorded)
        return fails(Code::sourceMissing, QStringLiteral("symlink target missing"));
    // What the link leads to now, not what the last analysis saw: a link
    // re-pointed since would otherwise take the old file's content, and the
    // deletion would then take that old file.
    const auto destination = platform::symbolicLinkDestination(link);
    if (!destination) {
        const int code = platform::entryExists(link) ? EEXIST : ENOENT;
        return fails(Code::linkFailed,
                     QStringLiteral("remove symlink failed: ") +
                         platform::fileOperationError(code, link, QStringLiteral("not a symbolic link")).description());
    }
    const QString target = resolveSymlinkDestinationPath(*destination, link);
    if (!platform::existsFollowingLinks(target))
        return fails(Code::sourceMissing, QStringLiteral("target file not found"));
    if (!SameFileIndex::sameFile(*recorded, target))
        return fails(Code::linkFailed, QStringLiteral("symlink changed: it now leads to ") + target);

    const auto version = platform::fileVersion(target);
    const QString temp = link + QStringLiteral(".embed_tmp");
    if (platform::entryExists(temp))
        (void)platform::removeEntry(temp);
    if (auto copied = copyFileWithProgress(target, temp, true, cancel, box); !copied) {
        (void)platform::removeEntry(temp);
        // A copy the cancel stopped leaves the link as it was: undone.
        return fails(Code::copyFailed, QStringLiteral("copy failed: ") + copied.error().description(),
                     copied.error().isCancellation() ? FileJobOutcome::undone : FileJobOutcome::failed);
    }
    const auto copy = platform::entryAttributes(temp);
    if (!version || !copy || version->size != copy->size) {
        (void)platform::removeEntry(temp);
        return fails(Code::copyFailed, QStringLiteral("copy failed: size mismatch"));
    }
    if (platform::fileVersion(target) != version) {
        (void)platform::removeEntry(temp);
        return fails(Code::sourceChanged, QStringLiteral("copy failed: the file changed during the copy"));
    }
    // The copy takes the link's place in one exchange, and only the link as
    // it was read: the library entry is the link until it is the complete file.
    if (auto placed = platform::replaceSymbolicLinkWithFile(link, temp, *destination); !placed) {
        (void)platform::removeEntry(temp);
        // The complete copy went again and the link stands as it was read:
        // the item is as before, as when a transfer's link swap fails.
        if (placed.error().reason == QStringLiteral("symbolic link changed"))
            return fails(Code::linkFailed, QStringLiteral("symlink changed: ") + placed.error().description(),
                         FileJobOutcome::rolledBack);
        if (placed.error().reason == QStringLiteral("not a symbolic link") || placed.error().code == ENOENT)
            return fails(Code::linkFailed, QStringLiteral("remove symlink failed: ") + placed.error().description());
        const auto message = moveFailureMessage(placed.error().description(),
                                                platform::isSymbolicLink(link)
                                                    ? std::nullopt
                                                    : std::optional<QString>(QStringLiteral("link missing")));
        Embedded embedded = fails(Code::linkFailed, message.second,
                                  message.first ? FileJobOutcome::failed : FileJobOutcome::rolledBack);
        embedded.result.requiresIntegrityCheck = message.first;
        return embedded;
    }
    Embedded embedded{{}, FileJobOutcome::succeeded, Code::copyFailed};
    embedded.result.fileID = file.id;
    embedded.result.success = true;
    embedded.result.externalTargetPath = target;
    embedded.result.externalVersion = version;
    return embedded;
}

QCoro::Task<LibrarySymlinkEmbedService::RunResult> LibrarySymlinkEmbedService::embed(QList<Input> inputs,
                                                                                     LibraryEmbedMode mode,
                                                                                     PermanentDeletion permanent,
                                                                                     FileJobControl job,
                                                                                     Callbacks callbacks)
{
    const CancellationToken cancel = job.cancel;
    RunResult run;
    if (inputs.isEmpty())
        co_return run;
    const auto status = [&](const QUuid &id, const TransferFileStatus &s) {
        if (callbacks.onFileStatus)
            callbacks.onFileStatus(id, s);
    };
    qint64 byteTotal = 0;
    for (const Input &input : inputs)
        byteTotal += qMax<qint64>(input.file.sizeBytes, 0);
    const qint64 fileTotal = inputs.size();
    qint64 done = 0;
    const FileJobUnit unit = byteTotal >= 1 ? FileJobUnit::bytes : FileJobUnit::files;
    auto progress = std::make_shared<ThrottledProgress>(job.progressIn(unit), m_clock);
    QHash<QString, QString> embeddedLinkByTarget; // external path -> a link now holding its copy
    Versions copiedVersions;                       // external path -> the version copied
    QSet<QString> embeddedLinks;
    QSet<QString> keptOnRequest;                   // external paths an input asked to keep
    QHash<QString, QString> replacementByTarget;   // external path -> the accepted copy elsewhere

    // The run's journal before the first byte moves: a run cut off half way
    // leaves every link or its whole copy, and no hidden partial, after the
    // next start. (Named future, as below.)
    QFuture<void> recovered = FileOperationJournal::whenRecoveryEnds();
    co_await recovered;
    QFuture<std::shared_ptr<FileOperationJournal>> opening = QtConcurrent::run([inputs] {
        QList<JournalEntry> entries;
        for (const Input &input : inputs)
            entries.append(journalEntryFor(input.file));
        return FileOperationJournal::open(QStringLiteral("embed"), entries);
    });
    const std::shared_ptr<FileOperationJournal> journal = co_await opening;
    if (!journal) {
        run.error = FileJobError::keyed(FileJobErrorCode::journalUnavailable, QStringLiteral("file_operation_journal_failed"));
        for (const Input &input : inputs) {
            run.results.append(failed(input.file.id, run.error->text));
            run.add(input.file.id, input.file.url, FileJobOutcome::failed, run.error);
            status(input.file.id, TransferFileStatus::failed(run.error->text));
        }
        co_return run;
    }
    // The end of the process stops the copy as the caller's cancel does.
    const CancellationToken stopped = CancellationToken::either(cancel, journal->abortToken());
    QSet<QString> clearedFolders; // where partials of killed copies were looked for

    for (qsizetype index = 0; index < inputs.size(); ++index) {
        const FCPMediaFile &file = inputs[index].file;
        if (stopped.isCancelled()) {
            run.wasCancelled = true;
            run.cancelled = true;
            for (const Input &left : inputs.mid(index))
                run.add(left.file.id, left.file.url, FileJobOutcome::undone);
            // The files embedded before the cancel changed the library too.
            journal->filesEnded();
            run.journal = journal;
            co_return run;
        }
        status(file.id, TransferFileStatus::transferring());
        auto box = ByteProgressBox::make();
        std::function<void(qint64)> report;
        if (progress->isActive()) {
            const QString name = file.name;
            report = [progress, byteTotal, fileTotal, done, index, name](qint64 bytes) {
                if (byteTotal < 1)
                    progress->report(index, fileTotal, name);
                else
                    progress->report(done + bytes, byteTotal, name);
            };
        }
        auto poller = std::make_unique<ByteProgressPoller>(box, report);
        // (Named future: a temporary in a co_await expression is destroyed
        // twice by GCC 12.)
        const QString folder = parentFolderPath(file.url);
        const bool clearFolder = !clearedFolders.contains(folder);
        clearedFolders.insert(folder);
        QFuture<Embedded> embedding = QtConcurrent::run([file, box, stopped, clearFolder, folder, journal, index] {
            const auto hidden = journal->hiddenNames();
            // What a copy killed before left beside the links goes first.
            if (clearFolder)
                platform::removeStalePartialCopies(folder);
            Embedded embedded = embedOne(file, box.get(), stopped);
            journal->markDone(index); // placed or put back: nothing half done
            return embedded;
        });
        const Embedded embedded = co_await embedding;
        const FileResult &result = embedded.result;
        poller.reset();
        done += qMax<qint64>(file.sizeBytes, 0);
        run.results.append(result);
        if (embedded.outcome == FileJobOutcome::succeeded || embedded.outcome == FileJobOutcome::undone)
            run.add(file.id, file.url, embedded.outcome);
        else
            run.add(file.id, file.url, embedded.outcome, FileJobError{embedded.code, {}, result.error.value_or(QString())});
        if (result.success) {
            embeddedLinks.insert(file.url);
            embeddedLinkByTarget.insert(*result.externalTargetPath, file.url);
            if (inputs[index].keepExternal)
                keptOnRequest.insert(*result.externalTargetPath);
            else if (inputs[index].replacementPath)
                replacementByTarget.insert(*result.externalTargetPath, *inputs[index].replacementPath);
            if (result.externalVersion)
                copiedVersions.insert(*result.externalTargetPath, *result.externalVersion);
            status(file.id, TransferFileStatus::completed());
        } else {
            logLine(QStringLiteral("⚠️ ") + kLibrarySymlinkEmbedServiceTag + QStringLiteral(" embed failed: ") + file.name + QStringLiteral(" - ") +
                    result.error.value_or(QString()));
            status(file.id, TransferFileStatus::failed(result.error.value_or(QString())));
        }
    }
    journal->filesEnded();
    run.journal = journal;
    run.cancelled = run.count(FileJobOutcome::undone) > 0;
    const qint64 total = byteTotal >= 1 ? byteTotal : fileTotal;
    progress->flush();
    job.report(total, total, unit);
    if (mode == LibraryEmbedMode::copy || embeddedLinkByTarget.isEmpty())
        co_return run;

    // Before anything is deleted: the copy inside the library must still be
    // whole, and no other library may still link to the external file,
    // however its link spells it (a linked folder, a link to a link). Every
    // stored library counts, so the store's file is read first when it has
    // not been: its pending saves alone would let a linked file go.
    const FCPLibraryStorageManager::Records records = co_await m_store.allLibraryDataLoaded();
    // A store file not read whole hides the libraries it lost, and their
    // links with them: which external file they use is unknown, so none goes.
    if (m_store.lastReadWasIncomplete()) {
        logLine(QStringLiteral("⚠️ ") + kLibrarySymlinkEmbedServiceTag +
                QStringLiteral(" kept: the stored libraries could not all be read"));
        run.keptUnknownUsePaths = embeddedLinkByTarget.keys();
        co_return run;
    }
    // (Named future: a temporary in a co_await expression is destroyed twice
    // by GCC 12.) The identities of every link are read off the main thread.
    QFuture<QPair<QStringList, QStringList>> checking = QtConcurrent::run([records, embeddedLinkByTarget, embeddedLinks,
                                                                           keptOnRequest, replacementByTarget] {
        const QStringList externals = embeddedLinkByTarget.keys();
        // As the links stand on disk: a record may not have caught up with a
        // link re-pointed since its analysis.
        const LinkingLibraries linking = LinkingLibraries::find(records, externals, embeddedLinks);
        QStringList candidates, inUse;
        for (qsizetype i = 0; i < externals.size(); ++i) {
            const QString &path = externals[i];
            const QString &embeddedAt = embeddedLinkByTarget[path];
            const auto external = platform::entryAttributes(path);
            const auto embedded = platform::entryAttributes(embeddedAt);
            const bool copyWhole = !platform::isSymbolicLink(embeddedAt) && embedded && embedded->isRegularFile &&
                                   (!external || external->size == embedded->size);
            // A file other libraries link to goes only for an accepted copy
            // that is still there: without it their links would lead nowhere.
            bool replaced = false;
            if (const auto replacement = replacementByTarget.constFind(path); replacement != replacementByTarget.cend())
                replaced = platform::existsFollowingLinks(*replacement) && !SameFileIndex::sameFile(*replacement, path);
            const bool linkedElsewhere = !linking.byFile[i].isEmpty();
            const bool keep = keptOnRequest.contains(path) || !copyWhole || (linkedElsewhere && !replaced);
            if (linkedElsewhere && linking.judgedByRecord[i] && !keptOnRequest.contains(path))
                logLine(QStringLiteral("⚠️ ") + kLibrarySymlinkEmbedServiceTag +
                        QStringLiteral(" kept: a library's link to it could not be read on disk: ") + path);
            (keep ? inUse : candidates).append(path);
        }
        return qMakePair(candidates, inUse);
    });
    const QPair<QStringList, QStringList> checked = co_await checking;
    const QStringList candidates = checked.first;
    run.keptInUsePaths = checked.second;

    QFuture<TrashPass> trashing =
        QtConcurrent::run([candidates, copiedVersions] { return trashAll(candidates, copiedVersions); });
    const TrashPass pass = co_await trashing;
    run.deletedPaths = pass.deleted;
    run.failedDeletionPaths = pass.failed;
    run.keptChangedPaths = pass.changed;

    // A local file the trash refused is never removed for good without
    // asking; a network file follows the policy.
    QStringList permanentPaths;
    QStringList askFor = pass.needPermanentLocal;
    if (permanent == PermanentDeletion::always)
        permanentPaths = pass.needPermanentRemote;
    else if (permanent == PermanentDeletion::ask)
        askFor += pass.needPermanentRemote;
    else
        run.keptByPolicyPaths += pass.needPermanentRemote;
    if (!askFor.isEmpty()) {
        bool confirmed = false;
        if (permanent != PermanentDeletion::never && callbacks.confirmPermanent) {
            QCoro::Task<bool> asking = callbacks.confirmPermanent(askFor); // named: see the cancel check
            confirmed = co_await asking;
        }
        if (confirmed)
            permanentPaths += askFor;
        else
            run.keptByPolicyPaths += askFor;
    }
    if (!permanentPaths.isEmpty()) {
        QFuture<RemovalPass> removing =
            QtConcurrent::run([permanentPaths, copiedVersions] { return removeAll(permanentPaths, copiedVersions); });
        const RemovalPass removed = co_await removing;
        run.deletedPaths += removed.deleted;
        run.failedDeletionPaths += removed.failed;
        run.keptChangedPaths += removed.changed;
    }
    co_return run;
}

QSet<QUuid> LibrarySymlinkEmbedService::succeededFileIDs(const QList<FileResult> &results)
{
    QSet<QUuid> ids;
    for (const FileResult &result : results)
        if (result.success)
            ids.insert(result.fileID);
    return ids;
}

} // namespace rc

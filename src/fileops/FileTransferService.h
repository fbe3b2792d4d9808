#pragma once

#include "core/CancellationToken.h"
#include "fileops/FileJobControl.h"
#include "fileops/DestinationRefusal.h"
#include "fileops/FileCopyEngine.h"
#include "fileops/FileJob.h"
#include "model/ConflictItem.h"
#include "model/TransferDestination.h"
#include "model/TransferFileStatus.h"
#include "model/TransferMode.h"
#include "model/TransferResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class FileOperationJournal;

class FCPLibraryStorageManager;

// Carries the media files of one library to a destination folder, one file
// after another: a backup copy, a relocation that leaves a symbolic link in
// the library, or a move. Bound to the main thread; the disk work of each
// file runs in one background task at a time.
//
// No byte is given up before its new place holds it: a copy is renamed into
// place only when complete, an original is replaced by its link in one
// rename (never removed first), an overwritten destination stays whole until
// its replacement is complete, and a failed link swap puts the moved file
// back (or, when that fails too, keeps the only copy and says where).
class FileTransferService
{
public:
    struct Callbacks {
        std::function<void(const QUuid &fileId, const TransferFileStatus &status)> onFileStatus; // main thread
    };

    // The job's result: one item per file, keyed by the media file's id,
    // with the records the result sheet shows riding along.
    struct Run : FileJobResult {
        QList<TransferResult> results; // one per attempted file, in file order
        // Links that now lead nowhere: a move whose swap and move back both
        // failed. The item is a failure, and its only copy is at its record's
        // destination (see its status text).
        QSet<QUuid> brokenLinks;
        // The destination was refused before anything was written; every
        // file failed with its message (the job's error).
        std::optional<DestinationRefusal> refusal;
        // The run's journal, its files ended: it stays on the disk until the
        // caller has made the records the run changes durable and closes
        // it (or lets go of it, which closes it), so that a kill before then
        // leaves it for the recovery to take the records where the links
        // lead. Null when the run did not start.
        std::shared_ptr<FileOperationJournal> journal;
    };

    struct OtherLibrarySymlinkUpdateResult {
        qint64 updatedCount = 0;
        // library path -> (media file id, new target path) in link order
        QHash<QString, QList<QPair<QUuid, QString>>> updatedByLibrary;
        // library path -> the links that could not be turned, and after a
        // cancellation those not turned that lead nowhere now; they still
        // name the moved file's old place, so the caller marks them broken.
        QHash<QString, QList<QUuid>> failedByLibrary;
        // The same links with where they were to point and whether they
        // lead anywhere now (a relocated file still stands at the old
        // place; a moved one does not), in the order of failedByLibrary.
        struct FailedSwap {
            QUuid fileId;
            QString linkPath;
            QString newTarget;
            bool leadsNowhere = false;
            // Another program re-pointed the link after the record was
            // made; it keeps that program's text.
            bool changedMeanwhile = false;
        };
        QHash<QString, QList<FailedSwap>> failedSwapsByLibrary;
    };

    // `clock` paces the progress reports.
    FileTransferService(FCPLibraryStorageManager &store, Clock &clock);

    // Which files would land on an existing file of the same name. Any thread.
    static QList<ConflictItem> detectConflicts(const QList<TransferFileItem> &files, const QString &destination);

    // `job`'s cancel stops the running copy (read from the copying thread)
    // and ends the run before the next file (only that, when it lets the
    // running one finish); its progress counts bytes, on the main thread.
    QCoro::Task<Run> transferFiles(QList<TransferFileItem> files, QString destination, TransferMode mode,
                                   QHash<QUuid, ConflictResolution> conflictResolutions, Callbacks callbacks,
                                   FileJobControl job);

    // After a transfer: turns the links of every other stored library that
    // pointed at a moved file (old path, new path) to its new place, however
    // the link spells the old place (SameFileIndex). Changes no stored record.
    // Waits for the library store's file when it has not been read, so that
    // no library is passed over; an empty `excludedLibraryPath` excludes none.
    // `logTag` names the caller in the swaps' log lines.
    QCoro::Task<OtherLibrarySymlinkUpdateResult> updateOtherLibrarySymlinks(
        QList<QPair<QString, QString>> moves, QString excludedLibraryPath,
        CancellationToken token = CancellationToken::none(),
        QString logTag = QStringLiteral("[FileTransfer.updateOther]"));

    // Gives a missing reference its link at the place the library expects,
    // pointing at `newTargetPath`. Never replaces a real file. Any thread.
    static bool repointLibrarySymlink(const FCPMediaFile &file, const QString &newTargetPath);

    // Whether `path` (a link's resolved target) already lies in
    // `destination`: by whole path components, then by the identity (device
    // and inode) of the folders on its way up, so another spelling of the
    // destination folder (a link to it, another letter case on a
    // case-insensitive volume) counts and a sibling sharing a prefix
    // ("Dest 2" beside "Dest") does not.
    static bool isAlreadyInDestination(const QString &path, const QString &destination);

private:
    struct StepOutcome {
        TransferResult record;
        FileJobOutcome outcome = FileJobOutcome::succeeded;
    };
    struct StepFailure {
        QString text;
        FileJobOutcome outcome = FileJobOutcome::failed;
        bool linkBroken = false;
        FileJobErrorCode code = FileJobErrorCode::copyFailed;
    };
    using Step = std::expected<StepOutcome, StepFailure>;

    // One file's step in two halves, both on any thread. The first makes the
    // checks and copies the data ahead under a temporary name (or ends the
    // step, or leaves it whole to the second: a rename within a volume); the
    // second places the copy and makes the mode's changes.
    struct Prepared {
        std::optional<Step> done;
        QString source;          // the original, or the link's resolved target
        QString destinationFile; // the destination folder with the file's name
        std::shared_ptr<PendingCopy> ahead;
        HeldFolderPtr folder; // the destination folder as it was judged; none when it could not be held
    };
    static Prepared prepareSingleFile(const FCPMediaFile &file, const QString &destination, ByteProgressBox *box,
                                      const CancellationToken &stopCopy, TransferMode mode, bool overwrite,
                                      const HeldFolderPtr &folder);
    static Step finishSingleFile(const FCPMediaFile &file, const Prepared &prepared, ByteProgressBox *box,
                                 const CancellationToken &stopCopy, TransferMode mode, bool overwrite);


    FCPLibraryStorageManager &m_store;
    Clock &m_clock;
};

} // namespace rc

#pragma once

#include "core/Clock.h"
#include "fileops/FileCopyEngine.h"
#include "fileops/FileJob.h"
#include "fileops/FileJobControl.h"
#include "model/FCPMediaFile.h"
#include "model/LibraryEmbedFileResult.h"
#include "model/LibraryEmbedMode.h"
#include "model/TransferFileStatus.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace rc {

class FCPLibraryStorageManager;
class FileOperationJournal;

// Replaces library links by real copies of what they point to, at the links'
// own places inside the bundle; with moveAndDelete, the external files that
// were embedded are deleted after the last file. Bound to the main thread;
// one file at a time in a background task.
//
// A link is embedded only while it still leads to the file its record names
// (read again at embed time), and gives way only to a complete copy of that
// file whose size matches, and only as the link that was read (the copy is
// exchanged with the link in one rename, so the library entry never stands
// empty). An external file is deleted only when its copy inside the library
// checks out, it is still the version that was copied, and no other stored
// library still links to it.
class LibrarySymlinkEmbedService
{
public:
    using FileResult = LibraryEmbedFileResult;

    struct Input {
        FCPMediaFile file;
        // moveAndDelete only. The user was told that other libraries link to
        // this file and that no other copy of it exists: it is embedded and
        // its external file stays, whatever the run finds.
        bool keepExternal = false;
        // moveAndDelete only. A copy elsewhere the user accepted as the other
        // libraries' replacement: the external file goes although other
        // libraries link to it, as long as that copy is still there, right
        // before the deletion, and is not the external file itself.
        std::optional<QString> replacementPath;
    };

    // How files that cannot go to the trash (network volumes, a failing
    // trash) may be removed for good.
    enum class PermanentDeletion {
        never,  // kept by policy
        ask,    // `confirmPermanent` decides, once for all of them (askEachTime)
        always, // removed (autoPermanent)
    };

    // The job's result: one item per input, keyed by the link's media file
    // id, with the service's own records riding along.
    struct RunResult : FileJobResult {
        QList<FileResult> results; // one per processed input, in input order
        // The run stopped before an input, so no deletion phase ran. (A
        // cancel that stops the last file's copy leaves that file undone and
        // the job cancelled, but the deletion phase still runs for the
        // files embedded before it.)
        bool wasCancelled = false;
        QStringList deletedPaths, failedDeletionPaths, keptByPolicyPaths;
        // External files not deleted because another library still links to
        // them (also those the inputs asked to keep).
        QStringList keptInUsePaths;
        // External files not deleted because they are no longer the version
        // that was copied (saved over or replaced since).
        QStringList keptChangedPaths;
        // External files not deleted because the stored libraries could not
        // all be read: one whose record was lost may link to them.
        QStringList keptUnknownUsePaths;
        // The run's journal, its files ended: it stays on the disk until the
        // caller has made the library's record durable (the bundle read
        // again) and closes it (or lets go of it, which closes it), so that
        // a kill before then leaves the recovery to read the library again.
        // Null when the run did not start.
        std::shared_ptr<FileOperationJournal> journal;
    };

    struct Callbacks {
        std::function<void(const QUuid &fileId, const TransferFileStatus &status)> onFileStatus; // main thread
        // Asked on the main thread with the paths that only a permanent removal
        // can delete; true removes them. The run waits for the answer.
        std::function<QCoro::Task<bool>(QStringList paths)> confirmPermanent;
    };

    // `clock` paces the progress reports.
    LibrarySymlinkEmbedService(FCPLibraryStorageManager &store, Clock &clock);

    // `job`'s cancel stops the running copy and the run before the next
    // link; its progress counts bytes (files when no size is known).
    QCoro::Task<RunResult> embed(QList<Input> inputs, LibraryEmbedMode mode, PermanentDeletion permanent,
                                 FileJobControl job, Callbacks callbacks);

    // One link's work; any thread.
    static FileResult embedFile(const FCPMediaFile &file, ByteProgressBox *box, const CancellationToken &cancel);

    static QPair<bool, QString> moveFailureMessage(const QString &moveError, const std::optional<QString> &recoveryError);

    static QSet<QUuid> succeededFileIDs(const QList<FileResult> &results);

private:
    struct Embedded {
        FileResult result;
        FileJobOutcome outcome = FileJobOutcome::failed;
        FileJobErrorCode code = FileJobErrorCode::copyFailed;
    };
    static Embedded embedOne(const FCPMediaFile &file, ByteProgressBox *box, const CancellationToken &cancel);


    FCPLibraryStorageManager &m_store;
    Clock &m_clock;
};

} // namespace rc

#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// How one item of a job ended.
enum class FileJobOutcome {
    succeeded,  // the item is where the job was to put it
    failed,     // nothing changed for the item (or, for a copy, a full copy may stay)
    rolledBack, // the item was changed and then put back as it was
    skipped,    // left alone by the user's choice or because it was done already
    // The source was saved over, rewritten or removed while it was copied: it
    // was left as it is, and the complete copy stays at the destination.
    changedDuringTransfer,
    // Left undone by a cancel: the item it interrupted (nothing of it stays)
    // or one the job never reached. Neither done nor failed.
    undone,
};

// What went wrong, as a program can test it.
enum class FileJobErrorCode {
    // The job as a whole, before its first item:
    destinationRefused, // the folder may not receive media
    journalUnavailable, // the run's journal could not be written: nothing started
    notReady,           // what the job must know first is not complete
    destinationChanged, // the destination folder judged was replaced while the job ran
    // One item:
    sourceMissing,     // the file, or a link's target, is not there
    destinationExists, // a file of that name is there and was not to be replaced
    copyFailed,        // reading, writing, syncing or placing the copy
    linkFailed,        // a link could not be made, swapped or re-pointed
    sourceChanged,     // saved over or removed while it was copied
    notVerified,       // the chosen file is not proven to be the same file
    inUse,             // a library uses it
    keptByPolicy,      // only a permanent removal could delete it, and that is not allowed
    removeFailed,      // the trash or the removal refused it
    renameFailed,
};

// Why a job, or one of its items, did not end as asked: the code, the
// catalog key of the text the user reads when the text is one of ours
// (empty when it is the system's own description), and that text.
struct FileJobError {
    FileJobErrorCode code = FileJobErrorCode::copyFailed;
    QString textKey;
    QString text;

    // The error with its catalog text in the current language.
    static FileJobError keyed(FileJobErrorCode code, const QString &textKey);
};

// One item of a job: what it is, and how it ended. Every outcome but
// succeeded, skipped and undone carries its error; skipped may carry the
// reason it was left alone.
struct FileJobItem {
    QUuid id;     // the item's own id (null where the job's items have none: deletions)
    QString path; // the item's file: the source, a library link, the deleted file
    FileJobOutcome outcome = FileJobOutcome::undone;
    std::optional<FileJobError> error;
};

// The one result of a long file operation: every item it was given, once
// and in its order, with its outcome, and the job's own ending. An
// operation's own records (the result sheet's rows, the re-pointed links,
// the deletions) ride along in the type that derives from this one.
struct FileJobResult {
    QList<FileJobItem> items;
    // The cancel (or the end of the process) stopped the job: the items it
    // did not finish are undone, none of them failed.
    bool cancelled = false;
    // The job refused or could not start, and changed no item: a transfer's
    // refused destination or unwritable journal fails every item with it; a
    // deletion that may not run yet, or that a file in use stops, skips them.
    std::optional<FileJobError> error;

    // The item's outcome; undone for an id the job was not given.
    FileJobOutcome outcomeOf(const QUuid &id) const;
    // The item with that id or path; null when there is none.
    const FileJobItem *item(const QUuid &id) const;
    const FileJobItem *itemAt(const QString &path) const;
    qsizetype count(FileJobOutcome outcome) const;
    // Whether an item did not end as asked: failed, rolled back, or changed
    // while it was copied (undone and skipped items are not failures).
    bool hasFailures() const;

    // Appends one item.
    void add(QUuid id, QString path, FileJobOutcome outcome, std::optional<FileJobError> error = std::nullopt);
};

// Whether an outcome is a failure of the item (see hasFailures).
bool isFailure(FileJobOutcome outcome);

} // namespace rc

#pragma once

#include "core/CancellationToken.h"
#include "fileops/FileJobControl.h"
#include "core/Clock.h"
#include "fileops/DestinationRefusal.h"
#include "fileops/FileCopyEngine.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/FileJob.h"
#include "model/ExternalCopySummary.h"
#include "model/ExternalSourceFile.h"
#include "model/TransferMode.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// One name conflict at the destination of an external move.
struct ExternalConflictItem {
    QUuid id; // the item's id
    ExternalSourceFile source;
    QString destinationURL;
    qint64 existingFileSize = 0;
    std::optional<QDateTime> existingFileDate;
    ConflictResolution resolution = ConflictResolution::overwrite;
};

// The failures of an external move's own checks.
struct ExternalTransferError {
    enum class Kind { sourceMissing, destinationExists };
    Kind kind = Kind::sourceMissing;
    QString name;
    QString description() const;
};

// Copies or moves media files of user folders (outside every library) into
// one destination folder, one after another. Re-pointing library links is
// the caller's. Main thread; each file's disk work runs in a background task.
namespace ExternalToExternalTransferService {

using ItemStatusCallback = std::function<void(const ExternalTransferItem &item, const TransferFileStatus &status)>;

// The job's result: one item per transfer item, keyed by the item's id,
// with the rows the result sheet shows riding along.
struct Run : FileJobResult {
    QList<ExternalTransferResult> results; // one per attempted item, in item order
    // The destination was refused before anything was written; every item
    // failed with its message (the job's error).
    std::optional<DestinationRefusal> refusal;
};

QList<ExternalConflictItem> detectConflicts(const QList<ExternalTransferItem> &items, const QString &destination);

// An item whose destination name already holds the source itself (its own
// folder, another spelling of it) is left alone: status skipped, a result
// marked alreadyThere whose newPath is its place. `job`'s cancel stops the
// running copy and the run before the next item; its progress counts bytes.
//
// With a journal (opened over journalEntries of the same run), each file's
// step is recorded as it ends, and the links the journal names for a file
// are turned to its new place as soon as its bytes are there (relocate and
// move), not after the run; the journal's abort token stops the run as the
// cancel does. The caller closes the journal.
QCoro::Task<Run> transfer(QList<ExternalTransferItem> items, QString destination, TransferMode mode,
                          QHash<QUuid, ConflictResolution> choices, ItemStatusCallback onItemStatus,
                          FileJobControl job, Clock *clock = nullptr,
                          std::shared_ptr<FileOperationJournal> journal = nullptr);

// The files of a run for its journal, one per item not resolved skip: the
// destination file, where partial copies may be left, and, for relocate and
// move, every link of `records` that leads to the source (SameFileIndex)
// with the text it reads now. Reads the disk: any thread but the main one.
QList<JournalEntry> journalEntries(const QList<ExternalTransferItem> &items, const QString &destination,
                                   TransferMode mode, const QHash<QUuid, ConflictResolution> &choices,
                                   const FCPLibraryStorageManager::Records &records);

// One item's disk work; any thread. An overwrite sets the old destination
// aside and gives it back when the item fails. With the run's held
// destination `folder`, everything is made there by its descriptor.
FileResult transferFile(bool overwrite, const QString &destinationFile, TransferMode mode, const QString &source,
                        const CancellationToken &stopCopy, ByteProgressBox *box, const HeldFolderPtr &folder = nullptr);

} // namespace ExternalToExternalTransferService

} // namespace rc

#pragma once

#include "model/ExternalSourceFile.h"
#include "model/TransferMode.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The outcome of one file of an external move. Identified by id.
struct ExternalTransferResult {
    QUuid id;
    QString fileName;
    QString oldPath;
    std::optional<QString> newPath; // absent when the file was not transferred
    bool success = false;
    std::optional<QString> error;   // absent on success
    // The destination folder already held this very file (its own folder,
    // another spelling of it): nothing was copied or moved, and newPath is
    // the place it has always had.
    bool alreadyThere = false;
};

// One library link that an external move could not turn to its file's new
// place. It keeps its old target; when that leads nowhere now (the file was
// moved) the library's record marks the link broken.
struct ExternalRelinkFailure {
    QString libraryPath;
    QString linkPath;
    QString newTarget;
    bool markedBroken = false;
    bool changedMeanwhile = false; // another program re-pointed it; left as it is
};

// The summary of one finished, failed or cancelled external move, from which
// the result sheet is built. Identified by id. successCount + failedCount is
// always the number of results.
struct ExternalCopySummary {
    QUuid id;
    QString destinationName;
    TransferMode mode = TransferMode::backup;
    qint64 successCount = 0;
    qint64 failedCount = 0;
    qint64 relinkedSymlinkCount = 0;  // 0 when no relinking ran
    qint64 affectedLibraryCount = 0;  // 0 when no relinking ran
    QList<ExternalTransferResult> results;
    bool wasCancelled = false;
    qint64 totalBytes = 0;
    std::optional<QString> destinationURL;
    QList<ExternalRelinkFailure> relinkFailures; // in library order, then link order
    // Left by a cancel: interrupted half way or never started. None of them
    // failed, and none is among the results.
    QList<ExternalTransferItem> undoneItems;

    // totalBytes of a run: the sizes of the items whose source path is the
    // oldPath of a successful result that has a newPath; a negative size
    // counts as 0.
    static qint64 transferredBytes(const QList<ExternalTransferItem> &items,
                                   const QList<ExternalTransferResult> &results);
};

} // namespace rc

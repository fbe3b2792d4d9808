#pragma once

#include "core/CancellationToken.h"
#include "core/ProgressCallback.h"

#include <QString>

namespace rc {

// What a job's progress amounts count.
enum class FileJobUnit { bytes, files };

// The owner's hold on one long file operation, the same for every one: the
// cancel, which the job reads before each item (a copy also between its
// chunks), so that what it stops is left as it was; and the progress, as
// done and total amounts of the job's unit. What the job did, item by item,
// is its one FileJobResult.
struct FileJobControl {
    CancellationToken cancel = CancellationToken::none();
    ProgressCallback onProgress; // on the owner's thread; empty: no reports
    FileJobUnit unit = FileJobUnit::files;
    // A cancel lets the item in hand finish and stops the job before the
    // next one, where a job honours it (the transfer); else it stops the
    // item's copy too, and the item is undone.
    bool letRunningItemFinish = false;

    bool isCancelled() const { return cancel.isCancelled(); }
    void report(qint64 done, qint64 total, const QString &item = QString()) const
    {
        if (onProgress)
            onProgress(done, total, item);
    }
};

} // namespace rc

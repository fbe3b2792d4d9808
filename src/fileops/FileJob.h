#pragma once

// What every long file operation of this layer shares: it is a job that
// reports progress as amounts, can be cancelled (a check read between chunks
// and files, and a token for the job as a whole), and ends with a typed
// outcome per item.

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "fileops/ByteProgressBox.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace rc {

// How one item of a job ended.
enum class FileJobOutcome {
    succeeded,  // the item is where the job was to put it
    failed,     // nothing changed for the item (or, for a copy, a full copy may stay)
    rolledBack, // the item was changed and then put back as it was
    skipped,    // left alone by the user's choice or because it was done already
};

using ProgressCallback = std::function<void(qint64 completed, qint64 total, const QString &fileName)>;

// The byte progress of one file: reports at once, then every `interval`
// until `token` is cancelled, with `report(box bytes)`. The interval is the
// rate limit of the published progress. Runs on the calling thread's event
// loop; await the task after cancelling the token so that no report comes
// after the file's end.
QCoro::Task<> pollByteProgress(Clock &clock, CancellationToken token, std::shared_ptr<ByteProgressBox> box,
                               std::function<void(qint64 bytes)> report,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(250));

} // namespace rc

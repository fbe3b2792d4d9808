#pragma once

#include "core/CancellationToken.h"
#include "core/ProgressCallback.h"

#include <QString>

#include <functional>

namespace rc {

// What a job's progress amounts count.
enum class FileJobUnit { bytes, files };

// One progress report of a job: how much of its whole it has done, in its
// unit, and the item it is at (empty when it names none).
struct FileJobProgress {
    qint64 done = 0;
    qint64 total = 0;
    FileJobUnit unit = FileJobUnit::files;
    QString item;
};

// The owner's hold on one long file operation, the same for every one: the
// cancel, which the job reads before each item (a copy also between its
// chunks), so that what it stops is left as it was; and where its progress
// goes. What the job did, item by item, is its one FileJobResult.
struct FileJobControl {
    CancellationToken cancel = CancellationToken::none();
    std::function<void(const FileJobProgress &)> onProgress; // on the owner's thread; empty: no reports
    // A cancel lets the item in hand finish and stops the job before the
    // next one, where a job honours it (the transfer); else it stops the
    // item's copy too, and the item is undone.
    bool letRunningItemFinish = false;

    bool isCancelled() const { return cancel.isCancelled(); }
    void report(qint64 done, qint64 total, FileJobUnit unit, const QString &item = QString()) const
    {
        if (onProgress)
            onProgress({done, total, unit, item});
    }
    // The reports as a job's pacing helpers take them, in `unit`; empty
    // when there is no one to tell.
    ProgressCallback progressIn(FileJobUnit unit) const
    {
        if (!onProgress)
            return {};
        return [target = onProgress, unit](qint64 done, qint64 total, const QString &item) {
            target({done, total, unit, item});
        };
    }
};

} // namespace rc

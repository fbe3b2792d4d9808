#pragma once

#include "platform/FileOperationError.h"

#include <QString>

#include <expected>
#include <functional>

namespace rc::platform {

struct FileCopyOptions {
    // Replace an entry already at the destination. Even then the old
    // destination stays whole until the new copy is complete and on disk:
    // the copy is written under a temporary name beside it and renamed over
    // it only at the end.
    bool replaceExisting = false;
    // Asked before every chunk, on the copying thread; true stops the copy
    // with ECANCELED and leaves no file of it behind.
    std::function<bool()> isCancelled;
    // The bytes copied so far, after every chunk, on the copying thread.
    std::function<void(qint64 bytesCopied)> onBytesCopied;
    // Bytes per chunk: the granularity of progress and cancellation.
    qint64 chunkBytes = qint64(8) << 20;
};

// Copies the data of the regular file at `source` to `destination`, as a
// new file, never following a symbolic link at either end (O_NOFOLLOW on the
// source, O_EXCL on the temporary destination), in chunks by
// copy_file_range(2) with a read/write fallback. The data goes into a
// temporary name beside the destination (".<name>.rc-partial-XXXXXX"), is
// fsync'ed, closed with its error checked, given the source's modification
// time and only then renamed to the destination: without replacement by
// renameat2(RENAME_NOREPLACE), so a destination that appeared meanwhile is
// refused; with replacement by rename(2), which swaps the old file for the
// new one in one step. On every failure the temporary file is removed, and
// the destination is as it was before.
//
// Refused before anything is written: a source that is not a regular file
// (a link, a folder), an existing destination without replacement (EEXIST),
// a destination that is the source itself by device and inode (another
// spelling, letter case, a hard link or a link to it; EINVAL), and a folder
// at the destination (EISDIR). Asks the fault seam as a copy before each
// step.
std::expected<void, FileOperationError> copyFileData(const QString &source, const QString &destination,
                                                      const FileCopyOptions &options = {});

} // namespace rc::platform

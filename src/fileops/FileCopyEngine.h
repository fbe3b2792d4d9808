#pragma once

// The primitive file operations every transfer rests on: copying one file's
// data with a byte count and a cancellation token (read between chunks),
// moving one file within or across volumes, and telling whether two
// locations are on one volume. No state; any
// thread (the transfers call them from background tasks).
//
// A destination is never given up before its replacement is complete: the
// copy is written beside it and renamed over it at the end (platform
// startFileCopy, then place), so an overwrite that fails half way leaves the old file.

#include "core/CancellationToken.h"
#include "fileops/ByteProgressBox.h"
#include "platform/EntryIdentity.h"
#include "platform/FileOperationError.h"
#include "platform/SafeFileCopy.h"

#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace rc {

using FileError = platform::FileOperationError;
using FileResult = std::expected<void, FileError>;
using PendingCopy = platform::PendingFileCopy;

// Copies the data of `source` to `destination`, never following a link at
// either end; without `replaceExisting` an existing destination is refused
// (EEXIST) before anything is written, and a destination that is the source
// itself is always refused. The box holds the bytes copied so far while it
// runs and the file's final size at the end. A failure or a cancellation
// (ECANCELED) leaves no partial file and the destination as it was.
// `copiedVersion`, when given, receives the version of the source whose
// bytes were copied (taken when it was opened).
//
// With `folder`, the run's held destination folder (platform HeldFolder),
// the destination must lie directly in it and is made there by its
// descriptor, whatever its path leads to by then.
using HeldFolderPtr = std::shared_ptr<const platform::HeldFolder>;
FileResult copyFileWithProgress(const QString &source, const QString &destination, bool replaceExisting,
                                const CancellationToken &cancel, ByteProgressBox *box,
                                platform::FileVersion *copiedVersion = nullptr, const HeldFolderPtr &folder = nullptr);

// The two halves of copyFileWithProgress, for a caller that copies the next
// file while the last one goes to the disk. The first checks and copies the
// data into a temporary name beside the destination, the box counting; the
// second syncs, closes and renames it into place (without replacement
// unless `replaceExisting`), the box ending at the file's size.
std::expected<PendingCopy, FileError> startCopyWithProgress(const QString &source, const QString &destination,
                                                            bool replaceExisting, const CancellationToken &cancel,
                                                            ByteProgressBox *box, const HeldFolderPtr &folder = nullptr);
FileResult placeCopy(PendingCopy &copy, bool replaceExisting, const CancellationToken &cancel, ByteProgressBox *box);

// Moves `source` to `destination`, never replacing anything there (EEXIST).
// On one volume a rename (no byte callbacks; the box jumps to the size).
// Across volumes (the rename says EXDEV) the data is copied as above and the
// source removed afterwards; when that removal fails, the move fails with its
// error and the file is at both places.
FileResult moveFileWithProgress(const QString &source, const QString &destination, const CancellationToken &cancel,
                                ByteProgressBox *box, const HeldFolderPtr &folder = nullptr);

// The end of a move across volumes whose data is copied: the copy goes into
// place, and the source is removed only while it is still the version that
// was copied. A source saved over, rewritten or gone meanwhile is left as it
// is, the complete copy stays at the destination, and the move fails with
// sourceChanged set.
FileResult finishMoveByCopy(PendingCopy &copy, const QString &source, const CancellationToken &cancel,
                            ByteProgressBox *box);

FileResult moveItem(const QString &source, const QString &destination, const QString &tag);

// Whether the folders holding the two paths are on one device (so a rename
// can move the file); false when either folder cannot be read.
bool isSameVolume(const QString &a, const QString &b);

} // namespace rc

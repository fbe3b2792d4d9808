#pragma once

#include "platform/FileOperationError.h"

#include <QString>

#include <expected>

namespace rc::platform {

// Moves the entry at `from` to `to` within one volume, never replacing what
// stands at `to` (renameat2 with RENAME_NOREPLACE; where the file system
// lacks it, a hard link and the unlink of the old name, which refuse an
// existing destination as well). The entry is moved as itself: a link stays a
// link. Fails with EEXIST when `to` exists and with EXDEV when `to` is on
// another volume, so the caller copies instead. Asks the fault seam as a
// rename.
std::expected<void, FileOperationError> moveEntryNoReplace(const QString &from, const QString &to);

// The same without asking the fault seam, for the steps of other operations
// that count themselves (the copy's rename into place, the trash).
std::expected<void, FileOperationError> renameNoReplaceUnchecked(const QString &from, const QString &to);

} // namespace rc::platform

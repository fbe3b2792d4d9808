#pragma once

#include "platform/FileOperationError.h"
#include "platform/HeldFolder.h"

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

// The same for entries named relative to folders held open (a descriptor,
// or AT_FDCWD for a path): `fromName` in `fromFolder` to `toName` in
// `toFolder`, neither followed if it is a link. `shownAs` is the path an
// error names.
std::expected<void, FileOperationError> renameNoReplaceAt(int fromFolder, const QString &fromName, int toFolder,
                                                          const QString &toName, const QString &shownAs);

// moveEntryNoReplace into a folder held open: `from` (a path) becomes
// `name` in `folder`. Asks the fault seam as a rename.
std::expected<void, FileOperationError> moveEntryIntoNoReplace(const QString &from, const HeldFolder &folder,
                                                               const QString &name);

// A hidden name in the folder of `path` for an entry that stands in for it a
// moment: ".<name>.rc-<role>-<random hex>", with the token of this thread's
// run before the random part (HiddenNameScope). Not reserved; callers create
// with no-replace and draw again on EEXIST.
QString hiddenNameBeside(const QString &path, const QString &role);

// Moves the entry at `path` to a fresh hidden name beside it (role "aside")
// and returns that name, so that what is then removed or checked is exactly
// the entry that stood there, whatever takes the path meanwhile. Asks the
// fault seam as a rename.
std::expected<QString, FileOperationError> moveEntryAside(const QString &path);

} // namespace rc::platform

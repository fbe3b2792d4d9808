#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

namespace rc::platform {

class HeldFolder;

struct RemovalFailure {
    QString path; // what could not be listed or removed
    int code = 0; // errno
};

// The one removal of the system: every deletion of files and folders goes
// through these, so that none can be steered outside the folder it was
// given.
//
// A path is resolved once, to open the folder the removal starts from; every
// later step goes by name from a folder already open (openat with O_NOFOLLOW
// | O_DIRECTORY, fstatat with AT_SYMLINK_NOFOLLOW, unlinkat). So a folder
// that is swapped for a symbolic link while the removal runs is removed as
// the link it has become (the link itself, never what it points to), and an
// entry that changes kind between the listing and its removal is removed as
// what it is by then. A folder is emptied before it is removed; each level
// below holds one open descriptor while its entries go.
//
// Deletes the entry at `path` for good (not to the trash). A file or a
// symbolic link is unlinked; a folder goes with everything below it, hidden
// entries included. The folders on the way to the entry are resolved as
// given. Stops at the first failure; what was removed before it stays
// removed. A missing entry is no failure.
std::expected<void, RemovalFailure> removeEntry(const QString &path);

// Removes the entry at `path` only when it is no folder: a file, a link (the
// link itself) or a special file is unlinked; a folder stays as it is, with
// all it holds, and the call fails (EISDIR). A missing entry is no failure.
// Asks the fault seam as a remove.
std::expected<void, RemovalFailure> removeNonFolderEntry(const QString &path);
// The same for `name` in a folder held open.
std::expected<void, RemovalFailure> removeNonFolderEntryIn(const HeldFolder &folder, const QString &name);

// The direct entries of `folder`, hidden ones included, each removed as by
// removeEntry, in listing order; an entry named one of `keptNames` stays. The
// folder itself stays. Fails when the folder cannot be opened as a real
// folder (a link to one is refused) or at the first entry that cannot go.
std::expected<void, RemovalFailure> removeFolderContents(const QString &folder, const QStringList &keptNames = {});

// The same for the folder `relativeFolder` below `base` (such as an event's
// "Render Files" below a library): `base` is resolved as given, and from it
// each folder of `relativeFolder` is opened by name without following a link,
// so a link standing anywhere on that way is refused (ELOOP or ENOTDIR)
// instead of leading elsewhere. "." and ".." are refused (EINVAL).
std::expected<void, RemovalFailure> removeFolderContents(const QString &base, const QString &relativeFolder,
                                                         const QStringList &keptNames);

// Test seam: called with a folder's path each time its entries have been
// listed, before the first of them is removed. Set it while no removal runs;
// an empty function removes it.
void setRemovalListedHookForTesting(std::function<void(const QString &folder)> hook);

} // namespace rc::platform

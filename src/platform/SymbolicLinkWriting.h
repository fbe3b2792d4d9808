#pragma once

#include "platform/EntryIdentity.h"
#include "platform/FileOperationError.h"

#include <QString>

#include <expected>
#include <functional>

namespace rc::platform {

// Makes a symbolic link at `path` whose stored text is exactly `destination`
// (which need not exist). Fails with EEXIST when any entry stands at `path`.
// Asks the fault seam as a link.
std::expected<void, FileOperationError> createSymbolicLink(const QString &path, const QString &destination);

// Makes a symbolic link holding `destination` under a fresh hidden name
// beside `path` (hiddenNameBeside, of `role`: "link" for a link the caller
// checks and renames into place, "probe" for one that only tries whether
// links can be made there) and returns that name. Asks the fault seam as a
// link.
std::expected<QString, FileOperationError> createSymbolicLinkBeside(const QString &path, const QString &destination,
                                                                    const QString &role = QStringLiteral("link"));

// Re-points the symbolic link at `path` to `destination` without a moment in
// which no link stands there: the new link is made under a temporary name in
// the same folder and swapped in with renameat2(RENAME_EXCHANGE); the entry
// that comes out is checked, and when it is not a symbolic link (a real file
// put there meanwhile) it is swapped back and the call fails with EEXIST and
// the reason "not a symbolic link". Where the file system cannot exchange,
// the entry is checked with lstat and the new link renamed over it. Refused
// without change: nothing at `path` (ENOENT), a real file or folder at
// `path`. On failure the old link is in place. Asks the fault seam as a link
// before making the new link and before swapping it in.
std::expected<void, FileOperationError> replaceSymbolicLink(const QString &path, const QString &destination);

// The same, only while the link still holds a text `expected` accepts:
// checked before the exchange and on the entry that came out of it, so a link
// that another program re-pointed meanwhile is swapped back and keeps its
// text; the call then fails with EEXIST and the reason "symbolic link
// changed".
std::expected<void, FileOperationError> replaceSymbolicLinkHolding(const QString &path,
                                                                   const std::function<bool(const QString &)> &expected,
                                                                   const QString &destination);

// Whether an error of the calls above says that the link no longer held the
// text the caller expected.
bool isLinkChangedError(const FileOperationError &error);

// Puts a symbolic link to `destination` in the place of the regular file at
// `path` in one step (the link is made under a temporary name and exchanged
// with the file), so that the path never stands empty: after a failure the
// file is still there, after success the link is. The file that came out is
// then unlinked; when that last unlink fails the call still succeeds and
// the file's bytes stay under the temporary name beside the link. Refused
// without change when the entry at `path` is not a regular file. Asks the
// fault seam as a link before making the link and before the exchange.
//
// With `expected`, the file must also still be that version (identity,
// size, times), before the exchange and as it came out of it; another one
// (saved over, rewritten, gone) is put back or left alone and the call fails
// with sourceChanged set.
std::expected<void, FileOperationError> replaceFileWithSymbolicLink(const QString &path, const QString &destination,
                                                                    const FileVersion *expected = nullptr);

// Puts the regular file at `filePath` (in the same folder) in the place of
// the symbolic link at `linkPath` in one step (an exchange), so that the
// path never stands empty; the link that came out is then unlinked. Only the
// link the caller looked at gives way: its stored destination text must be
// exactly `expectedDestination` before the exchange and in the entry that
// came out of it, else that entry is exchanged back and the call fails
// (EEXIST, "symbolic link changed"), so a link re-pointed meanwhile keeps its
// place. Refused without change when the entry at `linkPath` is not a
// symbolic link (EEXIST, "not a symbolic link") or `filePath` is not a
// regular file. Asks the fault seam as a rename before the exchange.
std::expected<void, FileOperationError> replaceSymbolicLinkWithFile(const QString &linkPath, const QString &filePath,
                                                                    const QString &expectedDestination);

} // namespace rc::platform

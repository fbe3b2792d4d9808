#pragma once

#include "platform/FileOperationError.h"

#include <QString>

#include <expected>
#include <optional>

namespace rc::platform {

// The freedesktop.org trash. An entry on the volume of the home trash
// ($XDG_DATA_HOME/Trash) goes there; an entry on another volume goes to that
// volume's own trash ("$topdir/.Trash/$uid" when the administrator made a
// sticky .Trash, else "$topdir/.Trash-$uid"), so that trashing is always a
// rename and never a copy. The ".trashinfo" record is written first (with
// O_EXCL, the original path and the deletion date), the entry is then moved
// by a no-replace rename; when the move fails the record is removed again
// and the entry has not moved. A name taken in the trash gets " 2", " 3"...
// before its extension ("clip 2.mp4"), so that it keeps its type.
//
// Returns the entry's new path in the trash. Fails where no trash can be
// reached by a rename (EXDEV), or when the entry does not exist (ENOENT).
// Asks the fault seam as a trash before the record and before the move.
std::expected<QString, FileOperationError> moveToTrash(const QString &path);

// Moves a trashed entry back to `originalPath` (no-replace: a file that has
// taken the original's place meanwhile is never overwritten, EEXIST) and
// drops its ".trashinfo" record. Asks the fault seam as a trash.
std::expected<void, FileOperationError> restoreFromTrash(const QString &trashedPath, const QString &originalPath);

// The trash of the volume whose top folder is `topDir`, with its "files"
// and "info" folders, made private (0700) where missing:
// "$topdir/.Trash/$uid" when the administrator made a sticky .Trash (not a
// link), else "$topdir/.Trash-$uid". A folder that is there must be a folder
// of the user's own, never a link, and is kept to 0700. Nothing when neither
// can be used.
std::optional<QString> volumeTrashFolder(const QString &topDir);

// The home trash folder ($XDG_DATA_HOME/Trash).
QString homeTrashFolder();

} // namespace rc::platform

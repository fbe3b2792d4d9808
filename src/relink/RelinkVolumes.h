#pragma once

#include <QSet>
#include <QString>

namespace rc {

// The volume tests of broken-link repair. "/Volumes/" below is the
// platform's volumes folder followed by "/"; names and roots are compared
// lower-cased.

// "<volumes folder>/".
QString volumesPrefix();

// The folder of a file below its volume as the rows show it: without the
// volume, without a leading "/", ending in "/"; empty for a file directly at
// a volume's root (or at "/"). "/Volumes/Media/Projects/A/clip.mov" gives
// "Projects/A/", "/Users/ed/Movies/clip.mov" gives "Users/ed/Movies/".
QString relativeFolderPath(const QString &path);

// The lower-cased names of the volumes in the volumes folder that are
// mounted now, the folder's own entries that stand for a mounted volume
// included (whether a path's volume is among them:
// platform::isPathVolumeMounted).
QSet<QString> mountedVolumeNames();

// "/" and "<volumes folder>/<name>" of every mounted volume, lower-cased.
QSet<QString> mountedVolumeRootPaths();
// True outside the volumes folder; otherwise whether the path's volume root,
// lower-cased, is in `roots`.
bool isOnMountedVolume(const QString &path, const QSet<QString> &roots);

// A path in the user's trash, in a volume's trash folders or in a network
// recycle bin ("/#recycle").
bool isTrashOrRecyclePath(const QString &path);

// The search rule of the window's lists: the text trimmed of blanks and tabs
// (line breaks kept) shows every row when empty, otherwise the rows whose
// name holds it, letter case ignored.
QString trimmedSearchText(const QString &searchText);
bool matchesSearch(const QString &name, const QString &trimmedSearch);

} // namespace rc

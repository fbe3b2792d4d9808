#pragma once

// The registry's questions about paths and folder trees (which folder is at,
// or holds, a path; which folders are nested in another; where a subfolder
// is). Pure functions over a folder list; folders are taken in list order
// and the first match wins. Any thread, on the caller's copy.

#include "model/MediaFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace rc {

// The one containment rule of the registry: `path` is `folderPath` itself
// or lies below it by whole pieces ("/a/bc" is not inside "/a/b"); every
// absolute path is inside "/".
bool isPathInsideFolder(const QString &path, const QString &folderPath);

// Whether a path lies in a registered folder other than `exceptFolderId`
// (by its registered path): the stored data of such a path belongs to that
// folder too, so purging the excepted folder keeps it.
std::function<bool(const QString &path)> coveredByOtherFolders(const QList<MediaFolder> &folders,
                                                               const QUuid &exceptFolderId);

// The path the registry knows a folder by: its resolved path, else its last
// known path; none when it has neither.
std::optional<QString> registeredPath(const MediaFolder &folder);

// First folder whose resolved path, or else whose last known path, equals
// `path` exactly (no standardizing, a trailing slash counts).
std::optional<MediaFolder> folderAtPath(const QList<MediaFolder> &folders, const QString &path);
QStringList registeredFolderPaths(const QList<MediaFolder> &folders);
// The folder whose standardized resolved path is the longest one holding
// `path`; on equal lengths the earlier folder. Folders without a resolved
// path are never candidates.
std::optional<MediaFolder> folderContainingPath(const QList<MediaFolder> &folders, const QString &path);
// The other registered folders nested in the folder `folderId` (for a folder
// at "/": every folder not under a mounted volume), shallowest first, a second
// registration of the same path left out.
QList<MediaFolder> foldersOnSameVolume(const QList<MediaFolder> &folders, const QUuid &folderId);

const MediaFolder *firstFolderWithId(const QList<MediaFolder> &folders, const QUuid &folderId);
qsizetype indexOfFolder(const QList<MediaFolder> &folders, const QUuid &folderId);

// Depth first, parent before children, every subfolder with or without files.
void collectSubfolderPaths(const QList<MediaSubfolder> &subfolders, QStringList &paths);
const MediaSubfolder *findSubfolder(const QList<MediaSubfolder> &subfolders, const QString &path);
// Whether a subfolder that holds files (at any depth below expanded ones) is
// not in `expandedPaths`; subfolders without files are passed over with
// everything below them.
bool hasCollapsedSubfolders(const QList<MediaSubfolder> &subfolders, const QSet<QString> &expandedPaths);
// The path of every subfolder that holds files, at any depth, appended to
// `paths` with its position there.
void collectAnalyzableSubfolders(const QList<MediaSubfolder> &subfolders, QStringList &paths,
                                 QHash<QString, qsizetype> &indexByPath);

} // namespace rc

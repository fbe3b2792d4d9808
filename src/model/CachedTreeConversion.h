#pragma once

// A folder tree and its stored form, one node at a time, in both directions.
// Pure conversions that read no registry state and touch no file, so they
// run on any thread. The folder-level record (volume, root listing) is made
// by the registry, which asks the file system for them.

#include "model/CachedMediaFolderStructure.h"
#include "model/MediaSubfolder.h"

#include <QSet>

namespace rc {

// A new file value (fresh id) from its stored form; the size text is the
// stored one when kept, else formatted from the byte count.
MediaFile makeFileFromCache(const CachedMediaFile &cached);
// A new subfolder (fresh ids throughout) with its whole stored tree; every
// cached count is 0 until the caller recounts.
MediaSubfolder makeSubfolderFromCache(const CachedMediaSubfolder &cached);
QList<MediaFile> makeFilesFromCache(const QList<CachedMediaFile> &cached);
QList<MediaSubfolder> makeSubfoldersFromCache(const QList<CachedMediaSubfolder> &cached);

CachedMediaFile makeCachedFile(const MediaFile &file);
// `expandedPaths` marks the subfolders whose exact path text it holds.
CachedMediaSubfolder makeCachedSubfolder(const MediaSubfolder &subfolder, const QSet<QString> &expandedPaths);

// The same stored forms, made against `previous`, the stored form of an
// earlier tree of the same folder: every part that would come out equal to
// the part of `previous` at the same path is that part, shared. A rescan
// changes a few folders of a large tree; the rest is not made again, and a
// writer comparing the new form with the one it stored finds the shared
// parts equal at once. The result equals the plain conversion member by
// member (so its stored text is the same).
CachedMediaSubfolder makeCachedSubfolder(const MediaSubfolder &subfolder, const QSet<QString> &expandedPaths,
                                         const CachedMediaSubfolder &previous);
QList<CachedMediaFile> makeCachedFiles(const QList<MediaFile> &files, const QList<CachedMediaFile> &previous);

} // namespace rc

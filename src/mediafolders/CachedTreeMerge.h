#pragma once

// Laying an incremental rescan over a tree restored from a folder's stored
// structure: scanned entries replace restored ones of the same path, new ones
// are added, and restored entries of a merged level that are gone from the
// disk (or became links) are dropped. Each merged level costs one attribute
// read per restored entry the rescan did not bring, no listing; run it on a
// worker.

#include "mediafolders/ScanEntryRules.h"
#include "model/CachedMediaFolderStructure.h"

namespace rc {

// Whether nothing is at `path` any more, or a symbolic link is (read
// without following the link; a failed read counts as gone).
bool isMissingOrSymlink(const QString &path);

QList<MediaSubfolder> restoreSubfolderTree(const QList<MediaSubfolder> &cached, const QList<MediaSubfolder> &scanned);
QList<MediaFile> mergeCachedFilesWithDisk(const QList<MediaFile> &cached, const QList<MediaFile> &scanned);

// The stored structure's tree brought up to date by `scanned` (an incremental
// rescan against the structure's last scan date).
ScanResult mergeRescanIntoCachedTree(const CachedMediaFolderStructure &structure, const ScanResult &scanned);

} // namespace rc

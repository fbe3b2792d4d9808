#pragma once

#include "model/MediaFile.h"
#include "model/MediaFolder.h"
#include "model/MediaSubfolder.h"

#include <QList>

namespace rc {

// Appends every file of the subfolders' trees to `files`: for each subfolder
// in order its own files, then (depth first) those of its subfolders.
void collectFiles(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &files);
// Every file of a folder tree, in that order (the folder's own files first).
QList<MediaFile> allFilesOf(const MediaFolder &folder);

} // namespace rc

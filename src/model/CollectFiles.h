#pragma once

#include "model/MediaFile.h"
#include "model/MediaSubfolder.h"

#include <QList>

namespace rc {

// Appends every file of the subfolders' trees to `files`: for each subfolder
// in order its own files, then (depth first) those of its subfolders.
void collectFiles(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &files);

} // namespace rc

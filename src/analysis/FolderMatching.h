#pragma once

#include "analysis/MatchRules.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"

#include <QList>
#include <QSet>
#include <utility>

namespace rc {

// A subfolder's result handed to the root match: only its library matches
// are read.
using SeedResult = std::pair<QString, FolderAnalysisResult>;

// The registered folder's own result: the seeds' library matches (those of
// its analysed subfolders), its root files matched against the libraries, and
// the reusable files of its whole tree. A library keeps one matched file per
// folder file, the first met (a seed's before the library's own). Any thread.
FolderAnalysisResult matchFolderAgainstLibraries(const MediaFolder &folder, const QList<SeedResult> &seeds,
                                                 const LibraryRecords &libraries);

// The files with `isUsed` set from the used paths; unchanged elements stay
// shared, the list is copied only when a flag changes.
QList<MediaFile> applyUsedFlags(QList<MediaFile> files, const QSet<QString> &usedPaths);
// The same over a subfolder tree.
QList<MediaSubfolder> applyUsedFlags(QList<MediaSubfolder> subfolders, const QSet<QString> &usedPaths);

} // namespace rc

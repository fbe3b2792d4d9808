#pragma once

// A registered folder's tree and its stored form (the structure store's
// record). Both functions read no registry state, so they run on any thread
// on value copies; the registry hands them to background tasks.

#include "model/CachedMediaFolderStructure.h"
#include "model/MediaFolder.h"

#include <QList>
#include <QSet>

namespace rc {

// The stored form of `folder`'s tree, made now. Besides the tree it records
// where the folder lives: the volume name the file system reports, the path
// relative to the volume root, and how many entries the folder's own
// directory lists (one listing, not recursive); `now` is its scan date. Every file-system failure is
// an absent value; the in-memory tree is converted in any case.
// With `previous` (the folder's structure stored before), the parts of the
// tree that did not change since are that structure's parts, shared rather
// than made again; the result is the same.
CachedMediaFolderStructure makeCachedStructure(const MediaFolder &folder, const QSet<QString> &expandedSubfolderPaths,
                                                const QDateTime &now,
                                                const CachedMediaFolderStructure *previous = nullptr);

// One stored structure of a restore batch, at the folder's position in the
// registry's list when the batch was made.
struct CachedStructureAtIndex {
    qint64 index = 0;
    CachedMediaFolderStructure cached;
};
// Its rebuilt tree (new ids throughout, subfolders recounted).
struct RebuiltTree {
    qint64 index = 0;
    qint64 fileCount = 0; // the structure's own top-level files
    QList<MediaSubfolder> subs;
    QList<MediaFile> files;
};
// One output per input, in input order. Never fails.
QList<RebuiltTree> rebuildTreesFromCache(const QList<CachedStructureAtIndex> &pairs);

} // namespace rc

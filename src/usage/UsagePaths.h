#pragma once

// The path rules the usage state shares: the parent of a path, the walk over
// its ancestors, and the volume-key forms of files and folders. All pure;
// safe from any thread (volume keys go through the shared path cache).

#include "model/FolderAnalysisResult.h"

#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// The text before the last "/" once one trailing "/" is dropped; "/" when
// nothing comes before it; nothing for "/", for texts shorter than 2
// characters and for texts without a "/".
std::optional<QString> parentFolderPath(const QString &path);

// Adds the ancestors of `path` to `into`, nearest first, never "/". With
// `stopAtPresent` the walk ends at the first ancestor `into` holds already
// (its own ancestors came with it).
void collectAncestors(const QString &path, QSet<QString> &into, bool stopAtPresent);

// The volume key the shared cache holds for `path`; nothing for a miss and
// for a remembered absence. Never computes one.
std::optional<QString> cachedVolumeKeyOf(const QString &path);

// What the normalisation of used paths gives: every ancestor of every path
// by path and by volume key, and the volume keys of the files themselves.
struct NormalizedPathSets {
    QSet<QString> folders;
    QSet<QString> fileKeys;
};
// Keys missing from the cache are computed and remembered there (a missing
// key too); ancestors are walked in full.
NormalizedPathSets buildNormalizedPathSets(const QSet<QString> &paths);

// The volume keys of many files at once, for the start-up build of the key
// index: computed from the volume names (cached per volume) without going
// through the per-path cache, which holds far fewer entries than a library
// collection has files.
QSet<QString> volumeKeysOf(const QSet<QString> &paths);

// The used files of a batch of analyses and their ancestor folders.
struct UsageBatchPayload {
    QSet<QString> mergedPaths;
    QSet<QString> parentFolderPaths;
};
UsageBatchPayload makeUsageBatchPayload(const QList<FolderAnalysisResult> &results);

// Whether `path` begins with `folder` and one "/" (a folder given with its
// trailing "/" is that prefix already): "/a/Shoot2/x" is not below "/a/Shoot".
bool isBelowFolder(const QString &path, const QString &folder);

} // namespace rc

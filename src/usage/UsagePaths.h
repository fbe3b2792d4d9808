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
// characters and for texts without a "/". (Not named parentFolderPath: core's
// helper of that name and argument returns a plain text, and the two would
// be one symbol to the linker, whichever library's copy it picked answering
// calls made for the other.)
std::optional<QString> usageParentFolder(const QString &path);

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

// What cacheNormalizedPath adds for every path, computed from nothing (off
// the main thread): each ancestor once, with its cached volume key.
QSet<QString> folderFormsOf(const QStringList &paths);
// The paths in `count` lists of about equal size, for work shared by pool
// threads.
QList<QStringList> splitIntoChunks(const QSet<QString> &paths, int count);

// The used files of a batch of analyses and their ancestor folders.
struct UsageBatchPayload {
    QSet<QString> mergedPaths;
    QSet<QString> parentFolderPaths;
};
UsageBatchPayload makeUsageBatchPayload(const QList<FolderAnalysisResult> &results);

// The paths with, beside each one not in its canonical text, that usage key
// (core/UsageKeys.h): the used set then answers for a file whether it is
// asked about in the spelling of its folder's scan or of a library's link,
// while the folder colours still find the spelling of the disk. The input
// itself (no copy) when every path is canonical already.
QSet<QString> withUsageKeys(const QSet<QString> &paths);
// Whether the used set holds the path in its own spelling or as its usage key.
bool containsUsagePath(const QSet<QString> &used, const QString &path);

// Whether `path` begins with `folder` and one "/" (a folder given with its
// trailing "/" is that prefix already): "/a/Shoot2/x" is not below "/a/Shoot".
bool isBelowFolder(const QString &path, const QString &folder);

} // namespace rc

#pragma once

// Bytes on disk of the folders the one-pass analysis does not enumerate
// itself. Stateless and synchronous; safe on any thread; never fails (a
// folder that cannot be read measures 0, an unreadable item adds nothing).

#include "platform/DirectoryWalker.h"

#include <QString>
#include <QStringList>

namespace rc::FCPLibraryAnalyzer {

// The one size rule of every byte figure of a library (the one-pass walk,
// the folder sizes, the basic facts, the watcher, the cache statistics):
// every item that is not a folder adds its own size. A symbolic link is
// never followed, so it adds its own bytes (its destination's length)
// whatever it leads to, a folder included: its own values describe the link,
// not a folder. Entries come from a walk with `measuringWalk()`.
qint64 bytesOnDisk(const platform::DirEntry &entry);
// A walk that gives bytesOnDisk what it needs: non-hidden entries with their
// sizes and links read, packages entered (a library inside a library is
// part of the host, as everything on disk below it is).
platform::WalkOptions measuringWalk();

// The bytes of every item below `folder` (deep) by that rule, skipping
// hidden entries, never following a symbolic link, and not descending into
// an entry whose name is one of `excludedNames` (exact comparison, at any
// depth). Package folders are measured too.
qint64 folderSize(const QString &folder, const QStringList &excludedNames = {});

// The bytes that emptying `folder` frees when its direct entries named one
// of `keptNames` stay: the folder size without those entries.
qint64 folderContentsSize(const QString &folder, const QStringList &keptNames);

} // namespace rc::FCPLibraryAnalyzer

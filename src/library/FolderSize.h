#pragma once

// Bytes on disk of the folders the one-pass analysis does not enumerate
// itself. Stateless and synchronous; safe on any thread; never fails (a
// folder that cannot be read measures 0, an unreadable item adds nothing).

#include <QString>
#include <QStringList>

namespace rc::FCPLibraryAnalyzer {

// The bytes of every regular file below `folder` (deep), skipping hidden
// entries, never following a symbolic link (a link's own bytes are not
// counted), and not descending into an entry whose name is one of
// `excludedNames` (exact comparison). Package folders are measured too.
qint64 folderSize(const QString &folder, const QStringList &excludedNames = {});

// The sum of folderSize(f, excludedNames) over every folder f below `root`
// named exactly `name`. The walk goes on inside a matched folder, so a
// folder of that name nested in another is counted again by itself.
qint64 sizeOfFoldersNamed(const QString &root, const QString &name, const QStringList &excludedNames = {});

} // namespace rc::FCPLibraryAnalyzer

#pragma once

#include "platform/FileOperationError.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>

// Finding the editor's libraries that sit directly in a folder, telling
// backup copies apart, and the name sets that keep a volume walk out of
// backups, developer folders and system folders. Paths are absolute path
// texts (a library "URL" is its standardized path). Stateless apart from
// the constants, which are built once on first use; callable from any thread.
namespace rc::FCPLibraryDiscoveryService {

// Lower-case names of the editor's backup folders; a path component matches
// when its lower-cased form is in the set.
const QSet<QString> &backupFolderNames();
// Dated backup names of a library (its name without ".fcpbundle").
const QList<QRegularExpression> &datedBackupPatterns();
// Extensions (lower case) of package-like folders a library walk does not enter.
const QSet<QString> &skippedPackageExtensions();
// Folder names (exact) a library walk does not enter.
const QSet<QString> &skippedDirectoryNames();

// What listing a folder's libraries gave: the libraries, or why the folder
// could not be listed. A folder that could not be listed is not a folder
// without libraries: what it holds is unknown.
using LibraryListing = std::expected<QStringList, platform::FileOperationError>;

// The libraries directly in `folder` (or `folder` itself when it is a
// library that is not a backup), backups left out, as standardized paths
// sorted by name in the Finder's order. A folder named through a link is
// listed where it leads; the paths keep the folder's spelling. Fails when
// the folder cannot be listed (missing, not a folder, unreadable).
LibraryListing discoverLibraries(const QString &folder);

// Whether the library at this standardized path is a backup: below a backup
// folder, or named like a dated backup and holding no event media.
bool isBackupLibrary(const QString &libraryPath);

// Whether the library holds no event media at all (no "Original Media" or
// "Transcoded Media" folder in the bundle or in any of its events).
bool hasNoEventMedia(const QString &libraryPath);

} // namespace rc::FCPLibraryDiscoveryService

#pragma once

#include "fileops/SymlinkTargetSwap.h"
#include "model/FCPMediaFile.h"
#include "model/FileLocation.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// The file changes a repair run makes, done by the file operations of the
// transfer subsystem (external rename with library migration, the guarded
// link swap, the link given to a missing reference). The relink only asks;
// it never touches a user file itself.
class RelinkFileOperations
{
public:
    virtual ~RelinkFileOperations() = default;

    struct RenameOutcome {
        bool success = false;
        QString path; // the new path on success, the old one on failure
    };

    // Main thread. Renames the file to `newName` in its own folder (refused
    // when a file of that name is there) and migrates every library whose
    // links name the old path: links re-pointed, records saved and announced,
    // the duplicate tracker told. `sizeBytes` is the file's identity size.
    virtual QCoro::Task<RenameOutcome> renameExternalFile(QString path, QString newName, qint64 sizeBytes) = 0;
    // Any thread. Re-points the existing link at `linkPath`; never replaces
    // a real file; logs its failures under `logTag`. With `expectedTarget`,
    // only while the link still reads that text (or names the same place):
    // one another program re-pointed meanwhile keeps its text.
    virtual SymlinkSwapOutcome swapSymlinkTarget(const QString &linkPath, const std::optional<QString> &expectedTarget,
                                                 const QString &newTarget, const QString &logTag) = 0;
    // Any thread. Gives a missing reference its link at its expected place.
    virtual bool repointLibrarySymlink(const FCPMediaFile &file, const QString &newTarget) = 0;
};

// What the duplicate tracker remembers of where files were seen.
class KnownLocationsSource
{
public:
    virtual ~KnownLocationsSource() = default;
    // Main thread: the places recorded for a file of this name and size
    // (under its identity key, else under the key older records carry).
    virtual QList<FileLocation> locationsFor(const QString &name, qint64 sizeBytes) = 0;
    // Main thread. Once per process run (the tracker's own flag, tested and
    // set under its lock): starts dropping, off the main thread and in work
    // the tracker owns, the remembered places inside library bundles.
    virtual void startInBundlePurgeOnce() = 0;
};

// An owner of knowledge about a file by its path: the media folder
// registry, the metadata cache, the cross-library index, the duplicate
// tracker, the library store. A rename made by a repair run tells every
// installed listener, on the main thread, after the file moved.
class PathRenameListener
{
public:
    virtual ~PathRenameListener() = default;
    virtual void pathRenamed(const QString &oldPath, const QString &newPath) = 0;
};

} // namespace rc

#pragma once

// In which state each link (and missing reference) of a library is, with
// the sizes the analysis could not read filled in; and the small questions
// about links and volumes the rest of the system asks.
//
// "The volumes folder" below is platform::volumeInfo().volumesFolder()
// ("/Volumes" on a Mac). Functions that look at the mounted volumes take
// them as a list of volume roots; none means the mount table's now.

#include "model/FCPMediaFile.h"
#include "storage/LinkResolutionSummary.h"

#include <QHash>
#include "model/LinkResolutionState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace rc {

class FCPLibraryStorageManager;

struct LinkResolutionResult {
    QHash<QUuid, LinkResolutionState> stateById;
    QHash<QUuid, QString> unmountedVolumeNames; // spelled as in the destination
    qint64 validCount = 0;                      // healthy entries
};

struct SymlinkEnrichmentResult {
    QList<FCPMediaFile> hydratedFiles; // input order
    LinkResolutionResult resolution;
};

namespace LibrarySymlinkResolution {

using MountedRoots = std::optional<QStringList>;

// Full resolution: reads links again when `refreshLinks`, tests existence,
// looks for a volume mounted under another name ("Media-1" for "Media"),
// and hydrates unknown sizes from the metadata cache, the target, or the
// library's own expectations. Chunks of the entries run in parallel (at most
// `parallelism`, at least 1); blocks until all are done.
SymlinkEnrichmentResult resolveLibrarySymlinks(const QList<FCPMediaFile> &entries,
                                               const std::optional<QString> &libraryPath, bool refreshLinks,
                                               int parallelism, const MountedRoots &mounted = std::nullopt);

// Touches no file: only the mounted volumes and the ids last known broken.
LinkResolutionResult quickResolveLinkStates(const QList<FCPMediaFile> &entries, const QSet<QUuid> &brokenIds,
                                            const MountedRoots &mounted = std::nullopt);

// Unknown link sizes from the metadata cache alone.
QList<FCPMediaFile> hydrateSymlinkSizesFromCache(const QList<FCPMediaFile> &entries);

// The existing destination of a link, a relative one read from the link's
// folder; nothing for a missing destination or a path that is no link.
std::optional<QString> existingLinkTargetURL(const QString &linkPath);

QSet<QUuid> brokenLinkIds(const QHash<QUuid, LinkResolutionState> &states);    // missing, incompatible, ambiguous
QSet<QUuid> unmountedLinkIds(const QHash<QUuid, LinkResolutionState> &states); // unmounted
LinkResolutionSummary tally(const QHash<QUuid, LinkResolutionState> &states);

// Lower-cased names of the volumes mounted in the volumes folder (whether a
// path's volume is among them: platform::isPathVolumeMounted).
QSet<QString> mountedVolumeNames(const MountedRoots &mounted = std::nullopt);

// One observation of a file of a library (exists or missing at `filePath`)
// into its stored record; an absent file on an absent volume is not known
// to be missing and writes nothing. Main thread.
void recordFileLocation(FCPLibraryStorageManager &store, const QString &libraryPath, const QUuid &entryId,
                        const QString &filePath, bool exists, const MountedRoots &mounted = std::nullopt);
struct FileObservation {
    QUuid entryId;
    QString filePath;
    bool exists = false;
};
// The same for many files of one library: read once, written once when any
// of them says something the record does not.
void recordFileLocations(FCPLibraryStorageManager &store, const QString &libraryPath,
                         const QList<FileObservation> &observations, const MountedRoots &mounted = std::nullopt);
// The same against the mounted volume names (mountedVolumeNames) the
// observations were made with: a check that already read them is not
// followed by a second read of the mount table.
void recordFileLocations(FCPLibraryStorageManager &store, const QString &libraryPath,
                         const QList<FileObservation> &observations, const QSet<QString> &mountedNames);

// The pieces, for their own tests.
QString baseVolumeName(const QString &name); // "Media-2" -> "Media"
struct VolumePath {
    QString volumeName, relativePath, mountRoot;
};
std::optional<VolumePath> parseVolumePath(const QString &path);
using MountedVolumeIndex = QHash<QString, QStringList>; // lower-cased name -> mount roots
MountedVolumeIndex mountedVolumeIndex(const MountedRoots &mounted = std::nullopt);
QStringList alternativeMountPaths(const QString &path, const MountedVolumeIndex &index);

} // namespace LibrarySymlinkResolution
} // namespace rc

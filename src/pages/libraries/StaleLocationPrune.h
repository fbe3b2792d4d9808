#pragma once

#include "core/CancellationToken.h"
#include "model/FileIdentity.h"
#include "model/FileLocation.h"

#include <QList>
#include <QSet>
#include <QString>

namespace rc {

class FileDuplicationTracker;

// The probes of the prune of known locations whose file is gone. A location
// is only ever tested while its volume is mounted now: a disconnected drive
// keeps its known files, and so does a drive whose mount folder was left
// behind empty (a stale "/Volumes/NAME" folder, or "/mnt/drive" on the
// internal disk once the drive is gone), which would otherwise look present
// and empty and lose every location on it. Any thread; no main-thread state.
namespace StaleLocationPrune {

struct LocationEntry {
    FileIdentity identity;
    FileLocation location;
};

// "/" and every volume in the volumes folder that the mount table (through
// the platform's volume provider) says is mounted, as "<volumes folder>/NAME";
// an unlistable volumes folder adds none. Read once per prune.
QSet<QString> listMountedVolumeRoots();

// Whether a known location lies on a volume that is mounted now: under the
// volumes folder, when its volume's root is one of `roots` (exact text, the
// root itself included, "Media2" never inside "Media"); elsewhere, when the
// volume now holding the path (its nearest existing folder) carries the name
// the location was recorded with. A location recorded without a volume name
// counts as mounted, as the start-up volume always is.
bool liesOnMountedVolume(const FileLocation &location, const QSet<QString> &roots);

// Every known location of the identities that lies on a mounted volume, in
// the order of each identity's locations. Stops at cancellation and returns
// what it has.
QList<LocationEntry> collectLocationsOnMountedVolumes(const QSet<FileIdentity> &identities,
                                                      const QSet<QString> &roots,
                                                      const FileDuplicationTracker &tracker,
                                                      const CancellationToken &token = CancellationToken::none());

// The entries whose file the file system says is gone; one whose path
// cannot be read is kept. Stops at cancellation and returns what it has.
QList<LocationEntry> filterMissingLocations(const QList<LocationEntry> &entries,
                                            const CancellationToken &token = CancellationToken::none());

} // namespace StaleLocationPrune
} // namespace rc

#pragma once

#include "model/MonitoredFolder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// How one monitored folder's state changes when a refresh, a mount or an
// unmount has found something out about it. Pure; the manager applies these
// on the main thread and publishes the result.
namespace rc::MonitoredFolderStates {

// The bookmark gave no folder (or its volume is away, or the check ran out of
// time): offline, nowhere; where it was last seen is kept.
void markUnresolved(MonitoredFolder &folder);
// Found at `path` and reachable: online, and last seen there on `volumeName`.
void markReachable(MonitoredFolder &folder, const QString &path, const QString &volumeName);
// Found at `path` but not reachable: offline; where it was last seen is kept.
void markUnreachable(MonitoredFolder &folder, const QString &path);
// Its volume left: offline, last seen where it was resolved. The resolved
// path stays, so that its libraries stay listed.
void markUnmounted(MonitoredFolder &folder, const QString &volumeName);

// Whether an unmount of the volume at `mountPoint` takes the folder offline:
// an accessible, online folder whose resolved path lies on that volume.
bool isOnUnmountedVolume(const MonitoredFolder &folder, const QString &mountPoint);
// Whether a mount of the volume at `mountPoint` may bring the folder back: an
// offline folder last seen on that volume.
bool waitsForMountedVolume(const MonitoredFolder &folder, const QString &mountPoint);

// Whether a library at `libraryPath` is still covered once the folder
// `removedId` goes: it lies in (or is) another monitored folder, by its
// resolved or last known path, or another folder lists it. Nested monitored
// folders share such libraries.
bool isCoveredByOtherFolder(const QString &libraryPath, const QUuid &removedId, const QList<MonitoredFolder> &folders,
                            const QHash<QUuid, QStringList> &folderLibraries);

} // namespace rc::MonitoredFolderStates

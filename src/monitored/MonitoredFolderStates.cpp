#include "monitored/MonitoredFolderStates.h"

#include "monitored/FolderCoverage.h"

#include "model/VolumeNames.h"
#include "core/VolumePaths.h"
#include "monitored/MonitoredPaths.h"

namespace rc::MonitoredFolderStates {

void markUnresolved(MonitoredFolder &folder)
{
    folder.resolvedURL.reset();
    folder.isAccessible = false;
    folder.isOffline = true;
}

void markReachable(MonitoredFolder &folder, const QString &path, const QString &volumeName)
{
    folder.resolvedURL = path;
    folder.isAccessible = true;
    folder.lastKnownPath = path;
    folder.lastKnownVolumeName = volumeName;
    folder.isOffline = false;
}

void markUnreachable(MonitoredFolder &folder, const QString &path)
{
    folder.resolvedURL = path;
    folder.isAccessible = false;
    folder.isOffline = true;
}

void markUnmounted(MonitoredFolder &folder, const QString &volumeName)
{
    folder.lastKnownPath = folder.resolvedURL;
    folder.lastKnownVolumeName = volumeName;
    folder.isAccessible = false;
    folder.isOffline = true;
}

// A mount point outside the volumes folder (this platform mounts snaps,
// containers and drives anywhere) names no volume of its own: by the name
// rule it would be "Macintosh HD", and its unmount would take every folder on
// the internal disk offline. Such a mount point holds exactly the folders
// inside it.
bool isOnUnmountedVolume(const MonitoredFolder &folder, const QString &mountPoint)
{
    if (!folder.isAccessible || folder.isOffline || !folder.resolvedURL)
        return false;
    if (!volumeNameFromComponents(mountPoint))
        return isURLWithinOrEqual(*folder.resolvedURL, mountPoint);
    return monitoredVolumeName(*folder.resolvedURL) == monitoredVolumeName(mountPoint);
}

bool waitsForMountedVolume(const MonitoredFolder &folder, const QString &mountPoint)
{
    if (!folder.isOffline)
        return false;
    if (!volumeNameFromComponents(mountPoint))
        return folder.lastKnownPath && isURLWithinOrEqual(*folder.lastKnownPath, mountPoint);
    return folder.lastKnownVolumeName && *folder.lastKnownVolumeName == monitoredVolumeName(mountPoint);
}

bool isCoveredByOtherFolder(const QString &libraryPath, const QUuid &removedId, const QList<MonitoredFolder> &folders,
                            const QHash<QUuid, QStringList> &folderLibraries)
{
    return FolderCoverage(folders, folderLibraries, {removedId}).covers(libraryPath);
}

} // namespace rc::MonitoredFolderStates

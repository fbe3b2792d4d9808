#include "pages/libraries/StaleLocationPrune.h"

#include "core/PathContainment.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "usage/FileDuplicationTracker.h"

#include <QDir>
#include <QFileInfo>

namespace rc::StaleLocationPrune {
namespace {

// The nearest folder of the path that exists now, so that the volume holding
// a vanished file can be asked for its name.
QString nearestExistingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    while (!folder.isEmpty() && folder != u'/') {
        if (QFileInfo::exists(folder))
            return folder;
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
    return QStringLiteral("/");
}

} // namespace

QSet<QString> listMountedVolumeRoots()
{
    QSet<QString> roots{QStringLiteral("/")};
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    for (const QString &root : platform::mountedVolumeRoots()) {
        if (platform::topFolderBelow(root, volumesFolder) == root)
            roots.insert(root);
    }
    return roots;
}

bool liesOnMountedVolume(const FileLocation &location, const QSet<QString> &roots)
{
    const QString &path = location.absolutePath;
    if (!path.startsWith(u'/'))
        return false;
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    if (isSameOrInside(path, volumesFolder)) {
        const std::optional<QString> root = platform::topFolderBelow(path, volumesFolder);
        return root && roots.contains(*root);
    }
    if (location.volumeName.isEmpty())
        return true;
    const std::optional<QString> holder = platform::volumeInfo().volumeName(nearestExistingFolder(path));
    return holder && *holder == location.volumeName;
}

QList<LocationEntry> collectLocationsOnMountedVolumes(const QSet<FileIdentity> &identities,
                                                      const QSet<QString> &roots,
                                                      const FileDuplicationTracker &tracker,
                                                      const CancellationToken &token)
{
    QList<LocationEntry> entries;
    for (const FileIdentity &identity : identities) {
        if (token.isCancelled())
            break;
        // The tracker builds the key without the copy suffix first, then the
        // legacy key of the name as it is, under its own lock.
        for (const FileLocation &location : tracker.locationsForKey(identity.name, identity.sizeBytes)) {
            if (liesOnMountedVolume(location, roots))
                entries.append(LocationEntry{identity, location});
        }
    }
    return entries;
}

QList<LocationEntry> filterMissingLocations(const QList<LocationEntry> &entries, const CancellationToken &token)
{
    QList<LocationEntry> missing;
    for (const LocationEntry &entry : entries) {
        if (token.isCancelled())
            break;
        if (!QFileInfo::exists(entry.location.absolutePath))
            missing.append(entry);
    }
    return missing;
}

} // namespace rc::StaleLocationPrune

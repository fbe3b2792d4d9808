#include "pages/management/Page3DestinationProbe.h"

#include "core/BookmarkResolution.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/BookmarkData.h"
#include "platform/MountedVolumes.h"

#include <QFileInfo>

namespace rc {

bool Page3DestinationProbe::isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool Page3DestinationProbe::isVolumeMissing(const std::optional<QString> &path, const QSet<QString> &mountedNames)
{
    if (!path)
        return false;
    const std::optional<QString> volume = platform::volumesFolderComponent(*path);
    if (!volume || volume->isEmpty())
        return false;
    // The mount table decides, never a leftover mount folder.
    return !platform::isPathVolumeMounted(*path, mountedNames);
}

QString Page3DestinationProbe::pathVolumeName(const QString &path)
{
    const std::optional<QString> volume = platform::volumesFolderComponent(path);
    if (!volume)
        return {};
    return volume->section(u'/', 0, 0);
}

Page3DestinationProbe::BookmarkAccess Page3DestinationProbe::resolveAndAccessBookmark(const QByteArray &bookmarkData)
{
    const BookmarkResolution resolved = resolveSecurityScopedBookmark(bookmarkData, BookmarkFailures::quiet);
    // Security-scoped access has no equal here: it always starts.
    return BookmarkAccess{resolved.path, resolved.path.has_value()};
}

QList<TransferDestination> Page3DestinationProbe::resolveLoadedDestinations(QList<TransferDestination> destinations)
{
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    for (TransferDestination &destination : destinations) {
        if (!destination.lastKnownPath) {
            if (auto recorded = platform::bookmarkRecordedPath(destination.bookmarkData))
                destination.lastKnownPath = *recorded;
        }
        if (isVolumeMissing(destination.lastKnownPath, mounted)) {
            destination.isAccessible = false;
            continue;
        }
        const BookmarkAccess access = resolveAndAccessBookmark(destination.bookmarkData);
        if (!access.url) {
            destination.isAccessible = false;
            continue;
        }
        destination.url = *access.url;
        destination.lastKnownPath = *access.url;
        if (!access.accessStarted) {
            destination.isAccessible = false;
        } else if (isDirectory(*access.url)) {
            destination.isAccessible = true;
        } else {
            destination.isAccessible = false;
            destination.isDeleted = true;
        }
    }
    return destinations;
}

QList<Page3ExternalDestination> Page3DestinationProbe::resolveLoadedExternalDestinations(
    QList<Page3ExternalDestination> destinations)
{
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    for (Page3ExternalDestination &destination : destinations) {
        if (isVolumeMissing(destination.lastKnownPath, mounted)) {
            destination.isAccessible = false;
            continue;
        }
        const BookmarkAccess access =
            resolveAndAccessBookmark(destination.bookmarkData.value_or(QByteArray()));
        if (!access.url) {
            destination.isAccessible = false;
            continue;
        }
        destination.url = *access.url;
        destination.lastKnownPath = *access.url;
        destination.isAccessible = access.accessStarted && isDirectory(*access.url);
    }
    return destinations;
}

std::optional<QString> Page3DestinationProbe::locateDestinationFolder(const QString &path,
                                                                      const QByteArray &bookmarkData,
                                                                      DestinationPathTracker &tracker, const QUuid &id)
{
    if (QFileInfo(path).isDir())
        return path;
    // Moved or renamed: the tracker saw it, or the bookmark still finds it.
    const DestinationPathTracker::PathCheckResult check = tracker.checkPath(id);
    if (check.kind == DestinationPathTracker::PathCheckResult::Kind::renamed && QFileInfo(check.newPath).isDir())
        return check.newPath;
    const BookmarkAccess access = resolveAndAccessBookmark(bookmarkData);
    if (access.url && access.accessStarted && QFileInfo(*access.url).isDir())
        return access.url;
    return std::nullopt;
}

} // namespace rc

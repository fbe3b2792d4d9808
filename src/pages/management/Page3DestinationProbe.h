#pragma once

#include "fileops/DestinationPathTracker.h"
#include "model/Page3ExternalDestination.h"
#include "model/TransferDestination.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// What the disk says about a destination folder: its bookmark resolved, its
// drive mounted or not, whether it is still a folder and where it went.
// Each function reads the disk (or the mount table) and is a worker's.
class Page3DestinationProbe
{
public:
    struct BookmarkAccess {
        std::optional<QString> url;
        bool accessStarted = false;
    };
    static BookmarkAccess resolveAndAccessBookmark(const QByteArray &bookmarkData);
    // Whether the path lies on a volume of the volumes folder that the
    // mount table does not list; false for every other path.
    static bool isVolumeMissing(const std::optional<QString> &path, const QSet<QString> &mountedNames);
    // The volume's name in the volumes folder; empty elsewhere.
    static QString pathVolumeName(const QString &path);
    static bool isDirectory(const QString &path);

    // The destinations as the file stored them, each with its place, its
    // availability and whether its folder is gone, as found now.
    static QList<TransferDestination> resolveLoadedDestinations(QList<TransferDestination> destinations);
    static QList<Page3ExternalDestination> resolveLoadedExternalDestinations(
        QList<Page3ExternalDestination> destinations);

    // Where the folder is now: its own path, the path the tracker or the
    // bookmark found, nothing when it is gone.
    static std::optional<QString> locateDestinationFolder(const QString &path, const QByteArray &bookmarkData,
                                                          DestinationPathTracker &tracker, const QUuid &id);
};

} // namespace rc

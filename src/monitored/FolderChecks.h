#pragma once

#include "library/FCPLibraryDiscoveryService.h"
#include "library/FCPLibraryFacts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace rc {

// What the monitored folders may find out about a folder.
//
// This platform has no security scope: access to a folder "starts" when the
// folder can be read, and stopping it is bookkeeping alone. A folder that
// exists but cannot be read still counts as reachable, as one whose access
// cannot be started does on a Mac.
struct FolderReach {
    bool readable = false; // a folder that can be listed: access starts
    bool exists = false;
};

// The questions the monitored folders ask of the file system. Each one may
// block for minutes on a dead network mount, so each runs on a worker under a
// time bound (TimeBoundedRunner), never on the main thread. Tests replace one
// to make it slow or to answer without a disk.
struct FolderChecks {
    // The folder path a stored bookmark resolves to (no user interface, no
    // mounting); nothing when it does not resolve.
    std::function<std::optional<QString>(const QByteArray &bookmark)> resolveBookmark;
    std::function<FolderReach(const QString &path)> reach;
    // A new bookmark of a folder the user chose, or why none could be made.
    std::function<std::expected<QByteArray, QString>(const QString &path)> makeBookmark;
    // The libraries directly in a folder, as the discovery service finds
    // them, or why the folder could not be listed.
    std::function<FCPLibraryDiscoveryService::LibraryListing(const QString &folder)> discoverLibraries;
    std::function<FCPLibraryAnalyzer::FileDates(const QString &path)> readDates;

    // The real file system: the platform's bookmarks, the discovery service.
    static FolderChecks system();
};

} // namespace rc

#include "monitored/FolderChecks.h"

#include "core/BookmarkResolution.h"
#include "library/FCPLibraryDiscoveryService.h"
#include "platform/BookmarkData.h"

#include <QFileInfo>

namespace rc {
namespace {

FolderReach reachOf(const QString &path)
{
    const QFileInfo info(path);
    FolderReach reach;
    reach.exists = info.exists();
    reach.readable = reach.exists && info.isDir() && info.isReadable() && info.isExecutable();
    return reach;
}

std::expected<QByteArray, QString> makeFolderBookmark(const QString &path)
{
    // A Mac retries without the security-scope option when the first attempt
    // is refused; our bookmarks carry no scope, so there is one attempt.
    auto made = platform::createBookmarkData(path);
    if (!made)
        return std::unexpected(made.error().description);
    return *made;
}

} // namespace

FolderChecks FolderChecks::system()
{
    FolderChecks checks;
    checks.resolveBookmark = [](const QByteArray &bookmark) { return resolveSecurityScopedBookmark(bookmark).path; };
    checks.reach = reachOf;
    checks.makeBookmark = makeFolderBookmark;
    checks.discoverLibraries = FCPLibraryDiscoveryService::discoverLibraries;
    checks.readDates = FCPLibraryAnalyzer::fileDates;
    return checks;
}

} // namespace rc

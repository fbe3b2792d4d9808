#include "model/MediaFolder.h"

#include "core/JsonMembers.h"
#include "model/CachedMediaFolderStructure.h"
#include "model/CachedTreeConversion.h"
#include "model/FolderDisplayText.h"
#include "model/MediaTreeCounting.h"

namespace rc {
namespace {

// The cached counts are stored under "saved" names so a folder shows its
// counts at start-up before its tree is loaded.
constexpr auto kMembers = json::members<MediaFolder>(
    json::required("id", &MediaFolder::id),
    json::required("bookmarkData", &MediaFolder::bookmarkData),
    json::required("addedAt", &MediaFolder::addedAt),
    json::optional("lastKnownPath", &MediaFolder::lastKnownPath),
    json::optional("lastKnownVolumeName", &MediaFolder::lastKnownVolumeName),
    json::withDefault("savedTotalFileCount", &MediaFolder::cachedTotalFileCount, 0),
    json::withDefault("savedVideoCount", &MediaFolder::cachedVideoCount, 0),
    json::withDefault("savedAudioCount", &MediaFolder::cachedAudioCount, 0),
    json::withDefault("savedImageCount", &MediaFolder::cachedImageCount, 0),
    json::withDefault("isLocalVolume", &MediaFolder::isLocalVolume, true));

} // namespace

QDateTime MediaFolder::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QString MediaFolder::displayName() const
{
    return folderDisplayName(resolvedURL, lastKnownPath);
}

QString MediaFolder::displayPath() const
{
    return folderDisplayPath(resolvedURL, lastKnownPath);
}

void MediaFolder::recalculateCachedCounts()
{
    for (MediaSubfolder &sub : subfolders)
        sub.recalculateCachedCounts();
    setCountsFromOwnFilesAndDirectSubfolders(*this);
}

void MediaFolder::updateCachedCountsFromSubfolders()
{
    setCountsFromOwnFilesAndDirectSubfolders(*this);
}

void MediaFolder::applyCachedStructure(const CachedMediaFolderStructure &structure)
{
    subfolders = makeSubfoldersFromCache(structure.subfolders);
    files = makeFilesFromCache(structure.files);
    isOffline = true;
    isFullyLoaded = true;
    loadState = FolderLoadState::complete;
    resolvedURL = structure.folderPath;
    recalculateCachedCounts();
}

QJsonValue MediaFolder::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MediaFolder> MediaFolder::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc

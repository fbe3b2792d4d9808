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

bool MediaFolder::isUnchangedFrom(const MediaFolder &earlier) const
{
    // A field added to the folder must be compared here too.
    static_assert(sizeof(MediaFolder) == 328, "compare the new field in isUnchangedFrom");
    const MediaFolder &e = earlier;
    return subfolders.isSharedWith(e.subfolders) && files.isSharedWith(e.files) && id == e.id
        && bookmarkData == e.bookmarkData && addedAt == e.addedAt && lastKnownPath == e.lastKnownPath
        && lastKnownVolumeName == e.lastKnownVolumeName && resolvedURL == e.resolvedURL
        && isAccessible == e.isAccessible && isOffline == e.isOffline && isScanComplete == e.isScanComplete
        && estimatedFileCount == e.estimatedFileCount && scannedFileCount == e.scannedFileCount
        && isBookmarkPending == e.isBookmarkPending && needsGlobalAnalysis == e.needsGlobalAnalysis
        && isFullyLoaded == e.isFullyLoaded && loadingProgress == e.loadingProgress && loadState == e.loadState
        && scanCompletionReason == e.scanCompletionReason && isLocalVolume == e.isLocalVolume
        && volumeKey == e.volumeKey && incrementalUpdateState == e.incrementalUpdateState
        && lastValidationTime == e.lastValidationTime && cachedTotalFileCount == e.cachedTotalFileCount
        && cachedVideoCount == e.cachedVideoCount && cachedAudioCount == e.cachedAudioCount
        && cachedImageCount == e.cachedImageCount;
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

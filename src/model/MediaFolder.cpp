#include "model/MediaFolder.h"

#include "model/CachedMediaFolderStructure.h"
#include "model/CachedTreeConversion.h"
#include "model/FolderDisplayText.h"
#include "model/MediaTreeCounting.h"

namespace rc {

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
    // The cached counts are stored under "saved" names so a folder shows its
    // counts at start-up before its tree is loaded.
    return json::ObjectWriter()
        .put("id", id)
        .put("bookmarkData", bookmarkData)
        .put("addedAt", addedAt)
        .put("lastKnownPath", lastKnownPath)
        .put("lastKnownVolumeName", lastKnownVolumeName)
        .put("savedTotalFileCount", cachedTotalFileCount)
        .put("savedVideoCount", cachedVideoCount)
        .put("savedAudioCount", cachedAudioCount)
        .put("savedImageCount", cachedImageCount)
        .put("isLocalVolume", isLocalVolume);
}

json::Decoded<MediaFolder> MediaFolder::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MediaFolder folder;
    folder.id = r.required<QUuid>("id");
    folder.bookmarkData = r.required<QByteArray>("bookmarkData");
    folder.addedAt = r.required<QDateTime>("addedAt");
    folder.lastKnownPath = r.optional<QString>("lastKnownPath");
    folder.lastKnownVolumeName = r.optional<QString>("lastKnownVolumeName");
    folder.cachedTotalFileCount = r.withDefault<qint64>("savedTotalFileCount", 0);
    folder.cachedVideoCount = r.withDefault<qint64>("savedVideoCount", 0);
    folder.cachedAudioCount = r.withDefault<qint64>("savedAudioCount", 0);
    folder.cachedImageCount = r.withDefault<qint64>("savedImageCount", 0);
    folder.isLocalVolume = r.withDefault<bool>("isLocalVolume", true);
    return r.finish(std::move(folder));
}

} // namespace rc

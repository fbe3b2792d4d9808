#include "model/MediaFolder.h"

#include "core/JsonMembers.h"
#include "model/CachedMediaFolderStructure.h"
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

MediaFile fileFromCached(const CachedMediaFile &cached)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = cached.filePath;
    file.name = cached.name;
    file.size = cached.sizeText();
    file.sizeBytes = cached.sizeBytes;
    file.mediaType = cached.mediaType;
    file.relativePath = cached.relativePath;
    file.isUsed = cached.isUsed;
    file.creationDate = cached.creationDate;
    file.modificationDate = cached.modificationDate;
    return file;
}

QList<MediaFile> filesFromCached(const QList<CachedMediaFile> &cached)
{
    QList<MediaFile> files;
    files.reserve(cached.size());
    for (const CachedMediaFile &c : cached)
        files.append(fileFromCached(c));
    return files;
}

MediaSubfolder subfolderFromCached(const CachedMediaSubfolder &cached)
{
    MediaSubfolder sub;
    sub.id = QUuid::createUuid();
    sub.url = cached.folderPath;
    sub.name = cached.name;
    sub.subfolders.reserve(cached.subfolders.size());
    for (const CachedMediaSubfolder &child : cached.subfolders)
        sub.subfolders.append(subfolderFromCached(child));
    sub.files = filesFromCached(cached.files);
    sub.lastModificationDate = cached.modificationDate;
    sub.creationDate = cached.creationDate;
    return sub; // counts stay 0 until the folder recounts
}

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
    QList<MediaSubfolder> rebuilt;
    rebuilt.reserve(structure.subfolders.size());
    for (const CachedMediaSubfolder &cached : structure.subfolders)
        rebuilt.append(subfolderFromCached(cached));
    subfolders = std::move(rebuilt);
    files = filesFromCached(structure.files);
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

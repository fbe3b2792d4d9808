#include "model/CachedTreeConversion.h"

#include "model/TreeNodeId.h"

namespace rc {

MediaFile makeFileFromCache(const CachedMediaFile &cached)
{
    MediaFile file;
    file.id = newTreeNodeId();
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

QList<MediaFile> makeFilesFromCache(const QList<CachedMediaFile> &cached)
{
    QList<MediaFile> files;
    files.reserve(cached.size());
    for (const CachedMediaFile &c : cached)
        files.append(makeFileFromCache(c));
    return files;
}

MediaSubfolder makeSubfolderFromCache(const CachedMediaSubfolder &cached)
{
    MediaSubfolder sub;
    sub.id = newTreeNodeId();
    sub.url = cached.folderPath;
    sub.name = cached.name;
    sub.subfolders = makeSubfoldersFromCache(cached.subfolders);
    sub.files = makeFilesFromCache(cached.files);
    sub.lastModificationDate = cached.modificationDate;
    sub.creationDate = cached.creationDate;
    return sub;
}

QList<MediaSubfolder> makeSubfoldersFromCache(const QList<CachedMediaSubfolder> &cached)
{
    QList<MediaSubfolder> subfolders;
    subfolders.reserve(cached.size());
    for (const CachedMediaSubfolder &c : cached)
        subfolders.append(makeSubfolderFromCache(c));
    return subfolders;
}

CachedMediaFile makeCachedFile(const MediaFile &file)
{
    CachedMediaFile cached;
    cached.name = file.name;
    cached.filePath = file.url;
    cached.relativePath = file.relativePath;
    cached.sizeBytes = file.sizeBytes;
    cached.sizeDisplay = file.size;
    cached.mediaType = file.mediaType;
    cached.isUsed = file.isUsed;
    cached.creationDate = file.creationDate;
    cached.modificationDate = file.modificationDate;
    return cached;
}

CachedMediaSubfolder makeCachedSubfolder(const MediaSubfolder &subfolder, const QSet<QString> &expandedPaths)
{
    CachedMediaSubfolder cached;
    cached.name = subfolder.name;
    cached.folderPath = subfolder.url;
    cached.isExpanded = expandedPaths.contains(subfolder.url);
    cached.subfolders.reserve(subfolder.subfolders.size());
    for (const MediaSubfolder &child : subfolder.subfolders)
        cached.subfolders.append(makeCachedSubfolder(child, expandedPaths));
    cached.files.reserve(subfolder.files.size());
    for (const MediaFile &file : subfolder.files)
        cached.files.append(makeCachedFile(file));
    cached.modificationDate = subfolder.lastModificationDate;
    cached.creationDate = subfolder.creationDate;
    return cached;
}

} // namespace rc

#include "model/CachedTreeConversion.h"

#include "model/TreeNodeId.h"

#include <QHash>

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

namespace {

// Whether makeCachedFile(file) would equal `cached`, read in place.
bool convertsTo(const MediaFile &file, const CachedMediaFile &cached)
{
    return cached.sizeBytes == file.sizeBytes && cached.mediaType == file.mediaType && cached.isUsed == file.isUsed
           && cached.modificationDate == file.modificationDate && cached.creationDate == file.creationDate
           && cached.sizeDisplay && *cached.sizeDisplay == file.size && cached.name == file.name
           && cached.filePath == file.url && cached.relativePath == file.relativePath;
}

// The files' stored form; `same` tells whether it is `previous` itself.
QList<CachedMediaFile> cachedFilesAgainst(const QList<MediaFile> &files, const QList<CachedMediaFile> &previous,
                                          bool &same)
{
    // Most levels are unchanged, file for file in the same order.
    qsizetype equalPrefix = 0;
    if (files.size() == previous.size())
        while (equalPrefix < files.size() && convertsTo(files.at(equalPrefix), previous.at(equalPrefix)))
            ++equalPrefix;
    same = files.size() == previous.size() && equalPrefix == files.size();
    if (same)
        return previous;
    QHash<QString, qsizetype> byPath;
    byPath.reserve(previous.size());
    for (qsizetype i = 0; i < previous.size(); ++i)
        byPath.insert(previous.at(i).filePath, i);
    QList<CachedMediaFile> out;
    out.reserve(files.size());
    for (const MediaFile &file : files) {
        const auto it = byPath.constFind(file.url);
        if (it != byPath.cend() && convertsTo(file, previous.at(*it)))
            out.append(previous.at(*it));
        else
            out.append(makeCachedFile(file));
    }
    return out;
}

QList<CachedMediaSubfolder> cachedSubfoldersAgainst(const QList<MediaSubfolder> &subfolders,
                                                    const QSet<QString> &expandedPaths,
                                                    const QList<CachedMediaSubfolder> &previous, bool &same);

// The subfolder's stored form; `same` tells whether it is `previous` itself.
CachedMediaSubfolder cachedSubfolderAgainst(const MediaSubfolder &subfolder, const QSet<QString> &expandedPaths,
                                            const CachedMediaSubfolder &previous, bool &same)
{
    bool filesSame = false;
    bool subfoldersSame = false;
    QList<CachedMediaFile> files = cachedFilesAgainst(subfolder.files, previous.files, filesSame);
    QList<CachedMediaSubfolder> subfolders =
        cachedSubfoldersAgainst(subfolder.subfolders, expandedPaths, previous.subfolders, subfoldersSame);
    const bool isExpanded = expandedPaths.contains(subfolder.url);
    same = filesSame && subfoldersSame && !previous.storedIn && previous.isExpanded == isExpanded
           && previous.modificationDate == subfolder.lastModificationDate
           && previous.creationDate == subfolder.creationDate && previous.name == subfolder.name
           && previous.folderPath == subfolder.url;
    if (same)
        return previous;
    CachedMediaSubfolder cached;
    cached.name = subfolder.name;
    cached.folderPath = subfolder.url;
    cached.isExpanded = isExpanded;
    cached.subfolders = std::move(subfolders);
    cached.files = std::move(files);
    cached.modificationDate = subfolder.lastModificationDate;
    cached.creationDate = subfolder.creationDate;
    return cached;
}

QList<CachedMediaSubfolder> cachedSubfoldersAgainst(const QList<MediaSubfolder> &subfolders,
                                                    const QSet<QString> &expandedPaths,
                                                    const QList<CachedMediaSubfolder> &previous, bool &same)
{
    same = subfolders.size() == previous.size();
    QHash<QString, qsizetype> byPath;
    QList<CachedMediaSubfolder> out;
    out.reserve(subfolders.size());
    for (qsizetype i = 0; i < subfolders.size(); ++i) {
        const MediaSubfolder &subfolder = subfolders.at(i);
        // The earlier folder of this path: at the same place unless folders
        // were added or removed before it.
        const CachedMediaSubfolder *before = nullptr;
        if (i < previous.size() && previous.at(i).folderPath == subfolder.url) {
            before = &previous.at(i);
        } else {
            same = false;
            if (byPath.isEmpty() && !previous.isEmpty()) {
                byPath.reserve(previous.size());
                for (qsizetype k = 0; k < previous.size(); ++k)
                    byPath.insert(previous.at(k).folderPath, k);
            }
            if (const auto it = byPath.constFind(subfolder.url); it != byPath.cend())
                before = &previous.at(*it);
        }
        if (!before) {
            out.append(makeCachedSubfolder(subfolder, expandedPaths));
            continue;
        }
        bool childSame = false;
        out.append(cachedSubfolderAgainst(subfolder, expandedPaths, *before, childSame));
        same = same && childSame;
    }
    return same ? previous : out;
}

} // namespace

CachedMediaSubfolder makeCachedSubfolder(const MediaSubfolder &subfolder, const QSet<QString> &expandedPaths,
                                         const CachedMediaSubfolder &previous)
{
    bool same = false;
    return cachedSubfolderAgainst(subfolder, expandedPaths, previous, same);
}

QList<CachedMediaFile> makeCachedFiles(const QList<MediaFile> &files, const QList<CachedMediaFile> &previous)
{
    bool same = false;
    return cachedFilesAgainst(files, previous, same);
}

} // namespace rc

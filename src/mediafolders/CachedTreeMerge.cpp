#include "mediafolders/CachedTreeMerge.h"

#include "model/CachedTreeConversion.h"

#include <QFileInfo>
#include <QHash>

namespace rc {

bool isMissingOrSymlink(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return true;
    return !info.exists();
}

namespace {

template<typename T>
QHash<QString, qsizetype> indexByPath(const QList<T> &items)
{
    QHash<QString, qsizetype> index;
    index.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        index.insert(items.at(i).url, i); // a later duplicate wins
    return index;
}

} // namespace

QList<MediaSubfolder> restoreSubfolderTree(const QList<MediaSubfolder> &cached, const QList<MediaSubfolder> &scanned)
{
    const QHash<QString, qsizetype> index = indexByPath(cached);
    QList<MediaSubfolder> result = cached;
    for (const MediaSubfolder &sub : scanned) {
        const auto it = index.constFind(sub.url);
        if (it == index.cend()) {
            result.append(sub);
            continue;
        }
        const MediaSubfolder &old = result.at(*it);
        MediaSubfolder merged;
        merged.id = QUuid::createUuid();
        merged.url = sub.url;
        merged.name = sub.name;
        merged.lastModificationDate = sub.lastModificationDate;
        merged.creationDate = sub.creationDate;
        merged.subfolders = restoreSubfolderTree(old.subfolders, sub.subfolders);
        merged.files = mergeCachedFilesWithDisk(old.files, sub.files);
        merged.recalculateCachedCounts();
        result[*it] = std::move(merged);
    }
    result.removeIf([](const MediaSubfolder &sub) { return isMissingOrSymlink(sub.url); });
    sortByName(result);
    return result;
}

QList<MediaFile> mergeCachedFilesWithDisk(const QList<MediaFile> &cached, const QList<MediaFile> &scanned)
{
    const QHash<QString, qsizetype> index = indexByPath(cached);
    QList<MediaFile> result = cached;
    for (const MediaFile &file : scanned) {
        const auto it = index.constFind(file.url);
        if (it == index.cend())
            result.append(file);
        else
            result[*it] = file;
    }
    result.removeIf([](const MediaFile &file) { return isMissingOrSymlink(file.url); });
    sortByName(result);
    return result;
}

ScanResult mergeRescanIntoCachedTree(const CachedMediaFolderStructure &structure, const ScanResult &scanned)
{
    ScanResult result;
    result.subfolders = restoreSubfolderTree(makeSubfoldersFromCache(structure.subfolders), scanned.subfolders);
    result.files = mergeCachedFilesWithDisk(makeFilesFromCache(structure.files), scanned.files);
    return result;
}

} // namespace rc

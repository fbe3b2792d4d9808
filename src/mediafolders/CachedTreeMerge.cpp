#include "mediafolders/CachedTreeMerge.h"

#include "core/ParallelMap.h"
#include "model/CachedTreeConversion.h"
#include "model/TreeNodeId.h"

#include <QFileInfo>
#include <QHash>

#include <vector>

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

// Drops the entries of a merged level that are gone from the disk. Entries
// the rescan has just read are there: only the restored ones that it did not
// bring cost an attribute read.
template<typename T>
void removeGone(QList<T> &items, const std::vector<bool> &scanned)
{
    qsizetype i = 0;
    items.removeIf([&](const T &item) {
        const bool fresh = scanned[size_t(i++)];
        return !fresh && isMissingOrSymlink(item.url);
    });
}

} // namespace

QList<MediaSubfolder> restoreSubfolderTree(const QList<MediaSubfolder> &cached, const QList<MediaSubfolder> &scanned)
{
    const QHash<QString, qsizetype> index = indexByPath(cached);
    QList<MediaSubfolder> result = cached;
    std::vector<bool> fresh(size_t(cached.size()), false);
    for (const MediaSubfolder &sub : scanned) {
        const auto it = index.constFind(sub.url);
        if (it == index.cend()) {
            result.append(sub);
            fresh.push_back(true);
            continue;
        }
        fresh[size_t(*it)] = true;
        const MediaSubfolder &old = result.at(*it);
        MediaSubfolder merged;
        merged.id = newTreeNodeId();
        merged.url = sub.url;
        merged.name = sub.name;
        merged.lastModificationDate = sub.lastModificationDate;
        merged.creationDate = sub.creationDate;
        merged.subfolders = restoreSubfolderTree(old.subfolders, sub.subfolders);
        merged.files = mergeCachedFilesWithDisk(old.files, sub.files);
        merged.recalculateCachedCounts();
        result[*it] = std::move(merged);
    }
    removeGone(result, fresh);
    sortByName(result);
    return result;
}

QList<MediaFile> mergeCachedFilesWithDisk(const QList<MediaFile> &cached, const QList<MediaFile> &scanned)
{
    const QHash<QString, qsizetype> index = indexByPath(cached);
    QList<MediaFile> result = cached;
    std::vector<bool> fresh(size_t(cached.size()), false);
    for (const MediaFile &file : scanned) {
        const auto it = index.constFind(file.url);
        if (it == index.cend()) {
            result.append(file);
            fresh.push_back(true);
        } else {
            result[*it] = file;
            fresh[size_t(*it)] = true;
        }
    }
    removeGone(result, fresh);
    sortByName(result);
    return result;
}

ScanResult mergeRescanIntoCachedTree(const CachedMediaFolderStructure &structure, const ScanResult &scanned)
{
    ScanResult result;
    // Restoring the whole stored tree is most of the work; the top folders
    // are restored side by side.
    const QList<MediaSubfolder> restored = parallelMapped(structure.subfolders, makeSubfolderFromCache);
    result.subfolders = restoreSubfolderTree(restored, scanned.subfolders);
    result.files = mergeCachedFilesWithDisk(makeFilesFromCache(structure.files), scanned.files);
    return result;
}

} // namespace rc

#include "mediafolders/FolderLookups.h"

#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"

#include <algorithm>

namespace rc {

bool isPathInsideFolder(const QString &path, const QString &folderPath)
{
    return isURLWithinOrEqual(path, folderPath);
}

std::function<bool(const QString &path)> coveredByOtherFolders(const QList<MediaFolder> &folders,
                                                               const QUuid &exceptFolderId)
{
    QStringList others;
    for (const MediaFolder &folder : folders) {
        if (folder.id == exceptFolderId)
            continue;
        if (auto path = registeredPath(folder))
            others.append(*path);
    }
    return [others](const QString &path) {
        return std::any_of(others.cbegin(), others.cend(),
                           [&path](const QString &other) { return isPathInsideFolder(path, other); });
    };
}

std::optional<QString> registeredPath(const MediaFolder &folder)
{
    if (folder.resolvedURL)
        return folder.resolvedURL;
    return folder.lastKnownPath;
}

std::optional<MediaFolder> folderAtPath(const QList<MediaFolder> &folders, const QString &path)
{
    for (const MediaFolder &folder : folders) {
        if ((folder.resolvedURL && *folder.resolvedURL == path) || folder.lastKnownPath == path)
            return folder;
    }
    return std::nullopt;
}

QStringList registeredFolderPaths(const QList<MediaFolder> &folders)
{
    QStringList paths;
    for (const MediaFolder &folder : folders) {
        if (auto path = registeredPath(folder))
            paths.append(*path);
    }
    return paths;
}

std::optional<MediaFolder> folderContainingPath(const QList<MediaFolder> &folders, const QString &path)
{
    const MediaFolder *best = nullptr;
    qsizetype bestLength = -1;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL)
            continue;
        const QString folderPath = standardizedPath(*folder.resolvedURL);
        if (folderPath.size() > bestLength && isPathInsideFolder(path, folderPath)) {
            best = &folder;
            bestLength = folderPath.size();
        }
    }
    return best ? std::optional<MediaFolder>(*best) : std::nullopt;
}

QList<MediaFolder> foldersOnSameVolume(const QList<MediaFolder> &folders, const QUuid &folderId)
{
    const MediaFolder *base = firstFolderWithId(folders, folderId);
    if (!base || !base->resolvedURL)
        return {};
    const QString basePath = standardizedPath(*base->resolvedURL);
    const QString baseVolume = volumeMountPathFromPath(basePath);
    QList<std::pair<qsizetype, MediaFolder>> taken;
    for (const MediaFolder &folder : folders) {
        if (folder.id == folderId || !folder.resolvedURL)
            continue;
        const QString path = standardizedPath(*folder.resolvedURL);
        if (path == basePath || volumeMountPathFromPath(path) != baseVolume)
            continue;
        if (basePath != QStringLiteral("/") && !isPathInsideFolder(path, basePath))
            continue;
        taken.append({path.split(u'/', Qt::SkipEmptyParts).size(), folder});
    }
    std::stable_sort(taken.begin(), taken.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MediaFolder> result;
    result.reserve(taken.size());
    for (const auto &[depth, folder] : std::as_const(taken))
        result.append(folder);
    return result;
}

const MediaFolder *firstFolderWithId(const QList<MediaFolder> &folders, const QUuid &folderId)
{
    for (const MediaFolder &folder : folders) {
        if (folder.id == folderId)
            return &folder;
    }
    return nullptr;
}

qsizetype indexOfFolder(const QList<MediaFolder> &folders, const QUuid &folderId)
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders.at(i).id == folderId)
            return i;
    }
    return -1;
}

void collectSubfolderPaths(const QList<MediaSubfolder> &subfolders, QStringList &paths)
{
    for (const MediaSubfolder &sub : subfolders) {
        paths.append(sub.url);
        collectSubfolderPaths(sub.subfolders, paths);
    }
}

const MediaSubfolder *findSubfolder(const QList<MediaSubfolder> &subfolders, const QString &path)
{
    for (const MediaSubfolder &sub : subfolders) {
        if (sub.url == path)
            return &sub;
        if (const MediaSubfolder *found = findSubfolder(sub.subfolders, path))
            return found;
    }
    return nullptr;
}

bool hasCollapsedSubfolders(const QList<MediaSubfolder> &subfolders, const QSet<QString> &expandedPaths)
{
    for (const MediaSubfolder &sub : subfolders) {
        if (sub.cachedTotalFileCount <= 0)
            continue;
        if (!expandedPaths.contains(sub.url) || hasCollapsedSubfolders(sub.subfolders, expandedPaths))
            return true;
    }
    return false;
}

void collectAnalyzableSubfolders(const QList<MediaSubfolder> &subfolders, QStringList &paths,
                                 QHash<QString, qsizetype> &indexByPath)
{
    for (const MediaSubfolder &sub : subfolders) {
        if (sub.cachedTotalFileCount > 0) {
            indexByPath.insert(sub.url, paths.size());
            paths.append(sub.url);
        }
        collectAnalyzableSubfolders(sub.subfolders, paths, indexByPath);
    }
}

} // namespace rc

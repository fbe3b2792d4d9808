#include "usage/UsagePaths.h"

#include "core/VolumePaths.h"

namespace rc {

std::optional<QString> parentFolderPath(const QString &path)
{
    if (path.size() < 2 || path == u"/")
        return std::nullopt;
    QStringView rest(path);
    if (rest.endsWith(u'/'))
        rest.chop(1);
    const qsizetype slash = rest.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

void collectAncestors(const QString &path, QSet<QString> &into, bool stopAtPresent)
{
    std::optional<QString> folder = parentFolderPath(path);
    while (folder && *folder != u"/") {
        if (stopAtPresent && into.contains(*folder))
            return;
        into.insert(*folder);
        if (folder->size() < 2)
            return;
        folder = parentFolderPath(*folder);
    }
}

std::optional<QString> cachedVolumeKeyOf(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
}

NormalizedPathSets buildNormalizedPathSets(const QSet<QString> &paths)
{
    NormalizedPathSets out;
    // Folders repeat across files; each is looked up once per build.
    QSet<QString> seenFolders;
    for (const QString &path : paths) {
        if (const std::optional<QString> key = volumeKeyReadThrough(path))
            out.fileKeys.insert(*key);
        std::optional<QString> folder = parentFolderPath(path);
        while (folder && *folder != u"/") {
            out.folders.insert(*folder);
            if (!seenFolders.contains(*folder)) {
                seenFolders.insert(*folder);
                if (const std::optional<QString> key = volumeKeyReadThrough(*folder))
                    out.folders.insert(*key);
            }
            if (folder->size() < 2)
                break;
            folder = parentFolderPath(*folder);
        }
    }
    return out;
}

QSet<QString> volumeKeysOf(const QSet<QString> &paths)
{
    QSet<QString> keys;
    keys.reserve(paths.size());
    for (const QString &path : paths)
        if (const std::optional<QString> key = makeVolumeKey(path))
            keys.insert(*key);
    return keys;
}

UsageBatchPayload makeUsageBatchPayload(const QList<FolderAnalysisResult> &results)
{
    UsageBatchPayload payload;
    for (const FolderAnalysisResult &result : results)
        payload.mergedPaths.unite(allMatchedFilePaths(result.libraryMatches));
    for (const QString &path : std::as_const(payload.mergedPaths))
        collectAncestors(path, payload.parentFolderPaths, true);
    return payload;
}

bool isBelowFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    if (folder.endsWith(u'/'))
        return true;
    return path.size() > folder.size() && path.at(folder.size()) == u'/';
}

} // namespace rc

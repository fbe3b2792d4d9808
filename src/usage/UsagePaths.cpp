#include "usage/UsagePaths.h"

#include "core/PathContainment.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"

#include <unordered_set>

namespace rc {

std::optional<QString> usageParentFolder(const QString &path)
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
    std::optional<QString> folder = usageParentFolder(path);
    while (folder && *folder != u"/") {
        if (stopAtPresent && into.contains(*folder))
            return;
        into.insert(*folder);
        if (folder->size() < 2)
            return;
        folder = usageParentFolder(*folder);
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
        std::optional<QString> folder = usageParentFolder(path);
        while (folder && *folder != u"/") {
            out.folders.insert(*folder);
            if (!seenFolders.contains(*folder)) {
                seenFolders.insert(*folder);
                if (const std::optional<QString> key = volumeKeyReadThrough(*folder))
                    out.folders.insert(*key);
            }
            if (folder->size() < 2)
                break;
            folder = usageParentFolder(*folder);
        }
    }
    return out;
}

namespace {

// A set of views into texts that outlive it: a file's parent is looked up
// without being built, and only the distinct folders become texts.
struct ViewHash {
    size_t operator()(QStringView view) const noexcept { return qHash(view); }
};
using ViewSet = std::unordered_set<QStringView, ViewHash>;

QStringView parentView(QStringView path)
{
    if (path.size() < 2 || path == u"/")
        return {};
    if (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return u"/";
    return path.first(slash);
}

} // namespace

QList<QStringList> splitIntoChunks(const QSet<QString> &paths, int count)
{
    count = std::max(count, 1);
    QList<QStringList> chunks(count);
    const qsizetype each = paths.size() / count + 1;
    for (QStringList &chunk : chunks)
        chunk.reserve(each);
    qsizetype i = 0;
    for (const QString &path : paths)
        chunks[(i++) / each].append(path);
    return chunks;
}

QSet<QString> folderFormsOf(const QStringList &paths)
{
    // Views point into the paths themselves (a folder's view into the first
    // of its files met), which the caller's set keeps alive.
    ViewSet seen;
    seen.reserve(size_t(paths.size() / 16 + 16));
    QList<QStringView> folders;
    for (const QString &path : paths) {
        QStringView folder = parentView(path);
        while (!folder.isNull() && folder != u"/" && seen.insert(folder).second) {
            folders.append(folder);
            if (folder.size() < 2)
                break;
            folder = parentView(folder);
        }
    }
    QSet<QString> out;
    out.reserve(folders.size() * 2);
    for (QStringView view : std::as_const(folders)) {
        const QString folder = view.toString();
        if (const std::optional<QString> key = cachedVolumeKeyOf(folder))
            out.insert(*key);
        out.insert(folder);
    }
    return out;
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

QSet<QString> withUsageKeys(const QSet<QString> &paths)
{
    QSet<QString> out;
    for (const QString &path : paths) {
        const QString key = usagePathKey(path);
        if (key == path)
            continue;
        if (out.isEmpty())
            out = paths;
        out.insert(key);
    }
    return out.isEmpty() ? paths : out;
}

bool containsUsagePath(const QSet<QString> &used, const QString &path)
{
    if (used.contains(path))
        return true;
    const QString key = usagePathKey(path);
    return key != path && used.contains(key);
}

bool isBelowFolder(const QString &path, const QString &folder)
{
    return pathBelow(path, folder).has_value();
}

} // namespace rc

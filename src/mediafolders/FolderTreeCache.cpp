#include "mediafolders/FolderTreeCache.h"

#include "core/Log.h"
#include "core/ParallelMap.h"
#include "core/VolumePaths.h"
#include "model/CachedTreeConversion.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace rc {
namespace {

// Every entry of the directory, hidden ones and those the tree leaves out
// included; none when it cannot be listed.
std::optional<qint64> rootItemCount(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return std::nullopt;
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)
        .size();
}

} // namespace

CachedMediaFolderStructure makeCachedStructure(const MediaFolder &folder, const QSet<QString> &expandedSubfolderPaths,
                                                const QDateTime &now, const CachedMediaFolderStructure *previous)
{
    CachedMediaFolderStructure structure;
    structure.folderId = folder.id;
    const std::optional<QString> &url = folder.resolvedURL;
    if (url)
        structure.volumeName = platform::volumeInfo().volumeName(*url);
    const std::optional<QString> root = url ? volumeRootURL(*url) : std::nullopt;
    if (root) {
        structure.relativePath = volumeRelativePath(*url, *root);
        logLine(QStringLiteral("🔍 [convertToCacheStatic] volumeName: ")
                + structure.volumeName.value_or(QStringLiteral("nil")) + QStringLiteral(", relativePath: ")
                + *structure.relativePath);
    } else {
        logLine(QStringLiteral("⚠️ [convertToCacheStatic] 볼륨 마운트 포인트 찾기 실패"));
    }
    structure.folderPath = url.value_or(QString());
    if (url) {
        structure.rootItemCount = rootItemCount(*url);
        structure.volumeIdentity = platform::volumeInfo().fileSystemIdentity(*url);
    }
    structure.lastScanDate = now;
    // The top-level subfolders side by side: a large folder's tree is
    // hundreds of thousands of records.
    QHash<QString, qsizetype> previousAt;
    if (previous) {
        previousAt.reserve(previous->subfolders.size());
        for (qsizetype i = 0; i < previous->subfolders.size(); ++i)
            previousAt.insert(previous->subfolders.at(i).folderPath, i);
    }
    structure.subfolders = parallelMapped(folder.subfolders, [&](const MediaSubfolder &sub) {
        if (const auto it = previousAt.constFind(sub.url); it != previousAt.cend())
            return makeCachedSubfolder(sub, expandedSubfolderPaths, previous->subfolders.at(*it));
        return makeCachedSubfolder(sub, expandedSubfolderPaths);
    });
    if (previous) {
        structure.files = makeCachedFiles(folder.files, previous->files);
        return structure;
    }
    structure.files.reserve(folder.files.size());
    for (const MediaFile &file : folder.files)
        structure.files.append(makeCachedFile(file));
    return structure;
}

QList<RebuiltTree> rebuildTreesFromCache(const QList<CachedStructureAtIndex> &pairs)
{
    QList<RebuiltTree> out;
    out.reserve(pairs.size());
    for (const CachedStructureAtIndex &pair : pairs) {
        RebuiltTree tree;
        tree.index = pair.index;
        tree.fileCount = pair.cached.files.size();
        tree.subs = makeSubfoldersFromCache(pair.cached.subfolders);
        for (MediaSubfolder &sub : tree.subs)
            sub.recalculateCachedCounts();
        tree.files = makeFilesFromCache(pair.cached.files);
        out.append(std::move(tree));
    }
    return out;
}

} // namespace rc

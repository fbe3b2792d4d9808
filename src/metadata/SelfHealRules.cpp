#include "metadata/SelfHealRules.h"

#include "core/PathContainment.h"
#include "platform/DirectoryWalker.h"

namespace rc {

bool passesPathFilter(const QString &path, const std::optional<QString> &filter)
{
    if (!filter)
        return true;
    return isSameOrInside(path, *filter);
}

QSet<QString> mountedVolumeRoots(const QString &volumesFolder)
{
    QSet<QString> roots{QStringLiteral("/")};
    QSet<QString> listed;
    platform::WalkOptions options;
    options.skipHidden = false;
    options.wantStat = false;
    options.maxDepth = 1;
    const bool ok = platform::listDirectory(volumesFolder, options, [&](const platform::DirEntry &entry) {
        listed.insert(volumesFolder + u'/' + entry.name);
        return platform::WalkAction::skipChildren;
    });
    if (ok)
        roots.unite(listed);
    return roots;
}

bool isOnMountedVolume(const QString &path, const QSet<QString> &roots, const QString &volumesFolder)
{
    if (path == volumesFolder || !isSameOrInside(path, volumesFolder))
        return true;
    for (const QString &root : roots) {
        if (root == QStringLiteral("/"))
            continue;
        if (isSameOrInside(path, root))
            return true;
    }
    return false;
}

namespace {

void collectFiles(const QList<MediaFile> &files, const SelfHealScope &scope, QSet<QString> &taken, QStringList &targets)
{
    for (const MediaFile &file : files) {
        if (file.sizeBytes > 0 || !scope.takes(file.url) || taken.contains(file.url))
            continue;
        taken.insert(file.url);
        targets.append(file.url);
    }
}

void collectSubfolderTargets(const MediaSubfolder &subfolder, const SelfHealScope &scope, QSet<QString> &taken,
                             QStringList &targets)
{
    collectFiles(subfolder.files, scope, taken, targets);
    for (const MediaSubfolder &child : subfolder.subfolders)
        collectSubfolderTargets(child, scope, taken, targets);
}

} // namespace

QStringList mediaFolderTargets(const QList<MediaFolder> &folders, const SelfHealScope &scope)
{
    QSet<QString> taken;
    QStringList targets;
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || folder.isOffline)
            continue;
        collectFiles(folder.files, scope, taken, targets);
        for (const MediaSubfolder &subfolder : folder.subfolders)
            collectSubfolderTargets(subfolder, scope, taken, targets);
    }
    return targets;
}

QList<LibraryHealTarget> originalFileTargets(const StoredLibraryData &record, const SelfHealScope &scope)
{
    QList<LibraryHealTarget> targets;
    if (!record.originalFiles)
        return targets;
    for (qsizetype i = 0; i < record.originalFiles->size(); ++i) {
        const FCPMediaFile &file = record.originalFiles->at(i);
        if (file.isMissingReference)
            continue;
        const bool needsRepair = file.sizeBytes <= 0 || !file.modificationDate;
        if (needsRepair && scope.takes(file.url))
            targets.append({i, file.id, file.url});
    }
    return targets;
}

QList<LibraryHealTarget> symlinkTargets(const StoredLibraryData &record, const SelfHealScope &scope)
{
    QList<LibraryHealTarget> targets;
    if (!record.symbolicLinkFiles)
        return targets;
    for (qsizetype i = 0; i < record.symbolicLinkFiles->size(); ++i) {
        const FCPMediaFile &file = record.symbolicLinkFiles->at(i);
        if (file.isMissingReference || file.sizeBytes > 0 || !file.symlinkTarget)
            continue;
        if (scope.takes(*file.symlinkTarget))
            targets.append({i, file.id, *file.symlinkTarget});
    }
    return targets;
}

} // namespace rc

// CrossAnalysisService: which stored folder analyses one library change
// touches, and their new results.

#include "crossindex/CrossAnalysisService.h"

#include "crossindex/ReverseIndexBuilder.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QUuid>

#include <algorithm>

namespace rc {
namespace {

// The platform's rule for dropping a path's last component: "/a/b" gives
// "/a", "/a" gives "/", a trailing slash is no component.
QString parentDirectory(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

void gatherFiles(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &out)
{
    for (const MediaSubfolder &sub : subfolders) {
        out.append(sub.files);
        gatherFiles(sub.subfolders, out);
    }
}

// Changed paths that lie in one folder's file set (the smaller side is walked).
QSet<QString> intersection(const QSet<QString> &changed, const QSet<QString> &files)
{
    const QSet<QString> &small = changed.size() <= files.size() ? changed : files;
    const QSet<QString> &large = changed.size() <= files.size() ? files : changed;
    QSet<QString> out;
    for (const QString &path : small)
        if (large.contains(path))
            out.insert(path);
    return out;
}

} // namespace

QStringList directoriesUpTo(const QString &filePath, const QString &root)
{
    QStringList out;
    QString dir = parentDirectory(filePath);
    while (!dir.isEmpty() && dir.size() >= root.size()) {
        out.append(dir);
        if (dir == root)
            break;
        const QString next = parentDirectory(dir);
        if (next == dir)
            break; // "/" is its own parent
        dir = next;
    }
    return out;
}

std::optional<FolderAnalysisResult> rebuiltFolderResult(const FolderAnalysisResult &old, const QString &libraryPath,
                                                        const QString &libraryName,
                                                        const QList<MatchedFile> &newFiles,
                                                        const QStringList &candidates)
{
    const bool hadLibrary = std::any_of(old.libraryMatches.cbegin(), old.libraryMatches.cend(),
                                        [&](const LibraryMatch &m) { return m.libraryPath == libraryPath; });
    if (newFiles.isEmpty() && !hadLibrary && candidates.isEmpty())
        return std::nullopt;

    QList<LibraryMatch> matches;
    matches.reserve(old.libraryMatches.size() + 1);
    for (const LibraryMatch &m : old.libraryMatches)
        if (m.libraryPath != libraryPath)
            matches.append(m);
    if (!newFiles.isEmpty())
        matches.append(LibraryMatch{QUuid::createUuid(), libraryPath, libraryName, newFiles});

    // Every library's files count as used, so a candidate that any library
    // uses is not reusable.
    const QSet<QString> used = allMatchedFilePaths(matches);
    QStringList reusable;
    for (const QString &path : candidates)
        if (!used.contains(path))
            reusable.append(path);

    FolderAnalysisResult result;
    result.totalFiles = old.totalFiles;
    result.usedFiles = used.size();
    result.reusableFiles = reusable.size();
    result.reusableFilePaths = reusable;
    result.libraryMatches = matches;
    result.duplicateFiles = old.duplicateFiles;
    return result;
}

std::optional<FolderAnalysisResult> AffectedFolderResult::reappliedTo(const FolderAnalysisResult &stored) const
{
    return rebuiltFolderResult(stored, libraryPath, libraryName, newFiles, candidates);
}

FolderFileSets CrossAnalysisService::buildFolderFileSets(const QList<MediaFolder> &folders)
{
    FolderFileSets sets;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL)
            continue;
        QList<MediaFile> files = folder.files;
        gatherFiles(folder.subfolders, files);
        if (files.isEmpty())
            continue;
        QSet<QString> paths;
        paths.reserve(files.size());
        QHash<QString, QString> keys;
        keys.reserve(files.size());
        for (const MediaFile &file : std::as_const(files)) {
            paths.insert(file.url);
            if (auto key = ReverseIndexBuilder::nameSizeKey(file.url.section(u'/', -1), file.sizeBytes))
                keys.insert(file.url, *key);
        }
        // A later folder with the same root replaces the earlier one.
        sets.folderFileSets.insert(*folder.resolvedURL, paths);
        sets.folderNameSizeKeys.insert(*folder.resolvedURL, keys);
    }
    return sets;
}

QList<AffectedFolderResult> CrossAnalysisService::computeAffectedFolderResults(
    const QString &libraryPath, const std::optional<StoredLibraryData> &cachedData,
    const std::optional<StoredLibraryData> &oldData, const QList<MediaFolder> &folders,
    const QHash<QString, QSet<QString>> &folderFileSets,
    const QHash<QString, QHash<QString, QString>> &folderNameSizeKeys, const QSet<QString> &libraryRefKeys,
    FolderAnalysisStorageManager &store)
{
    const QString libraryName = ReverseIndexBuilder::libraryDisplayName(libraryPath);

    // Links first, so an original at the same path wins over a link to it.
    QHash<QString, MediaSourceReference> current;
    if (cachedData) {
        for (const FCPMediaFile &f : cachedData->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            if (f.symlinkTarget)
                current.insert(*f.symlinkTarget, MediaSourceReference{libraryPath, libraryName, MatchType::symlink,
                                                                      f.name, f.sizeBytes, f.mediaType,
                                                                      NLEType::finalCutPro});
        for (const FCPMediaFile &f : cachedData->originalFiles.value_or(QList<FCPMediaFile>()))
            current.insert(f.url, MediaSourceReference{libraryPath, libraryName, MatchType::original, f.name,
                                                       f.sizeBytes, f.mediaType, NLEType::finalCutPro});
    }
    QSet<QString> changed;
    if (oldData) {
        for (const FCPMediaFile &f : oldData->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            if (f.symlinkTarget)
                changed.insert(*f.symlinkTarget);
        for (const FCPMediaFile &f : oldData->originalFiles.value_or(QList<FCPMediaFile>()))
            changed.insert(f.url);
    }
    for (auto it = current.keyBegin(); it != current.keyEnd(); ++it)
        changed.insert(*it);
    if (changed.isEmpty())
        return {};

    QList<QUuid> order;
    QHash<QUuid, FolderMatchInfo> infos;
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || !folder.resolvedURL)
            continue;
        const auto files = folderFileSets.constFind(*folder.resolvedURL);
        if (files == folderFileSets.cend() || files->isEmpty())
            continue;
        const QSet<QString> matched = intersection(changed, *files);
        if (matched.isEmpty())
            continue;
        FolderMatchInfo info{*folder.resolvedURL, matched, {}};
        for (const QString &path : matched) {
            const auto ref = current.constFind(path);
            if (ref != current.cend())
                info.newMatchedFiles.append(MatchedFile{QUuid::createUuid(), path, ref->fileName, ref->matchType,
                                                        ref->sizeBytes, ref->mediaType,
                                                        analysisSizeText(ref->sizeBytes)});
        }
        if (!infos.contains(folder.id))
            order.append(folder.id);
        infos.insert(folder.id, info);
    }

    QList<AffectedFolderResult> out;
    for (const QUuid &id : std::as_const(order)) {
        const FolderMatchInfo &info = infos[id];
        const QString &root = info.folderURL;

        QSet<QString> affected;
        for (const QString &path : info.allMatchedPaths)
            for (const QString &dir : directoriesUpTo(path, root))
                affected.insert(dir);
        QHash<QString, QList<MatchedFile>> newByDirectory;
        for (const MatchedFile &file : info.newMatchedFiles)
            for (const QString &dir : directoriesUpTo(file.filePath, root))
                newByDirectory[dir].append(file);
        QHash<QString, QStringList> candidatesByDirectory;
        const auto keys = folderNameSizeKeys.constFind(root);
        if (keys != folderNameSizeKeys.cend() && !libraryRefKeys.isEmpty())
            for (auto it = keys->cbegin(); it != keys->cend(); ++it)
                if (libraryRefKeys.contains(it.value()))
                    for (const QString &dir : directoriesUpTo(it.key(), root))
                        candidatesByDirectory[dir].append(it.key());

        QSet<QString> directories = affected;
        for (auto it = candidatesByDirectory.keyBegin(); it != candidatesByDirectory.keyEnd(); ++it)
            directories.insert(*it);
        for (const QString &dir : std::as_const(directories)) {
            const std::optional<StoredFolderAnalysis> stored = store.getFromMemory(dir, true);
            if (!stored)
                continue;
            AffectedFolderResult entry;
            entry.folderURL = dir;
            entry.isRoot = dir == root;
            entry.libraryPath = libraryPath;
            entry.libraryName = libraryName;
            entry.newFiles = newByDirectory.value(dir);
            entry.candidates = candidatesByDirectory.value(dir);
            std::optional<FolderAnalysisResult> result = entry.reappliedTo(stored->analysisResult);
            if (!result)
                continue;
            entry.result = std::move(*result);
            out.append(std::move(entry));
        }
    }
    return out;
}

} // namespace rc

#include "crossindex/AffectedFolderMatching.h"

#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "core/RealFolderPaths.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "model/FileSizeFormat.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QUuid>

#include <algorithm>

namespace rc {
namespace {

// The platform's rule for dropping a path's last component: "/a/b" gives
// "/a", "/a" gives "/", a trailing slash is no component.
QString parentDirectory(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    return trimmed.contains(u'/') ? parentFolderPath(trimmed) : QString();
}

void gatherFiles(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &out)
{
    for (const MediaSubfolder &sub : subfolders) {
        out.append(sub.files);
        gatherFiles(sub.subfolders, out);
    }
}

using ChangedPath = AffectedFolderMatching::ChangedPath;

QList<ChangedPath> changedPathsWithKeys(const QSet<QString> &changed, const QSet<QString> &pathOnly)
{
    QStringList keyed;
    for (const QString &path : changed)
        if (!pathOnly.contains(path))
            keyed.append(path);
    // One volume-name lookup per mount root; nothing is cached.
    const QList<QString> volumeKeys = volumeKeysInOrder(keyed);
    QList<ChangedPath> out;
    out.reserve(changed.size());
    for (qsizetype i = 0; i < keyed.size(); ++i)
        out.append({keyed.at(i), volumeKeys.at(i)});
    for (const QString &path : pathOnly)
        out.append({path, QString()});
    return out;
}

// Whether any of a folder's files (file path -> name-size key) has one of `keys`.
bool holdsAnyKey(const QHash<QString, QString> &folderKeys, const QSet<QString> &keys)
{
    if (keys.isEmpty())
        return false;
    for (const QString &key : folderKeys)
        if (keys.contains(key))
            return true;
    return false;
}

// The changed paths that name files of one folder: folder file path -> the
// changed path that found it.
QHash<QString, QString> matchedInFolder(const QList<ChangedPath> &changed, const QHash<QString, QString> &byKey)
{
    QHash<QString, QString> out;
    for (const ChangedPath &path : changed) {
        auto it = byKey.constFind(path.key);
        if (it == byKey.cend() && !path.volumeKey.isNull())
            it = byKey.constFind(path.volumeKey);
        if (it != byKey.cend())
            out.insert(*it, path.key);
    }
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

FolderFileSets AffectedFolderMatching::buildFolderFileSets(const QList<MediaFolder> &folders)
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
        QStringList ordered;
        ordered.reserve(files.size());
        for (const MediaFile &file : std::as_const(files)) {
            paths.insert(file.url);
            ordered.append(file.url);
            if (auto key = ReverseIndexBuilder::nameSizeKey(file.url.section(u'/', -1), file.sizeBytes))
                keys.insert(file.url, *key);
        }
        QHash<QString, QString> byKey;
        byKey.reserve(ordered.size() * 2);
        const QList<QString> volumeKeys = volumeKeysInOrder(ordered);
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            byKey.insert(usagePathKey(ordered.at(i)), ordered.at(i));
            if (!volumeKeys.at(i).isNull())
                byKey.insert(volumeKeys.at(i), ordered.at(i));
        }
        // A later folder with the same root replaces the earlier one.
        sets.folderFileSets.insert(*folder.resolvedURL, paths);
        sets.folderNameSizeKeys.insert(*folder.resolvedURL, keys);
        sets.folderPathsByKey.insert(*folder.resolvedURL, byKey);
    }
    return sets;
}

bool AffectedFolderMatching::anyFolderToMatch(const QList<MediaFolder> &folders, const FolderFileSets &sets)
{
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || !folder.resolvedURL)
            continue;
        const auto files = sets.folderPathsByKey.constFind(*folder.resolvedURL);
        if (files != sets.folderPathsByKey.cend() && !files->isEmpty())
            return true;
    }
    return false;
}

AffectedFolderMatching::LibraryChangeKeys AffectedFolderMatching::libraryChangeKeys(
    const QString &libraryPath, const std::optional<StoredLibraryData> &cachedData,
    const std::optional<StoredLibraryData> &oldData)
{
    LibraryChangeKeys keys;
    keys.libraryPath = libraryPath;
    keys.libraryName = ReverseIndexBuilder::libraryDisplayName(libraryPath);
    const QString &libraryName = keys.libraryName;

    // Every library path as a usage key: a link by the file its target names.
    // Media inside a bundle are matched by their path only.
    QSet<QString> pathOnly;
    const auto originalKey = [&pathOnly](const FCPMediaFile &f) {
        const QString key = usagePathKey(f.url);
        if (isInsideLibraryBundle(key))
            pathOnly.insert(key);
        return key;
    };
    // Links first, so an original at the same path wins over a link to it.
    QHash<QString, MediaSourceReference> &current = keys.current;
    // A link through a linked folder is keyed under the real folder's path
    // too, as the index files it (a folder scan's spelling).
    RealFolderPaths realFolders;
    if (cachedData) {
        for (const FCPMediaFile &f : cachedData->symbolicLinkFiles.value_or(QList<FCPMediaFile>())) {
            const std::optional<QString> target = usageLinkTargetKey(f.symlinkTarget, f.url);
            if (!target)
                continue;
            const MediaSourceReference reference{libraryPath, libraryName, MatchType::symlink, f.name,
                                                 f.sizeBytes, f.mediaType, NLEType::finalCutPro};
            current.insert(*target, reference);
            if (const std::optional<QString> real = realFolders.realPath(*target))
                current.insert(usagePathKey(*real), reference);
        }
        for (const FCPMediaFile &f : cachedData->originalFiles.value_or(QList<FCPMediaFile>()))
            current.insert(originalKey(f), MediaSourceReference{libraryPath, libraryName, MatchType::original, f.name,
                                                                f.sizeBytes, f.mediaType, NLEType::finalCutPro});
    }
    QSet<QString> changedKeys;
    if (oldData) {
        for (const FCPMediaFile &f : oldData->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            if (const std::optional<QString> target = usageLinkTargetKey(f.symlinkTarget, f.url)) {
                changedKeys.insert(*target);
                if (const std::optional<QString> real = realFolders.realPath(*target))
                    changedKeys.insert(usagePathKey(*real));
            }
        for (const FCPMediaFile &f : oldData->originalFiles.value_or(QList<FCPMediaFile>()))
            changedKeys.insert(originalKey(f));
    }
    for (auto it = current.keyBegin(); it != current.keyEnd(); ++it)
        changedKeys.insert(*it);
    if (changedKeys.isEmpty())
        return keys;
    // A link that is also an original's path is keyed as the original is.
    pathOnly.intersect(changedKeys);
    for (const auto *record : {&cachedData, &oldData})
        if (*record)
            keys.libraryKeys.unite(ReverseIndexBuilder::nameSizeKeys(**record));
    keys.changed = changedPathsWithKeys(changedKeys, pathOnly);
    return keys;
}

QList<AffectedFolderResult> AffectedFolderMatching::computeAffectedFolderResults(
    const QString &libraryPath, const std::optional<StoredLibraryData> &cachedData,
    const std::optional<StoredLibraryData> &oldData, const QList<MediaFolder> &folders,
    const FolderFileSets &sets, const NameSizeIndex &libraryNameSizes, FolderAnalysisStorageManager &store)
{
    // Without a folder to match, no change touches anything: the library's
    // keys are not worth making.
    if (!anyFolderToMatch(folders, sets))
        return {};
    return computeAffectedFolderResults(libraryChangeKeys(libraryPath, cachedData, oldData), folders, sets,
                                        libraryNameSizes, store);
}

QList<AffectedFolderResult> AffectedFolderMatching::computeAffectedFolderResults(
    const LibraryChangeKeys &keys, const QList<MediaFolder> &folders, const FolderFileSets &sets,
    const NameSizeIndex &libraryNameSizes, FolderAnalysisStorageManager &store)
{
    if (keys.changed.isEmpty())
        return {};
    const QString &libraryPath = keys.libraryPath;
    const QString &libraryName = keys.libraryName;
    const QHash<QString, MediaSourceReference> &current = keys.current;
    const QList<ChangedPath> &changed = keys.changed;
    const QSet<QString> &libraryKeys = keys.libraryKeys;

    QList<QUuid> order;
    QHash<QUuid, FolderMatchInfo> infos;
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || !folder.resolvedURL)
            continue;
        const auto files = sets.folderPathsByKey.constFind(*folder.resolvedURL);
        if (files == sets.folderPathsByKey.cend() || files->isEmpty())
            continue;
        const QHash<QString, QString> matched = matchedInFolder(changed, *files);
        // A folder that holds none of the library's files but a copy of one
        // (same name and size) is touched too: the copy becomes reusable (or
        // stops being so) whether the folder or the library came first.
        if (matched.isEmpty() && !holdsAnyKey(sets.folderNameSizeKeys.value(*folder.resolvedURL), libraryKeys))
            continue;
        // The folder's own file is the one that is used: its path is what the
        // usage state and the deletion are asked about.
        FolderMatchInfo info{*folder.resolvedURL, {}, {}};
        for (auto it = matched.cbegin(); it != matched.cend(); ++it) {
            info.allMatchedPaths.insert(it.key());
            const auto ref = current.constFind(it.value());
            if (ref != current.cend())
                info.newMatchedFiles.append(MatchedFile{QUuid::createUuid(), it.key(), ref->fileName,
                                                        ref->matchType, ref->sizeBytes, ref->mediaType,
                                                        formatFileSize(ref->sizeBytes, NoSizeText::emptyBelowOne)});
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
        const auto keys = sets.folderNameSizeKeys.constFind(root);
        if (keys != sets.folderNameSizeKeys.cend() && !libraryNameSizes.isEmpty())
            for (auto it = keys->cbegin(); it != keys->cend(); ++it)
                if (libraryNameSizes.contains(it.value()))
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

#include "analysis/FolderMatching.h"

#include "analysis/FolderLibraryTracker.h"
#include "core/ParallelMap.h"
#include "core/VolumePaths.h"
#include "mediafolders/RegistryOrders.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"

#include <algorithm>
#include <functional>

namespace rc {
namespace {

struct LibraryEntry {
    QString name;
    QStringList order; // folder paths in the order first matched
    QHash<QString, MatchedFile> files;

    void add(const QString &folderPath, const MatchedFile &file)
    {
        if (files.contains(folderPath))
            return;
        order.append(folderPath);
        files.insert(folderPath, file);
    }
};

} // namespace

FolderAnalysisResult matchFolderAgainstLibraries(const MediaFolder &folder, const QList<SeedResult> &seeds,
                                                 const LibraryRecords &libraries)
{
    QStringList libraryOrder;
    QHash<QString, LibraryEntry> table;
    const auto entryFor = [&](const QString &libraryPath, const QString &name) -> LibraryEntry & {
        auto it = table.find(libraryPath);
        if (it == table.end()) {
            libraryOrder.append(libraryPath);
            it = table.insert(libraryPath, LibraryEntry{name, {}, {}});
        }
        return *it;
    };

    // Step 1: the seeds' matches, kept as they are (ids included).
    for (const auto &[url, result] : seeds) {
        Q_UNUSED(url);
        for (const LibraryMatch &match : result.libraryMatches) {
            LibraryEntry &entry = entryFor(match.libraryPath, match.libraryName);
            for (const MatchedFile &file : match.matchedFiles)
                entry.add(file.filePath, file);
        }
    }

    // Steps 2 and 3: the root files against every library. The libraries are
    // matched side by side, each with its own key resolver; their hits are
    // then added in the libraries' order, so the result is the one a single
    // pass would give.
    if (!folder.files.isEmpty() && !libraries.isEmpty()) {
        QStringList paths;
        QHash<QString, QString> keysByPath;
        for (const MediaFile &file : folder.files) {
            paths.append(file.url);
            if (const std::optional<QString> key = volumeKeyReadThrough(file.url))
                keysByPath.insert(file.url, *key);
        }
        const FolderSide side = FolderSide::make(paths, keysByPath);
        using Hit = std::pair<QString, MatchedFile>;
        const QList<QString> libraryPaths = libraries.keys();
        const std::function<QList<Hit>(const QString &)> matchOne = [&](const QString &libraryPath) {
            QList<Hit> hits;
            VolumeKeyResolver keys;
            const StoredLibraryData &record = libraries[libraryPath];
            if (record.originalFiles) {
                for (const FCPMediaFile &original : *record.originalFiles)
                    if (const std::optional<QString> folderPath = side.originalFolderPath(original, keys))
                        hits.append({*folderPath, MatchedFile{newMatchId(), *folderPath, original.name,
                                                              MatchType::original, original.sizeBytes,
                                                              original.mediaType, formatFileSize(original.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())}});
            }
            if (record.symbolicLinkFiles) {
                for (const FCPMediaFile &link : *record.symbolicLinkFiles)
                    if (const std::optional<QString> folderPath = side.linkFolderPath(link, keys))
                        hits.append({*folderPath, MatchedFile{newMatchId(), *folderPath, link.name,
                                                              MatchType::symlink, link.sizeBytes, link.mediaType,
                                                              formatFileSize(link.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())}});
            }
            return hits;
        };
        const QList<QList<Hit>> perLibrary = parallelMapped(libraryPaths, matchOne);
        for (qsizetype i = 0; i < libraryPaths.size(); ++i) {
            if (perLibrary[i].isEmpty())
                continue;
            LibraryEntry &entry = entryFor(libraryPaths[i], libraryDisplayName(libraryPaths[i]));
            for (const auto &[path, file] : perLibrary[i])
                entry.add(path, file);
        }
    }

    // Step 4: one LibraryMatch per library, most matched files first.
    QList<LibraryMatch> matches;
    for (const QString &libraryPath : std::as_const(libraryOrder)) {
        const LibraryEntry &entry = table[libraryPath];
        QList<MatchedFile> files;
        files.reserve(entry.order.size());
        for (const QString &path : entry.order)
            files.append(entry.files.value(path));
        matches.append(LibraryMatch{newMatchId(), libraryPath, entry.name, files});
    }
    sortByMatchedFileCount(matches);

    FolderAnalysisResult result;
    const QSet<QString> used = allMatchedFilePaths(matches);
    result.usedFiles = used.size();
    result.totalFiles = folder.cachedTotalFileCount >= 1 ? folder.cachedTotalFileCount
                                                         : std::max<qint64>(folder.files.size(), result.usedFiles);
    result.libraryMatches = matches;
    if (!libraries.isEmpty()) {
        const QList<MediaFile> files = allFilesOf(folder);
        FolderSide sizes;
        sizes.addReuseCandidates(files);
        result.reusableFilePaths = FolderLibraryTracker::reusablePaths(files, used, sharedReuseKeys(libraries, sizes));
        result.reusableFiles = result.reusableFilePaths.size();
    }
    return result;
}

QList<MediaFile> applyUsedFlags(QList<MediaFile> files, const QSet<QString> &usedPaths)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        const bool used = usedPaths.contains(files.at(i).url);
        if (used != files.at(i).isUsed)
            files[i].isUsed = used; // detaches the list on the first change only
    }
    return files;
}

QList<MediaSubfolder> applyUsedFlags(QList<MediaSubfolder> subfolders, const QSet<QString> &usedPaths)
{
    for (qsizetype i = 0; i < subfolders.size(); ++i) {
        const MediaSubfolder &sub = subfolders.at(i);
        QList<MediaFile> files = applyUsedFlags(sub.files, usedPaths);
        QList<MediaSubfolder> children = applyUsedFlags(sub.subfolders, usedPaths);
        const bool filesChanged = !files.isSharedWith(sub.files);
        const bool childrenChanged = !children.isSharedWith(sub.subfolders);
        if (filesChanged || childrenChanged) {
            MediaSubfolder &changed = subfolders[i];
            if (filesChanged)
                changed.files = files;
            if (childrenChanged)
                changed.subfolders = children;
        }
    }
    return subfolders;
}

} // namespace rc

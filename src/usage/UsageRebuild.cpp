#include "usage/UsageRebuild.h"

#include "core/UsageKeys.h"
#include "model/FileSizeFormat.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace rc {
namespace {

QString lastPathComponent(const QString &path)
{
    // section() splits the whole path into a list first; asked for every
    // file of every folder in a rebuild.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void appendMatch(QList<MatchedFile> &matched, const FCPMediaFile &file, const QString &path, MatchType type)
{
    matched.append(MatchedFile{newMatchId(), path, file.name, type, file.sizeBytes, file.mediaType,
                               formatFileSize(file.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())});
}

void addAnalysis(const QString &folderURL, const QList<MediaFile> &files, const LibraryUsageKeys &libraries,
                 const LibraryReuseKeys &keys, const ModificationDate &modificationDate, UsageRebuildResult &out)
{
    FolderAnalysisResult result = analyzeFolderFiles(files, libraries, keys);
    out.usedPaths.unite(allMatchedFilePaths(result.libraryMatches));
    // Without a date the folder's paths still count; no record is stored.
    if (const std::optional<QDateTime> date = modificationDate(folderURL))
        out.analyses.append({folderURL, *date, std::move(result)});
    ++out.processed;
}

} // namespace

bool shouldAnalyzeFolder(const std::optional<QString> &folderPath, qint64 fileCount)
{
    if (fileCount < 1 || !folderPath)
        return false;
    const QString name = lastPathComponent(*folderPath);
    static const QStringList suffixes{QStringLiteral(".xcassets"), QStringLiteral(".appiconset"),
                                      QStringLiteral(".imageset"), QStringLiteral(".app"),
                                      QStringLiteral(".xcodeproj"), QStringLiteral(".xcworkspace")};
    for (const QString &suffix : suffixes)
        if (name.endsWith(suffix))
            return false;
    static const QSet<QString> names{QStringLiteral("xcuserdata"), QStringLiteral("xcshareddata"),
                                     QStringLiteral("DerivedData"), QStringLiteral("Build")};
    if (names.contains(name))
        return false;
    for (const char *part : {"/.Trash/", "/Library/Caches/", "/Library/Logs/"})
        if (folderPath->contains(QLatin1StringView(part)))
            return false;
    return true;
}

FolderAnalysisResult analyzeFolderFiles(const QList<MediaFile> &files, const LibraryUsageKeys &libraries,
                                        const LibraryReuseKeys &keys)
{
    // Folder files by their usage keys: a link's target and an original's
    // path find the file in another spelling of its name.
    // Only those some library file is: most folder files are none, and a
    // dictionary of every file was made and dropped for each folder.
    QHash<QString, QString> folderPaths;
    if (!libraries.isEmpty()) {
        for (const MediaFile &file : files) {
            QString key = usagePathKey(file.url);
            if (libraries.firstUse(key) >= 0)
                folderPaths.insert(std::move(key), file.url);
        }
    }
    // Every library file a folder file is, in the order the result lists
    // them (the uses' own numbering).
    std::vector<std::pair<qsizetype, const QString *>> hits;
    for (auto it = folderPaths.cbegin(); it != folderPaths.cend(); ++it)
        for (qsizetype use = libraries.firstUse(it.key()); use >= 0; use = libraries.use(use).next)
            hits.emplace_back(use, &it.value());
    std::sort(hits.begin(), hits.end());

    FolderAnalysisResult result;
    QSet<QString> usedPaths;
    for (size_t at = 0; at < hits.size();) {
        const qsizetype library = libraries.use(hits[at].first).library;
        QList<MatchedFile> matched;
        for (; at < hits.size() && libraries.use(hits[at].first).library == library; ++at) {
            const LibraryUsageKeys::Use &use = libraries.use(hits[at].first);
            appendMatch(matched, *use.file, *hits[at].second, use.type);
            usedPaths.insert(*hits[at].second);
        }
        const QString &path = libraries.libraryPaths().at(library);
        result.libraryMatches.append(LibraryMatch{newMatchId(), path, lastPathComponent(path), std::move(matched)});
    }
    if (!keys.isEmpty()) {
        for (const MediaFile &file : files) {
            if (usedPaths.contains(file.url) || file.sizeBytes < 1)
                continue;
            if (keys.contains(lastPathComponent(file.url), file.sizeBytes))
                result.reusableFilePaths.append(file.url);
        }
    }
    result.totalFiles = files.size();
    result.usedFiles = usedPaths.size();
    result.reusableFiles = result.reusableFilePaths.size();
    return result;
}

void analyzeSubfoldersForUsage(const QList<MediaSubfolder> &subfolders, const LibraryUsageKeys &libraries,
                               const LibraryReuseKeys &keys, const ModificationDate &modificationDate,
                               UsageRebuildResult &out)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        if (!shouldAnalyzeFolder(subfolder.url, subfolder.cachedTotalFileCount))
            continue;
        addAnalysis(subfolder.url, subfolder.files, libraries, keys, modificationDate, out);
        analyzeSubfoldersForUsage(subfolder.subfolders, libraries, keys, modificationDate, out);
    }
}

UsageRebuildResult rebuildUsage(const QList<MediaFolder> &folders, const LibraryRecords &libraries,
                                const ModificationDate &modificationDate)
{
    UsageRebuildResult out;
    // Keying a library of 100,000 files costs more than the rest of a start
    // without it; when every folder's drive is away there is nothing to
    // match it against.
    std::optional<LibraryUsageKeys> keyed;
    LibraryReuseKeys keys;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL || !shouldAnalyzeFolder(folder.resolvedURL, folder.cachedTotalFileCount))
            continue;
        if (!keyed) {
            keyed.emplace(libraries);
            keys = LibraryReuseKeys(libraries);
        }
        addAnalysis(*folder.resolvedURL, folder.files, *keyed, keys, modificationDate, out);
        analyzeSubfoldersForUsage(folder.subfolders, *keyed, keys, modificationDate, out);
    }
    return out;
}

} // namespace rc

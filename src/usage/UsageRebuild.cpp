#include "usage/UsageRebuild.h"

#include "core/UsageKeys.h"

namespace rc {
namespace {

QString lastPathComponent(const QString &path)
{
    return path.section(u'/', -1);
}

void appendMatch(QList<MatchedFile> &matched, const FCPMediaFile &file, const QString &path, MatchType type)
{
    matched.append(MatchedFile{newMatchId(), path, file.name, type, file.sizeBytes, file.mediaType,
                               matchSizeText(file.sizeBytes)});
}

void addAnalysis(const QString &folderURL, const QList<MediaFile> &files, const LibraryRecords &libraries,
                 const QSet<QString> &keys, const ModificationDate &modificationDate, UsageRebuildResult &out)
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

FolderAnalysisResult analyzeFolderFiles(const QList<MediaFile> &files, const LibraryRecords &libraries,
                                        const QSet<QString> &keys)
{
    // Folder files by their usage keys: a link's target and an original's
    // path find the file in another spelling of its name.
    QHash<QString, QString> folderPaths;
    folderPaths.reserve(files.size());
    for (const MediaFile &file : files)
        folderPaths.insert(usagePathKey(file.url), file.url);

    FolderAnalysisResult result;
    QSet<QString> usedPaths;
    if (!folderPaths.isEmpty()) {
        for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
            QList<MatchedFile> matched;
            if (it->originalFiles)
                for (const FCPMediaFile &file : *it->originalFiles)
                    if (const auto found = folderPaths.constFind(usagePathKey(file.url)); found != folderPaths.cend()) {
                        appendMatch(matched, file, *found, MatchType::original);
                        usedPaths.insert(*found);
                    }
            if (it->symbolicLinkFiles)
                for (const FCPMediaFile &file : *it->symbolicLinkFiles) {
                    const std::optional<QString> target = usageLinkTargetKey(file.symlinkTarget, file.url);
                    if (!target)
                        continue;
                    if (const auto found = folderPaths.constFind(*target); found != folderPaths.cend()) {
                        appendMatch(matched, file, *found, MatchType::symlink);
                        usedPaths.insert(*found);
                    }
                }
            if (!matched.isEmpty())
                result.libraryMatches.append(
                    LibraryMatch{newMatchId(), it.key(), lastPathComponent(it.key()), std::move(matched)});
        }
    }
    if (!keys.isEmpty()) {
        for (const MediaFile &file : files) {
            if (usedPaths.contains(file.url) || file.sizeBytes < 1)
                continue;
            if (keys.contains(reuseKey(lastPathComponent(file.url), file.sizeBytes)))
                result.reusableFilePaths.append(file.url);
        }
    }
    result.totalFiles = files.size();
    result.usedFiles = usedPaths.size();
    result.reusableFiles = result.reusableFilePaths.size();
    return result;
}

void analyzeSubfoldersForUsage(const QList<MediaSubfolder> &subfolders, const LibraryRecords &libraries,
                               const QSet<QString> &keys, const ModificationDate &modificationDate,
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
                                const QSet<QString> &keys, const ModificationDate &modificationDate)
{
    UsageRebuildResult out;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL || !shouldAnalyzeFolder(folder.resolvedURL, folder.cachedTotalFileCount))
            continue;
        addAnalysis(*folder.resolvedURL, folder.files, libraries, keys, modificationDate, out);
        analyzeSubfoldersForUsage(folder.subfolders, libraries, keys, modificationDate, out);
    }
    return out;
}

} // namespace rc

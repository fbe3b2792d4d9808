#include "analysis/FolderLibraryTracker.h"
#include "core/PathComponents.h"

#include "core/Log.h"
#include "core/MediaExtensions.h"
#include "core/PathContainment.h"
#include "core/UnicodeText.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "mediafolders/RegistryOrders.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"
#include "platform/DirectoryWalker.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {
namespace {

MatchedFile matchedFile(const QString &folderPath, const FCPMediaFile &libraryFile, MatchType type)
{
    return MatchedFile{newMatchId(), folderPath,           libraryFile.name,
                       type,                libraryFile.sizeBytes, libraryFile.mediaType,
                       formatFileSize(libraryFile.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())};
}

} // namespace

FolderLibraryTracker::FolderLibraryTracker(AnalysisServices services, RegisteredFolders folders)
    : m_services(services), m_folders(folders), m_fileAnalysis(services, std::move(folders)), m_batchAnalysis(services)
{
}

// ---- matching one library --------------------------------------------------------

std::optional<LibraryMatch> FolderLibraryTracker::matchLibrary(const StoredLibraryData &library,
                                                               const QString &libraryPath, const FolderSide &side,
                                                               VolumeKeyResolver &keys,
                                                               const CancellationToken &token)
{
    if (token.isCancelled())
        return std::nullopt;
    QList<MatchedFile> files;
    if (library.originalFiles) {
        for (const FCPMediaFile &original : *library.originalFiles)
            if (const std::optional<QString> folderPath = side.originalFolderPath(original, keys))
                files.append(matchedFile(*folderPath, original, MatchType::original));
    }
    if (library.symbolicLinkFiles) {
        for (const FCPMediaFile &link : *library.symbolicLinkFiles) {
            const std::optional<QString> folderPath = side.linkFolderPath(link, keys);
            if (!folderPath)
                continue;
            const bool listed = std::any_of(files.cbegin(), files.cend(),
                                            [&](const MatchedFile &f) { return f.filePath == *folderPath; });
            if (!listed)
                files.append(matchedFile(*folderPath, link, MatchType::symlink));
        }
    }
    if (files.isEmpty())
        return std::nullopt;
    return LibraryMatch{newMatchId(), libraryPath, libraryDisplayName(libraryPath), files};
}

QStringList FolderLibraryTracker::reusablePaths(const QList<MediaFile> &files, const QSet<QString> &used,
                                                const QSet<QString> &libraryKeys)
{
    QStringList paths;
    if (libraryKeys.isEmpty())
        return paths;
    for (const MediaFile &file : files) {
        if (used.contains(file.url) || file.sizeBytes < 1)
            continue;
        if (libraryKeys.contains(reuseKey(lastPathComponent(file.url), file.sizeBytes)))
            paths.append(file.url);
    }
    return paths;
}

// ---- gathering the folder's files -------------------------------------------------

std::optional<MediaFolder> FolderLibraryTracker::findParentMediaFolder(const QString &folderPath,
                                                                       const QList<MediaFolder> &folders)
{
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || !folder.resolvedURL)
            continue;
        if (pathBelow(folderPath, *folder.resolvedURL))
            return folder;
    }
    return std::nullopt;
}

QStringList FolderLibraryTracker::collectMediaFileURLs(const QString &folderPath)
{
    QStringList urls;
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = false; // media inside packages count
    options.wantStat = false;
    platform::walkDirectory(folderPath, options, [&](const platform::DirEntry &entry) {
        if (!entry.isDirectory() && mediaExtensions().contains(lowerCaseExtension(entry.name)))
            urls.append(entry.path);
        return platform::WalkAction::proceed;
    });
    return urls;
}

QCoro::Task<FolderAnalysisResult> FolderLibraryTracker::analyzeFolder(QString folderPath, LibraryRecords libraries,
                                                                      CancellationToken token)
{
    const QList<MediaFolder> folders = m_folders ? m_folders() : QList<MediaFolder>{};

    // Step 2: the folder's files, from the registered tree when there is one.
    QList<MediaFile> files;
    bool fromTree = true;
    const auto registered = std::find_if(folders.cbegin(), folders.cend(), [&](const MediaFolder &f) {
        return f.resolvedURL && *f.resolvedURL == folderPath;
    });
    if (registered != folders.cend()) {
        files = allFilesOf(*registered);
    } else if (const std::optional<MediaFolder> parent = findParentMediaFolder(folderPath, folders)) {
        const QList<MediaFile> all = allFilesOf(*parent);
        const QString name = lastPathComponent(folderPath);
        const QString prefix = folderPath + u'/';
        if (const std::optional<QString> folderKey = makeVolumeKey(folderPath)) {
            const QString keyPrefix = *folderKey + u'/';
            for (const MediaFile &file : all) {
                if (file.url.startsWith(prefix)) {
                    files.append(file);
                    continue;
                }
                const std::optional<QString> key = makeVolumeKey(file.url);
                if (key && key->startsWith(keyPrefix))
                    files.append(file);
            }
            logLine(QStringLiteral("🔍 [하위 폴더 필터링] %1: %2개 → %3개").arg(name).arg(all.size()).arg(files.size()));
        } else {
            logLine(QStringLiteral("⚠️ [하위 폴더] 안정적 키 생성 실패: ") + folderPath);
            for (const MediaFile &file : all)
                if (file.url.startsWith(prefix) || file.url == folderPath)
                    files.append(file);
            logLine(QStringLiteral("🔍 [하위 폴더 필터링 (fallback)] %1: %2개 → %3개")
                        .arg(name)
                        .arg(all.size())
                        .arg(files.size()));
        }
    } else {
        fromTree = false;
        QFuture<QStringList> listing = QtConcurrent::run([folderPath] { return collectMediaFileURLs(folderPath); });
        const QStringList urls = co_await listing;
        for (const QString &url : urls) {
            MediaFile file;
            file.url = url;
            file.name = lastPathComponent(url);
            file.sizeBytes = 0; // no tree: no known size, so never reusable
            files.append(file);
        }
    }

    // Step 3: early results.
    FolderAnalysisResult result;
    result.totalFiles = files.size();
    if (files.isEmpty() || libraries.isEmpty())
        co_return result;

    // Step 4: the folder side, keyed once.
    QStringList paths;
    paths.reserve(files.size());
    {
        QSet<QString> seen;
        for (const MediaFile &file : std::as_const(files))
            if (!seen.contains(file.url)) {
                seen.insert(file.url);
                paths.append(file.url);
            }
    }
    QCoro::Task<QHash<QString, QString>> keying = makeVolumeKeys(paths, true);
    const QHash<QString, QString> keysByPath = co_await keying;
    storeVolumeKeys(keysByPath);
    const FolderSide side = FolderSide::make(paths, keysByPath);

    // Step 5: every library at once, off the main thread.
    QList<QFuture<std::optional<LibraryMatch>>> children;
    children.reserve(libraries.size());
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
        children.append(QtConcurrent::run([record = it.value(), libraryPath = it.key(), side, token] {
            VolumeKeyResolver keys;
            return matchLibrary(record, libraryPath, side, keys, token);
        }));
    }
    QList<LibraryMatch> matches;
    QSet<QString> used;
    for (QFuture<std::optional<LibraryMatch>> &child : children) {
        const std::optional<LibraryMatch> match = co_await child;
        if (!match)
            continue;
        for (const MatchedFile &file : match->matchedFiles)
            used.insert(file.filePath);
        matches.append(*match);
    }

    // Step 6: cancelled.
    result.usedFiles = used.size();
    if (token.isCancelled()) {
        logLine(QStringLiteral("📍 분석 취소됨: ") + lastPathComponent(folderPath));
        result.libraryMatches = matches;
        co_return result;
    }

    // Step 7.
    sortByMatchedFileCount(matches);
    result.libraryMatches = matches;
    if (fromTree) {
        FolderSide sizes;
        sizes.addReuseCandidates(files);
        result.reusableFilePaths = reusablePaths(files, used, sharedReuseKeys(libraries, sizes));
        result.reusableFiles = result.reusableFilePaths.size();
    }
    co_return result;
}

} // namespace rc

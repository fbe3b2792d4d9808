#include "analysis/SingleFileAnalysis.h"

#include "core/PathComponents.h"

#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "core/UnicodeText.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/RegistryOrders.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FileAnalysisStorageManager.h"

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

void announce(AnalysisTaskManager &tasks, qint64 progress, const QString &text)
{
    tasks.updateProgress(progress, 100, AnalysisOwner::page2);
    if (tasks.ownerState(AnalysisOwner::page2))
        tasks.changeOwnerState(AnalysisOwner::page2, [&](AnalysisTaskManager::OwnerState &s) { s.currentTask = text; });
    tasks.scheduleRefresh(std::nullopt, false);
}

FolderAnalysisResult singleFileResult(const QList<LibraryMatch> &matches, const QList<DuplicateFileInfo> &dups)
{
    FolderAnalysisResult result;
    result.totalFiles = 1;
    result.usedFiles = matches.isEmpty() ? 0 : 1;
    result.libraryMatches = matches;
    if (!dups.isEmpty())
        result.duplicateFiles = dups;
    return result;
}

// The references of a path: the primary index, else the path's volume key
// in the stable-key index.
std::optional<QList<MediaSourceReference>> referencesOf(const ReverseIndexView &index, const QString &path)
{
    const MediaSourceReferenceIndex primary = index.primaryIndex();
    if (const auto it = primary.constFind(usagePathKey(path)); it != primary.cend())
        return *it;
    if (const std::optional<QString> key = makeVolumeKey(path)) {
        const MediaSourceReferenceIndex byKey = index.stableKeyIndex();
        if (const auto it = byKey.constFind(*key); it != byKey.cend())
            return *it;
    }
    return std::nullopt;
}

} // namespace

SingleFileAnalysis::SingleFileAnalysis(AnalysisServices services, RegisteredFolders folders)
    : m_services(services), m_folders(std::move(folders))
{
}

std::optional<LibraryMatch> SingleFileAnalysis::matchLibraryForFile(const StoredLibraryData &library,
                                                                      const QString &libraryPath,
                                                                      const QString &filePath,
                                                                      const std::optional<QString> &fileKey,
                                                                      VolumeKeyResolver &keys)
{
    // Canonically equivalent texts are one path: a library written on a Mac
    // holds decomposed names.
    const QString canonicalPath = canonicalText(filePath);
    const std::optional<QString> canonicalKey = fileKey ? std::optional(canonicalText(*fileKey)) : std::nullopt;
    const auto corresponds = [&](const QString &path) {
        if (path == filePath || canonicalText(path) == canonicalPath)
            return true;
        if (!canonicalKey)
            return false;
        const std::optional<QString> key = keys.key(path);
        return key && canonicalText(*key) == *canonicalKey;
    };
    QList<MatchedFile> files;
    if (library.originalFiles)
        for (const FCPMediaFile &original : *library.originalFiles)
            if (corresponds(original.url))
                files.append(MatchedFile{newMatchId(), filePath, original.name, MatchType::original,
                                         original.sizeBytes, original.mediaType,
                                         formatFileSize(original.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())});
    if (library.symbolicLinkFiles) {
        for (const FCPMediaFile &link : *library.symbolicLinkFiles) {
            const std::optional<QString> target = usageLinkTargetKey(link.symlinkTarget, link.url);
            if (!target)
                continue;
            // Through a linked folder the file is the one under the real folder.
            if (!corresponds(*target)) {
                const std::optional<QString> real = keys.realPath(*target);
                if (!real || !corresponds(*real))
                    continue;
            }
            if (std::any_of(files.cbegin(), files.cend(), [&](const MatchedFile &f) { return f.filePath == filePath; }))
                continue;
            files.append(MatchedFile{newMatchId(), filePath, link.name, MatchType::symlink, link.sizeBytes,
                                     link.mediaType, formatFileSize(link.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())});
        }
    }
    if (files.isEmpty())
        return std::nullopt;
    return LibraryMatch{newMatchId(), libraryPath, libraryDisplayName(libraryPath), files};
}

QCoro::Task<SingleFileAnalysis::FileAnswer> SingleFileAnalysis::analyzeFile(QString filePath,
                                                                                CancellationToken token)
{
    AnalysisTaskManager &tasks = m_services.tasks;
    tasks.setAnalyzing(true, AnalysisOwner::page2);
    announce(tasks, 0, QStringLiteral("파일 분석 중..."));

    const std::optional<QDateTime> modDate = fileModificationDate(filePath);
    if (!modDate) {
        QCoro::Task<FolderAnalysisResult> matching = matchAgainstLibraries(filePath, token);
        FolderAnalysisResult result = co_await matching;
        tasks.setAnalyzing(false, AnalysisOwner::page2);
        co_return FileAnswer{result, false};
    }

    // The stored answer, trusted only while it agrees with the usage state.
    if (const std::optional<StoredFileAnalysis> stored = m_services.fileAnalyses.validAnalysis(filePath, *modDate)) {
        const bool isUsed = m_services.usageState().isFileUsed(filePath);
        const bool cachedUsed = stored->analysisResult.usedFiles > 0;
        if (isUsed != cachedUsed) {
            logLine(QStringLiteral("⚠️ [FolderLibraryTracker] 파일 분석 캐시 불일치 감지: ") + lastPathComponent(filePath) +
                    QStringLiteral(" (캐시: ") + flagText(cachedUsed) + QStringLiteral(", 실제: ") + flagText(isUsed) +
                    u')');
            m_services.fileAnalyses.removeAnalysis(filePath);
        } else {
            tasks.setAnalyzing(false, AnalysisOwner::page2);
            co_return FileAnswer{stored->analysisResult, true};
        }
    }

    // The reverse index, when it is built.
    if (m_services.index && m_services.index->isIndexReady()) {
        const std::optional<QList<MediaSourceReference>> refs = referencesOf(*m_services.index, filePath);
        if (refs && !refs->isEmpty()) {
            const FolderAnalysisResult r = CrossAnalysisService::libraryMatches(filePath, *refs);
            QCoro::Task<QList<DuplicateFileInfo>> finding = loadOrFindDuplicates(filePath);
            const QList<DuplicateFileInfo> dups = co_await finding;
            FolderAnalysisResult result;
            result.totalFiles = r.totalFiles;
            result.usedFiles = r.usedFiles;
            result.libraryMatches = r.libraryMatches;
            if (!dups.isEmpty())
                result.duplicateFiles = dups;
            m_services.fileAnalyses.saveAnalysis(filePath, *modDate, result);
            tasks.setAnalyzing(false, AnalysisOwner::page2);
            logLine(QStringLiteral("📇 [FolderLibraryTracker] 역인덱스 히트: ") + lastPathComponent(filePath) +
                    QStringLiteral(" → %1개 라이브러리").arg(r.libraryMatches.size()));
            co_return FileAnswer{result, false};
        }
    }

    QCoro::Task<FolderAnalysisResult> matching = matchAgainstLibraries(filePath, token);
    FolderAnalysisResult result = co_await matching;
    m_services.fileAnalyses.saveAnalysis(filePath, *modDate, result);
    tasks.setAnalyzing(false, AnalysisOwner::page2);
    co_return FileAnswer{result, false};
}

QCoro::Task<FolderAnalysisResult> SingleFileAnalysis::matchAgainstLibraries(QString filePath,
                                                                              CancellationToken token)
{
    AnalysisTaskManager &tasks = m_services.tasks;
    announce(tasks, 0, QStringLiteral("라이브러리 캐시 로드 중..."));
    QCoro::Task<LibraryRecords> loading = m_services.libraries.loadAsync();
    const LibraryRecords libraries = co_await loading;
    announce(tasks, 20, QStringLiteral("중복 파일 검사 중..."));
    QCoro::Task<QList<DuplicateFileInfo>> finding = loadOrFindDuplicates(filePath);
    const QList<DuplicateFileInfo> dups = co_await finding;
    if (libraries.isEmpty()) {
        tasks.updateProgress(100, 100, AnalysisOwner::page2);
        co_return singleFileResult({}, dups);
    }

    announce(tasks, 30, QStringLiteral("라이브러리 매칭 중..."));
    const std::optional<QString> fileKey = makeVolumeKey(filePath);
    VolumeKeyResolver keys;
    QList<LibraryMatch> matches;
    const qsizetype count = libraries.size();
    qsizetype i = 0;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it, ++i) {
        if (token.isCancelled()) {
            logLine(QStringLiteral("📍 파일 분석 취소됨: ") + lastPathComponent(filePath));
            tasks.setAnalyzing(false, AnalysisOwner::page2);
            co_return singleFileResult(matches, {});
        }
        const qint64 progress = 30 + qint64(std::trunc(double(i) / double(count) * 65.0));
        announce(tasks, progress, QStringLiteral("%1/%2 라이브러리 검사 중").arg(i + 1).arg(count));
        if (std::optional<LibraryMatch> match = matchLibraryForFile(it.value(), it.key(), filePath, fileKey, keys))
            matches.append(*match);
    }
    sortByMatchedFileCount(matches);
    tasks.updateProgress(100, 100, AnalysisOwner::page2);
    co_return singleFileResult(matches, dups);
}

QCoro::Task<QList<DuplicateFileInfo>> SingleFileAnalysis::loadOrFindDuplicates(QString filePath)
{
    const std::optional<QDateTime> modDate = fileModificationDate(filePath);
    if (!modDate)
        co_return findDuplicates(filePath);
    if (const auto stored = m_services.duplicates.storedDuplicates(filePath, *modDate))
        co_return stored->duplicates;
    const QList<DuplicateFileInfo> list = findDuplicates(filePath);
    m_services.duplicates.saveDuplicates(filePath, *modDate, list);
    co_return list;
}

QList<DuplicateFileInfo> SingleFileAnalysis::findDuplicates(const QString &filePath) const
{
    QList<DuplicateFileInfo> duplicates;
    const std::optional<qint64> size = fileSize(filePath);
    if (!size)
        return duplicates;
    const QString name = lastPathComponent(filePath);
    const QList<MediaFolder> folders = m_folders ? m_folders() : QList<MediaFolder>{};
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || !folder.resolvedURL)
            continue;
        const QString rootPrefix = *folder.resolvedURL + u'/';
        for (const MediaFile &candidate : allFilesOf(folder)) {
            if (candidate.url == filePath || candidate.sizeBytes != *size || !canonicallyEqual(candidate.name, name))
                continue;
            QString folderPath = candidate.url;
            folderPath.replace(rootPrefix, QString());
            duplicates.append(DuplicateFileInfo{newMatchId(), candidate.url, candidate.name, folderPath, *size,
                                                candidate.mediaType, formatFileSize(*size, NoSizeText::emptyBelowOne, threadLocale())});
        }
    }
    std::sort(duplicates.begin(), duplicates.end(),
              [](const DuplicateFileInfo &a, const DuplicateFileInfo &b) { return a.folderPath < b.folderPath; });
    return duplicates;
}

} // namespace rc

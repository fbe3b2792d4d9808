#include "analysis/FolderIncrementalRefresh.h"

#include "analysis/AnalysisEngine.h"
#include "analysis/FolderLibraryTracker.h"
#include "analysis/FolderReanalysis.h"
#include "analysis/FolderUsageMirror.h"
#include "analysis/FolderMatching.h"
#include "analysis/Phase3Launcher.h"
#include "core/Log.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/CachedTreeConversion.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"

namespace rc {
namespace {

struct RefreshOutcome {
    QList<MediaSubfolder> changedSubfolders;
    QList<MediaFile> changedFiles;
    QList<MediaSubfolder> subfolders;
    QList<MediaFile> files;
    QSet<QString> removedPaths;
    QSet<QString> addedPaths;
};

QSet<QString> filePathSet(const QList<MediaSubfolder> &subfolders, const QList<MediaFile> &files)
{
    QSet<QString> paths;
    for (const MediaFile &file : files)
        paths.insert(file.url);
    QList<const MediaSubfolder *> stack;
    for (const MediaSubfolder &sub : subfolders)
        stack.append(&sub);
    while (!stack.isEmpty()) {
        const MediaSubfolder *sub = stack.takeLast();
        for (const MediaFile &file : sub->files)
            paths.insert(file.url);
        for (const MediaSubfolder &child : sub->subfolders)
            stack.append(&child);
    }
    return paths;
}

void allSubfolderURLs(const QList<MediaSubfolder> &subfolders, QStringList &urls)
{
    for (const MediaSubfolder &sub : subfolders) {
        urls.append(sub.url);
        allSubfolderURLs(sub.subfolders, urls);
    }
}

QCoro::Task<RefreshOutcome> refreshFromCache(FolderTreeRescan &rescan, QString root, QDateTime since,
                                             CachedMediaFolderStructure saved)
{
    QCoro::Task<FolderTreeRescan::Changes> scanning = rescan.incrementalScanWithFallback(root, root, since);
    const FolderTreeRescan::Changes changes = co_await scanning;
    RefreshOutcome out;
    out.changedSubfolders = changes.subfolders;
    out.changedFiles = changes.files;
    const QList<MediaSubfolder> oldSubfolders = makeSubfoldersFromCache(saved.subfolders);
    const QList<MediaFile> oldFiles = makeFilesFromCache(saved.files);
    out.subfolders = rescan.restoreSubfolderTree(oldSubfolders, changes.subfolders, true);
    out.files = rescan.mergeCachedFilesWithDisk(oldFiles, changes.files, true);
    const QSet<QString> oldPaths = filePathSet(oldSubfolders, oldFiles);
    const QSet<QString> newPaths = filePathSet(out.subfolders, out.files);
    out.removedPaths = oldPaths - newPaths;
    out.addedPaths = newPaths - oldPaths;
    co_return out;
}

} // namespace

FolderIncrementalRefresh::FolderIncrementalRefresh(AnalysisServices services, MediaFoldersManager &registry,
                                                   Phase3Launcher &launcher, FolderTreeRescan &rescan,
                                                   FolderUsageMirror &usage, FolderReanalysis &reanalysis)
    : m_services(services)
    , m_registry(&registry)
    , m_launcher(launcher)
    , m_rescan(rescan)
    , m_usage(usage)
    , m_reanalysis(reanalysis)
{
}

QCoro::Task<> FolderIncrementalRefresh::incrementalRefresh(QUuid folderId)
{
    if (!m_registry)
        co_return;
    QPointer<MediaFoldersManager> registry = m_registry;
    const MediaFolder *found = firstFolderWithId(registry->folderList(), folderId);
    if (!found || !found->resolvedURL || !found->isAccessible)
        co_return;
    const MediaFolder snapshot = *found;
    const QString root = *snapshot.resolvedURL;
    const auto setState = [&](IncrementalUpdateState state, bool validated) {
        const bool present = registry && registry->updateFolder(folderId, [&](MediaFolder &f) {
            f.incrementalUpdateState = state;
            if (validated)
                f.lastValidationTime = m_services.clock.now();
        });
        if (present)
            registry->bumpStateRevision();
        return present;
    };

    const std::optional<CachedMediaFolderStructure> saved = registry->loadFromCache(folderId);
    if (!saved) {
        if (snapshot.cachedTotalFileCount <= 0 && snapshot.subfolders.isEmpty() && snapshot.files.isEmpty()) {
            logLine(QStringLiteral("⚠️ [incrementalRefresh] 캐시 없음 + 메모리 데이터 없음 → reanalyzeFolder fallback"));
            QCoro::Task<> reanalysis = m_reanalysis.reanalyzeFolder(folderId);
            co_await reanalysis;
            co_return;
        }
        QCoro::Task<> saving = registry->convertToCacheStatic(snapshot, 0, true);
        co_await saving;
        setState(IncrementalUpdateState::upToDate, true);
        co_return;
    }
    setState(IncrementalUpdateState::checking, false);
    const QDateTime since = registry->services().structures.lastScanDate(folderId).value_or(MediaFolder::distantPast());
    QCoro::Task<RefreshOutcome> rescanning = refreshFromCache(m_rescan, root, since, *saved);
    const RefreshOutcome outcome = co_await rescanning;
    if (!registry)
        co_return;
    QStringList changedURLs;
    allSubfolderURLs(outcome.changedSubfolders, changedURLs);

    const bool unchanged = outcome.changedSubfolders.isEmpty() && outcome.changedFiles.isEmpty() &&
                           outcome.subfolders.size() == snapshot.subfolders.size() &&
                           outcome.files.size() == snapshot.files.size();
    if (unchanged) {
        setState(IncrementalUpdateState::upToDate, true);
        if (const MediaFolder *current = firstFolderWithId(registry->folderList(), folderId)) {
            QCoro::Task<> saving = registry->convertToCacheStatic(*current, 0, true);
            co_await saving;
        }
        co_return;
    }

    setState(IncrementalUpdateState::updating, false);
    const bool installed = registry->updateFolder(folderId, [&](MediaFolder &f) {
        f.subfolders = outcome.subfolders;
        f.files = outcome.files;
        f.recalculateCachedCounts();
    });
    if (installed) {
        registry->bumpStateRevision();
        QCoro::Task<> usage = m_usage.updateFileUsageStatus(folderId);
        co_await usage;
        if (!registry)
            co_return;
        registry->bumpStateRevision();
    }

    // The analysis, patched with the difference.
    QList<FolderAnalysisStorageManager::AppendedMatch> appended;
    QStringList reusable;
    const LibraryRecords libraries = m_services.libraries.allLibraryData();
    const LibrarySnapshotID librarySnapshot = LibrarySnapshotID::compute(libraries);
    const auto collect = [&](const FolderAnalysisResult &result) {
        for (const LibraryMatch &match : result.libraryMatches)
            for (const MatchedFile &file : match.matchedFiles)
                if (outcome.addedPaths.contains(file.filePath))
                    appended.append({root, match.libraryPath, match.libraryName, file});
        for (const QString &path : result.reusableFilePaths)
            if (outcome.addedPaths.contains(path))
                reusable.append(path);
    };
    for (const QString &url : std::as_const(changedURLs)) {
        const std::optional<QDateTime> date = fileModificationDate(url);
        std::optional<FolderAnalysisResult> result;
        if (date) {
            const std::optional<StoredFolderAnalysis> stored = m_services.folderAnalyses.getFromMemory(url, true);
            if (stored && isReusableAnalysis(*stored, *date, librarySnapshot))
                result = stored->analysisResult;
        }
        if (!result) {
            QCoro::Task<FolderAnalysisResult> analysing = m_launcher.tracker().analyzeFolder(url, libraries);
            result = co_await analysing;
            if (!registry)
                co_return;
            if (date)
                m_services.folderAnalyses.saveAnalysis(url, *date, *result);
        }
        m_services.usageState().updateUsedPaths(*result);
        collect(*result);
    }
    // New files directly in the root are matched like the rest: no subfolder
    // analysis covers them, and unmatched they would count as unused.
    {
        MediaFolder rootOnly;
        for (const MediaFile &file : outcome.files)
            if (outcome.addedPaths.contains(file.url))
                rootOnly.files.append(file);
        if (!rootOnly.files.isEmpty() && !libraries.isEmpty()) {
            const FolderAnalysisResult result = matchFolderAgainstLibraries(rootOnly, {}, libraries);
            if (!result.libraryMatches.isEmpty())
                m_services.usageState().updateUsedPaths(result);
            collect(result);
        }
    }
    if (!outcome.removedPaths.isEmpty()) {
        QList<FolderAnalysisStorageManager::RemovedMatch> removals;
        for (const QString &path : outcome.removedPaths)
            removals.append({root, path});
        m_services.folderAnalyses.applyRemovedMatches(removals);
    }
    if (!appended.isEmpty())
        m_services.folderAnalyses.applyAppendedMatches(appended);
    QSet<QString> matchedAdded;
    for (const auto &match : std::as_const(appended))
        matchedAdded.insert(match.matchedFile.filePath);
    const qint64 unmatched = (outcome.addedPaths - matchedAdded).size();
    if (unmatched != 0 || !reusable.isEmpty())
        m_services.folderAnalyses.addReusableFiles(root, unmatched, reusable);
    if (!outcome.removedPaths.isEmpty())
        m_services.usageState().removeUsedFilePaths(outcome.removedPaths);
    if (!outcome.removedPaths.isEmpty() || !outcome.addedPaths.isEmpty())
        emit m_services.bus.foldersInvalidated({root});

    // Finish.
    if (const MediaFolder *current = firstFolderWithId(registry->folderList(), folderId)) {
        QCoro::Task<> saving = registry->convertToCacheStatic(*current, 0, true);
        co_await saving;
        if (!registry)
            co_return;
    }
    if (!setState(IncrementalUpdateState::completed, true))
        co_return;
    registry->saveAsync();
    debouncedRefreshPublish(folderId); // started, not awaited
}

QCoro::Task<> FolderIncrementalRefresh::debouncedRefreshPublish(QUuid folderId)
{
    QPointer<FolderIncrementalRefresh> self(this);
    QCoro::Task<bool> waiting = m_services.clock.sleep(std::chrono::milliseconds(500));
    co_await waiting;
    if (!self || !m_registry)
        co_return;
    if (m_registry->updateFolder(folderId, [](MediaFolder &f) { f.incrementalUpdateState = IncrementalUpdateState::upToDate; }))
        m_registry->bumpStateRevision();
    emit refreshPublished(folderId);
}

} // namespace rc

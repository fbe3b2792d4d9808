#include "analysis/SubfolderBatchAnalysis.h"

#include "core/PathComponents.h"
#include "core/ReleaseOffMainThread.h"
#include "core/TakenResult.h"

#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "mediafolders/RegistryOrders.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"
#include "model/MediaFolderEventBus.h"
#include "storage/FileAnalysisStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rc {
namespace {

// The nearest ancestor of `path` (cutting at each "/" from the end) that is
// in `set`; the empty cut at the leading "/" never counts.
std::optional<QString> nearestAncestorIn(const QString &path, const QSet<QString> &set)
{
    qsizetype cut = path.lastIndexOf(u'/');
    while (cut > 0) {
        const QString ancestor = path.left(cut);
        if (set.contains(ancestor))
            return ancestor;
        cut = path.lastIndexOf(u'/', cut - 1);
    }
    return std::nullopt;
}

struct Grouping {
    QStringList rootPaths;
    QHash<QString, QStringList> childPaths;
    QHash<QString, QList<MediaFile>> filesBySubfolder;
};

Grouping groupFiles(const QStringList &subfolderURLs, const QList<MediaFile> &allFiles)
{
    Grouping g;
    const QSet<QString> subfolderPaths(subfolderURLs.cbegin(), subfolderURLs.cend());
    QStringList sorted(subfolderPaths.cbegin(), subfolderPaths.cend());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &path : std::as_const(sorted)) {
        if (const std::optional<QString> parent = nearestAncestorIn(path, subfolderPaths))
            g.childPaths[*parent].append(path);
        else
            g.rootPaths.append(path);
    }
    for (const MediaFile &file : allFiles)
        if (const std::optional<QString> owner = nearestAncestorIn(file.url, subfolderPaths))
            g.filesBySubfolder[*owner].append(file);
    return g;
}

using MatchesByFile = QHash<QString, QList<PerLibMatchEntry>>;

// The index form: every batch file looked up in the snapshot (path first,
// then its volume key), on a worker over copies: no hop per file.
MatchesByFile matchThroughIndex(const QStringList &paths, const QHash<QString, QString> &fileKeys,
                                const IndexSnapshot &index)
{
    MatchesByFile matches;
    for (const QString &path : paths) {
        const QList<MediaSourceReference> *refs = nullptr;
        if (const auto it = index.primary.constFind(usagePathKey(path)); it != index.primary.cend())
            refs = &*it;
        else if (const auto key = fileKeys.constFind(path); key != fileKeys.cend())
            if (const auto it2 = index.stableKey.constFind(*key); it2 != index.stableKey.cend())
                refs = &*it2;
        if (!refs || refs->isEmpty())
            continue;
        QList<PerLibMatchEntry> &entries = matches[path];
        for (const MediaSourceReference &ref : *refs)
            entries.append(PerLibMatchEntry{ref.libraryPath, ref.libraryName,
                                            MatchedFile{newMatchId(), path, ref.fileName, ref.matchType,
                                                        ref.sizeBytes, ref.mediaType,
                                                        formatFileSize(ref.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())}});
    }
    return matches;
}

SubfolderMatchSummary summarizeSubfolder(const QString &path, const Grouping &g, const MatchesByFile &matches,
                                         const QSet<QString> &reuseKeys)
{
    SubfolderMatchSummary s;
    const auto it = g.filesBySubfolder.constFind(path);
    if (it == g.filesBySubfolder.cend())
        return s;
    for (const MediaFile &file : *it) {
        if (const auto m = matches.constFind(file.url); m != matches.cend()) {
            ++s.usedFileCount;
            for (const PerLibMatchEntry &entry : *m)
                s.addLibraryFile(entry.libraryPath, entry.libraryName, entry.matchedFile);
        } else if (file.sizeBytes >= 1 && reuseKeys.contains(reuseKey(lastPathComponent(file.url), file.sizeBytes))) {
            ++s.reusableFileCount;
            s.reusableFilePaths.append(file.url);
        }
    }
    s.totalFiles = it->size();
    return s;
}

SubfolderMatchSummary summarizeSubtree(const QString &path, const Grouping &g, const MatchesByFile &matches,
                                       const QSet<QString> &reuseKeys, QHash<QString, SubfolderMatchSummary> &out)
{
    SubfolderMatchSummary totals = summarizeSubfolder(path, g, matches, reuseKeys);
    for (const QString &child : g.childPaths.value(path))
        totals.add(summarizeSubtree(child, g, matches, reuseKeys, out));
    out.insert(path, totals);
    return totals;
}

QList<LibraryMatch> libraryMatchesOf(const SubfolderMatchSummary &s)
{
    QList<LibraryMatch> list;
    list.reserve(s.libraryOrder.size());
    for (const QString &libraryPath : s.libraryOrder) {
        const auto &[name, files] = s.libraryMatchDict.value(libraryPath);
        list.append(LibraryMatch{newMatchId(), libraryPath, name, files});
    }
    sortByMatchedFileCount(list);
    return list;
}


QList<FolderAnalysisStorageManager::BatchEntry>
folderRecords(const QStringList &urls, const QHash<QString, SubfolderMatchSummary> &summaries,
              const QHash<QString, QDateTime> &modDates, const QDateTime &distributionTime,
              const QHash<QString, QString> &keys, const LibrarySnapshotID &snapshot)
{
    QList<FolderAnalysisStorageManager::BatchEntry> records;
    records.reserve(urls.size());
    for (const QString &url : urls) {
        const SubfolderMatchSummary s = summaries.value(url);
        FolderAnalysisResult result;
        result.totalFiles = s.totalFiles;
        result.usedFiles = s.usedFileCount;
        result.reusableFiles = s.reusableFileCount;
        result.reusableFilePaths = s.reusableFilePaths;
        result.libraryMatches = libraryMatchesOf(s);
        records.append(FolderAnalysisStorageManager::BatchEntry{url, modDates.value(url, distributionTime), result,
                                                                keys.value(url, url), snapshot});
    }
    return records;
}

// One record per file of the folder: used (with its libraries) or not.
// None carries its file's own date: the store dates them with the time of
// the batch, so that the single-file analysis works the answer out again.
// A batch searches no duplicates, and a record it made valid would answer
// for a used file without the copies in the other registered folders.
QList<FileAnalysisBatchItem> fileRecords(const QList<MediaFile> &allFiles, const MatchesByFile &matchesByFile,
                                         const QHash<QString, QString> &fileKeys)
{
    QList<FileAnalysisBatchItem> items;
    items.reserve(allFiles.size());
    for (const MediaFile &file : allFiles) {
        FolderAnalysisResult result;
        result.totalFiles = 1;
        const auto m = matchesByFile.constFind(file.url);
        if (m != matchesByFile.cend()) {
            // A file has a few entries: grouped by a linear pass, not a table.
            QList<LibraryMatch> matches;
            for (const PerLibMatchEntry &entry : *m) {
                auto it = std::find_if(matches.begin(), matches.end(),
                                       [&](const LibraryMatch &lm) { return lm.libraryPath == entry.libraryPath; });
                if (it == matches.end())
                    matches.append(LibraryMatch{newMatchId(), entry.libraryPath, entry.libraryName, {entry.matchedFile}});
                else
                    it->matchedFiles.append(entry.matchedFile);
            }
            sortByMatchedFileCount(matches);
            result.usedFiles = 1;
            result.libraryMatches = matches;
        }
        items.append(FileAnalysisBatchItem{file.url, fileKeys.value(file.url, file.url), result, std::nullopt});
    }
    return items;
}

MatchesByFile mergeInto(MatchesByFile into, const PerLibMatchResult &result)
{
    if (into.isEmpty())
        return result.matches; // the first library's table as it is
    for (auto m = result.matches.cbegin(); m != result.matches.cend(); ++m)
        into[m.key()].append(m.value());
    return into;
}

QStringList distinctPaths(const QList<MediaFile> &files)
{
    QStringList paths;
    QSet<QString> seen;
    seen.reserve(files.size());
    paths.reserve(files.size());
    for (const MediaFile &file : files)
        if (!seen.contains(file.url)) {
            seen.insert(file.url);
            paths.append(file.url);
        }
    return paths;
}

struct BatchMatches {
    QHash<QString, QString> fileKeys;
    QSet<QString> reuseKeys;
    MatchesByFile matchesByFile;
    bool cancelled = false;
};

using Report = std::function<QCoro::Task<>(double, QString)>;

// Steps 4 to 6: the files' volume keys, the libraries' reuse keys, and
// every file's library uses, through the index or library by library.
QCoro::Task<BatchMatches> matchBatchFiles(QList<MediaFile> files, QStringList paths, LibraryRecords libraries,
                                          std::optional<IndexSnapshot> index, Report report,
                                          CancellationToken token)
{
    BatchMatches out;
    {
        QCoro::Task<> step = report(0.17, QStringLiteral("Stable key 생성 중..."));
        co_await step;
    }
    // The files' volume keys and the folder side, built off the main thread
    // (one volume-name lookup per mount root).
    struct Side {
        QHash<QString, QString> keys;
        FolderSide side;
    };
    QFuture<Side> building = QtConcurrent::run([paths, files] {
        Side made;
        VolumeKeyResolver resolver;
        made.keys.reserve(paths.size());
        for (const QString &path : paths)
            if (const std::optional<QString> key = resolver.key(path))
                made.keys.insert(path, *key);
        // Into the shared cache from here: merging a folder's keys takes the
        // main thread tens of milliseconds.
        storeVolumeKeys(made.keys);
        PathCacheQueue::shared().drain();
        made.side = FolderSide::make(paths, made.keys);
        made.side.addReuseCandidates(files);
        return made;
    });
    QCoro::Task<Side> taking = takeResultWhenDone(std::move(building));
    Side built = co_await taking;
    out.fileKeys = built.keys;
    const FolderSide &side = built.side;
    // The folder side's tables are freed with the pool's copies, not here.
    const auto release = qScopeGuard([&built] { releaseOffMainThread(std::move(built)); });
    {
        QCoro::Task<> step = report(0.32, QStringLiteral("Stable key 완료: %1개").arg(out.fileKeys.size()));
        co_await step;
    }

    // The library paths' volume keys are resolved per matching task, one
    // name lookup per mount root, instead of through the shared cache (which
    // empties itself above 100,000 entries).
    {
        QCoro::Task<> step = report(0.32, QStringLiteral("라이브러리 경로 캐싱 중..."));
        co_await step;
    }
    {
        QCoro::Task<> step = report(0.32, QStringLiteral("라이브러리 매칭 중..."));
        co_await step;
    }
    if (index) {
        QFuture<BatchMatches> looking = QtConcurrent::run([paths, keys = out.fileKeys, snapshot = *index, libraries, side] {
            BatchMatches found;
            found.matchesByFile = matchThroughIndex(paths, keys, snapshot);
            found.reuseKeys = sharedReuseKeys(libraries, side);
            return found;
        });
        const BatchMatches found = co_await looking;
        out.matchesByFile = found.matchesByFile;
        out.reuseKeys = found.reuseKeys;
        const qsizetype n = paths.size();
        for (qsizetype done = 500; done <= n; done += 500) {
            QCoro::Task<> step = report(0.32 + 0.55 * double(done) / double(n),
                                        QStringLiteral("라이브러리 매칭 중... %1/%2").arg(done).arg(n));
            co_await step;
        }
    } else {
        QList<QFuture<PerLibMatchResult>> children;
        children.reserve(libraries.size());
        for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
            children.append(QtConcurrent::run([libraryPath = it.key(), record = it.value(), side] {
                VolumeKeyResolver keys;
                return SubfolderBatchAnalysis::matchLibraryForBatch(libraryPath, record, side, keys);
            }));
        // Taken in turn, the cancellation looked at before each; merged in
        // one go off the main thread.
        QList<PerLibMatchResult> taken;
        const qsizetype libraryCount = children.size();
        for (qsizetype i = 0; i < libraryCount; ++i) {
            PerLibMatchResult result = co_await children[i];
            if (token.isCancelled()) {
                out.cancelled = true;
                break;
            }
            taken.append(std::move(result));
            QCoro::Task<> step = report(0.32 + 0.55 * double(i + 1) / double(libraryCount),
                                        QStringLiteral("라이브러리 매칭 중... %1/%2").arg(i + 1).arg(libraryCount));
            co_await step;
        }
        for (QFuture<PerLibMatchResult> &child : children)
            child.waitForFinished();
        if (out.cancelled)
            co_return out;
        QFuture<BatchMatches> merging = QtConcurrent::run([taken = std::move(taken)] {
            BatchMatches merged;
            for (const PerLibMatchResult &result : taken) {
                merged.matchesByFile = mergeInto(std::move(merged.matchesByFile), result);
                merged.reuseKeys.unite(result.sharedReuseKeys);
            }
            return merged;
        });
        const BatchMatches merged = co_await merging;
        out.matchesByFile = merged.matchesByFile;
        out.reuseKeys = merged.reuseKeys;
    }
    co_return out;
}

} // namespace

SubfolderBatchAnalysis::SubfolderBatchAnalysis(AnalysisServices services) : m_services(services)
{
}

PerLibMatchResult SubfolderBatchAnalysis::matchLibraryForBatch(const QString &libraryPath,
                                                             const StoredLibraryData &library, const FolderSide &side,
                                                             VolumeKeyResolver &keys)
{
    PerLibMatchResult result;
    const QString libraryName = libraryDisplayName(libraryPath);
    const auto noteReuse = [&](const FCPMediaFile &file) {
        if (const std::optional<QString> key = side.sharedReuseKey(file.name, file.sizeBytes))
            result.sharedReuseKeys.insert(*key);
    };
    if (library.originalFiles) {
        for (const FCPMediaFile &original : *library.originalFiles) {
            noteReuse(original);
            const std::optional<QString> folderPath = side.originalFolderPath(original, keys);
            if (!folderPath)
                continue;
            result.matches[*folderPath].append(PerLibMatchEntry{
                libraryPath, libraryName,
                MatchedFile{newMatchId(), *folderPath, original.name, MatchType::original, original.sizeBytes,
                            original.mediaType, formatFileSize(original.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())}});
        }
    }
    if (library.symbolicLinkFiles) {
        for (const FCPMediaFile &link : *library.symbolicLinkFiles) {
            noteReuse(link);
            const std::optional<QString> folderPath = side.linkFolderPath(link, keys);
            if (!folderPath)
                continue;
            QList<PerLibMatchEntry> &entries = result.matches[*folderPath];
            const bool hasOriginal = std::any_of(entries.cbegin(), entries.cend(), [&](const PerLibMatchEntry &e) {
                return e.libraryPath == libraryPath && e.matchedFile.matchType == MatchType::original;
            });
            if (hasOriginal)
                continue;
            entries.append(PerLibMatchEntry{libraryPath, libraryName,
                                            MatchedFile{newMatchId(), *folderPath, link.name,
                                                        MatchType::symlink, link.sizeBytes, link.mediaType,
                                                        formatFileSize(link.sizeBytes, NoSizeText::emptyBelowOne, threadLocale())}});
        }
    }
    return result;
}

QCoro::Task<> SubfolderBatchAnalysis::analyzeBatch(BatchInput in, BatchCallbacks cb, CancellationToken token)
{
    if (in.subfolderURLs.isEmpty())
        co_return;
    const Report report = [onProgress = cb.onProgress](double fraction, QString message) -> QCoro::Task<> {
        if (onProgress)
        {
            QCoro::Task<> step = onProgress(fraction, message);
            co_await step;
        }
    };
    const qint64 total = in.subfolderURLs.size();

    // Step 1: every file of the folder, once.
    {
        QCoro::Task<> step = report(0.0, QStringLiteral("파일 수집 중..."));
        co_await step;
    }
    // Collected, de-duplicated and in the end freed off the main thread: a
    // folder of 50,000 files costs it tens of milliseconds each time.
    QFuture<QList<MediaFile>> collecting = QtConcurrent::run([folder = in.folder] { return allFilesOf(folder); });
    QCoro::Task<QList<MediaFile>> takingFiles = takeResultWhenDone(std::move(collecting));
    QList<MediaFile> allFiles = co_await takingFiles;
    const auto releaseFiles = qScopeGuard([&allFiles] { releaseOffMainThread(std::move(allFiles)); });
    {
        QCoro::Task<> step = report(0.02, QStringLiteral("파일 수집 완료: %1개").arg(allFiles.size()));
        co_await step;
    }
    if (allFiles.isEmpty()) {
        for (const QString &url : std::as_const(in.subfolderURLs))
            {
                QCoro::Task<> step = cb.onSubfolderAnalyzed(url, FolderAnalysisResult{});
                co_await step;
            }
        co_return;
    }

    // Step 2: the subfolder tree and each file under its nearest subfolder.
    {
        QCoro::Task<> step = report(0.02, QStringLiteral("파일 그룹핑 중..."));
        co_await step;
    }
    QFuture<Grouping> grouped = QtConcurrent::run([urls = in.subfolderURLs, allFiles] {
        return groupFiles(urls, allFiles);
    });
    QCoro::Task<Grouping> takingGrouping = takeResultWhenDone(std::move(grouped));
    Grouping grouping = co_await takingGrouping;
    const auto releaseGrouping = qScopeGuard([&grouping] { releaseOffMainThread(std::move(grouping)); });
    const qsizetype fileCount = allFiles.size();
    for (qsizetype done = 10000; done <= fileCount; done += 10000)
        {
            QCoro::Task<> step = report(0.02 + 0.1 * double(done) / double(fileCount),
                        QStringLiteral("파일 그룹핑 중... %1/%2").arg(done).arg(fileCount));
            co_await step;
        }
    {
        QCoro::Task<> step = report(0.17, QStringLiteral("파일 그룹핑 완료"));
        co_await step;
    }

    // Step 3: nothing to match against. An empty index is no index: it would
    // call every file unused.
    const bool indexPresent = in.index && !in.index->isEmpty();
    BatchMatches matched;
    const auto releaseMatches = qScopeGuard([&matched] { releaseOffMainThread(std::move(matched)); });
    if (in.libraries.isEmpty() && !indexPresent) {
        {
            QCoro::Task<> step = report(0.87, QStringLiteral("라이브러리 매칭 대상 없음"));
            co_await step;
        }
    } else {
        // Every awaited task and future is named first: GCC 12 may destroy the
        // temporaries of a co_await expression twice.
        QFuture<QStringList> distinct = QtConcurrent::run([allFiles] { return distinctPaths(allFiles); });
        QCoro::Task<QStringList> takingPaths = takeResultWhenDone(std::move(distinct));
        QStringList paths = co_await takingPaths;
        std::optional<IndexSnapshot> index;
        if (indexPresent)
            index = in.index;
        QCoro::Task<BatchMatches> matching = matchBatchFiles(allFiles, paths, in.libraries, index, report, token);
        matched = co_await matching;
        releaseOffMainThread(std::move(paths));
        if (matched.cancelled)
            co_return; // partial matches: nothing may be stored
        {
            QCoro::Task<> step = report(0.87, QStringLiteral("라이브러리 매칭 완료"));
            co_await step;
        }
    }
    const QHash<QString, QString> &fileKeys = matched.fileKeys;
    const QSet<QString> &reuseKeys = matched.reuseKeys;
    const MatchesByFile &matchesByFile = matched.matchesByFile;

    // Step 7: one rolled-up result per subfolder.
    {
        QCoro::Task<> step = report(0.87, QStringLiteral("결과 분배 중..."));
        co_await step;
    }
    const QDateTime distributionTime = m_services.clock.now();
    QFuture<QHash<QString, SubfolderMatchSummary>> summarizing = QtConcurrent::run([grouping, matchesByFile, reuseKeys, urls = in.subfolderURLs] {
            QHash<QString, SubfolderMatchSummary> out;
            for (const QString &root : grouping.rootPaths)
                summarizeSubtree(root, grouping, matchesByFile, reuseKeys, out);
            for (const QString &url : urls)
                if (!out.contains(url))
                    out.insert(url, summarizeSubfolder(url, grouping, matchesByFile, reuseKeys));
            return out;
        });
    const QHash<QString, SubfolderMatchSummary> summaries = co_await summarizing;
    QCoro::Task<QHash<QString, QString>> subfolderKeying = makeVolumeKeys(in.subfolderURLs, true);
    const QHash<QString, QString> subfolderKeys = co_await subfolderKeying;
    storeVolumeKeys(subfolderKeys);

    LibrarySnapshotID snapshot;
    if (in.librarySnapshot) {
        snapshot = *in.librarySnapshot;
    } else {
        // A digest of a million media files: off the main thread.
        QFuture<LibrarySnapshotID> hashing = QtConcurrent::run([libraries = in.libraries] {
            return LibrarySnapshotID::compute(libraries);
        });
        snapshot = co_await hashing;
    }
    if (token.isCancelled())
        co_return; // a cancelled run leaves the stored analyses as they were
    const QList<FolderAnalysisStorageManager::BatchEntry> records =
        folderRecords(in.subfolderURLs, summaries, in.precomputedModDates, distributionTime, subfolderKeys, snapshot);
    for (const auto &record : std::as_const(records))
        {
            QCoro::Task<> step = cb.onSubfolderAnalyzed(record.folderURL, record.result);
            co_await step;
        }
    {
        QCoro::Task<> step = cb.onSubfoldersProcessed(records.size(), total);
        co_await step;
    }
    {
        QCoro::Task<> step = report(0.95, QStringLiteral("결과 분배 완료: %1개").arg(records.size()));
        co_await step;
    }
    if (token.isCancelled())
        co_return;

    // Step 8: stored, announced, and a record per file once any file is used.
    {
        QCoro::Task<> step = report(0.95, QStringLiteral("캐시 저장 중..."));
        co_await step;
    }
    m_services.folderAnalyses.saveRecordsBatch(records);
    for (const auto &record : std::as_const(records))
        emit m_services.bus.analysisCompleted(record.folderURL, record.result);
    if (!matchesByFile.isEmpty()) {
        // Built and stored off the main thread (the store takes any thread).
        FileAnalysisStorageManager *store = &m_services.fileAnalyses;
        QFuture<void> storing = QtConcurrent::run([store, allFiles, matchesByFile, fileKeys] {
            store->saveAnalysesBatch(fileRecords(allFiles, matchesByFile, fileKeys));
        });
        co_await storing;
    }
    {
        QCoro::Task<> step = report(1.0, QStringLiteral("배치 분석 완료"));
        co_await step;
    }
}

} // namespace rc

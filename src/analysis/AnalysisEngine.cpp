#include "analysis/AnalysisEngine.h"

#include "analysis/FolderMatching.h"
#include "core/ParallelMap.h"
#include "core/VolumePaths.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace rc {
namespace {

struct Step1Entry {
    QString url;
    QDateTime date;
    QString stableKey;
};

void collectPhase2Dates(const QList<MediaSubfolder> &subfolders, QHash<QString, QDateTime> &dates)
{
    for (const MediaSubfolder &sub : subfolders) {
        if (sub.lastModificationDate)
            dates.insert(sub.url, *sub.lastModificationDate);
        collectPhase2Dates(sub.subfolders, dates);
    }
}

QString stableKeyOf(const QString &path)
{
    return volumeKeyReadThrough(path).value_or(path);
}

// The misses' dates from disk, at most max(4 x cores, 20) at a time.
QList<std::optional<Step1Entry>> readMissingDates(const QStringList &misses, const CancellationToken &token)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(4 * QThread::idealThreadCount(), 20));
    return parallelMapped(
        misses,
        [token](const QString &url) -> std::optional<Step1Entry> {
            if (token.isCancelled())
                return std::nullopt;
            const std::optional<QDateTime> date = fileModificationDate(url);
            if (!date)
                return std::nullopt;
            return Step1Entry{url, *date, makeVolumeKey(url).value_or(url)};
        },
        &pool);
}

bool hasMatchedFiles(const FolderAnalysisResult &result)
{
    return rc::hasMatchedFiles(result.libraryMatches);
}

} // namespace

bool isReusableAnalysis(const StoredFolderAnalysis &record, const QDateTime &modificationDate,
                        const LibrarySnapshotID &librarySnapshot)
{
    return record.version == StoredFolderAnalysis::kCurrentVersion && record.librarySnapshotID &&
           *record.librarySnapshotID == librarySnapshot && sameSecond(record.folderModificationDate, modificationDate);
}

void collectAnalyzableSubfolderCounts(const QList<MediaSubfolder> &subfolders, QStringList &subfolderURLs,
                                 QHash<QString, qint64> &fileCountByPath)
{
    for (const MediaSubfolder &sub : subfolders) {
        if (sub.cachedTotalFileCount > 0) {
            subfolderURLs.append(sub.url);
            fileCountByPath.insert(sub.url, sub.cachedTotalFileCount);
        }
        collectAnalyzableSubfolderCounts(sub.subfolders, subfolderURLs, fileCountByPath);
    }
}

QCoro::Task<SubfolderBatchResult> runAnalysisEngine(FolderLibraryTracker &tracker, EngineInput in,
                                                    EngineCallbacks cb, CancellationToken token)
{
    SubfolderBatchResult out;
    out.hasLibraryCache = !in.libraries.isEmpty();
    const qint64 total = in.subfolderURLs.size();
    const double totalForFractions = double(std::max<qint64>(total, 1));

    // Step 1: a date and a stable key per subfolder (skipped when nothing
    // could be matched).
    const bool skipStep1 = in.libraries.isEmpty() && (!in.index || in.index->isEmpty());
    QList<Step1Entry> entries;
    entries.reserve(in.subfolderURLs.size());
    if (skipStep1) {
        if (token.isCancelled())
            co_return SubfolderBatchResult{.hasLibraryCache = out.hasLibraryCache};
    } else {
        QHash<QString, QDateTime> phase2Dates;
        collectPhase2Dates(in.folder.subfolders, phase2Dates);
        QStringList misses;
        for (const QString &url : std::as_const(in.subfolderURLs)) {
            const auto it = phase2Dates.constFind(url);
            if (it != phase2Dates.cend())
                entries.append(Step1Entry{url, *it, stableKeyOf(url)});
            else
                misses.append(url);
        }
        qint64 lastPercent = 0;
        QList<std::optional<Step1Entry>> read;
        if (!misses.isEmpty()) {
            QFuture<QList<std::optional<Step1Entry>>> reading =
                QtConcurrent::run([misses, token] { return readMissingDates(misses, token); });
            read = co_await reading;
        }
        for (const std::optional<Step1Entry> &entry : std::as_const(read)) {
            if (!entry)
                continue;
            entries.append(*entry);
            const qint64 percent = total < 1 ? 100 : qint64(entries.size()) * 100 / total;
            if (percent >= lastPercent + 20) {
                lastPercent = percent;
                QCoro::Task<> step = cb.onStep1Progress(double(entries.size()) / totalForFractions);
                co_await step;
            }
        }
        if (token.isCancelled())
            co_return SubfolderBatchResult{.hasLibraryCache = out.hasLibraryCache};
    }

    // Step 2: reuse what still holds.
    QSet<QString> withEntry;
    for (const Step1Entry &entry : std::as_const(entries)) {
        withEntry.insert(entry.url);
        if (token.isCancelled())
            continue; // left unclassified
        auto record = in.storedAnalyses.constFind(entry.stableKey);
        if (record == in.storedAnalyses.cend())
            record = in.storedAnalyses.constFind(entry.url);
        if (record != in.storedAnalyses.cend() && isReusableAnalysis(*record, entry.date, in.librarySnapshot))
            out.allSubfolderResults.append(SubfolderBatchEntry{entry.url, record->analysisResult});
        else
            out.uncachedURLs.append(entry.url);
    }
    for (const QString &url : std::as_const(in.subfolderURLs))
        if (!withEntry.contains(url))
            out.uncachedURLs.append(url);
    out.cachedCount = out.allSubfolderResults.size();
    for (const SubfolderBatchEntry &entry : std::as_const(out.allSubfolderResults))
        if (hasMatchedFiles(entry.result))
            out.usageResults.append(entry.result);
    if (out.cachedCount > 0) {
        QCoro::Task<> completed = cb.onSubfolderCompleted(out.cachedCount);
        co_await completed;
        const QString message = QStringLiteral("캐시 히트: %1개").arg(out.cachedCount);
        QCoro::Task<> progress = cb.onBatchProgress(message, double(out.cachedCount) / totalForFractions);
        co_await progress;
    }

    // Step 4: the batch over what is left.
    if (token.isCancelled())
        co_return out;
    if (!out.uncachedURLs.isEmpty()) {
        const double c = double(out.cachedCount) / totalForFractions;
        QHash<QString, QDateTime> precomputed;
        for (const Step1Entry &entry : std::as_const(entries))
            precomputed.insert(entry.url, entry.date);
        auto completions = std::make_shared<QList<SubfolderBatchEntry>>();
        const qint64 cached = out.cachedCount;
        SubfolderBatchAnalysis::BatchCallbacks batchCallbacks;
        batchCallbacks.onSubfolderAnalyzed = [completions](QString url, FolderAnalysisResult result) -> QCoro::Task<> {
            completions->append(SubfolderBatchEntry{url, result});
            co_return;
        };
        batchCallbacks.onSubfoldersProcessed = [cb, cached, totalForFractions](qint64 done,
                                                                              qint64 of) -> QCoro::Task<> {
            const qint64 n = cached + done;
            const bool moved = std::abs(double(n) / totalForFractions - double(n - 1) / totalForFractions) >= 0.01;
            if (done == of || moved) {
                QCoro::Task<> step = cb.onSubfolderCompleted(n);
                co_await step;
            }
        };
        batchCallbacks.onProgress = [cb, c](double f, QString text) -> QCoro::Task<> {
            QCoro::Task<> step = cb.onBatchProgress(text, c + f * (1.0 - c));
            co_await step;
        };
        SubfolderBatchAnalysis::BatchInput batch{in.folder, out.uncachedURLs, in.libraries, precomputed, in.index,
                                               in.librarySnapshot};
        QCoro::Task<> analysing = tracker.batchAnalysis().analyzeBatch(batch, batchCallbacks, token);
        co_await analysing;
        for (const SubfolderBatchEntry &entry : std::as_const(*completions)) {
            out.allSubfolderResults.append(entry);
            out.completions.append(entry);
            if (hasMatchedFiles(entry.result))
                out.usageResults.append(entry.result);
        }
        if (token.isCancelled())
            co_return out;
    }

    // The folder's own result.
    if (!out.allSubfolderResults.isEmpty()) {
        QList<SeedResult> seeds;
        for (const SubfolderBatchEntry &entry : std::as_const(out.allSubfolderResults))
            seeds.append({entry.url, entry.result});
        QFuture<FolderAnalysisResult> matching = QtConcurrent::run([folder = in.folder, seeds, libraries = in.libraries] {
            return matchFolderAgainstLibraries(folder, seeds, libraries);
        });
        out.rootAnalysisResult = co_await matching;
        out.rootModDate = fileModificationDate(in.folderURL);
    } else if (in.folder.cachedTotalFileCount >= 1) {
        FolderAnalysisResult root;
        root.totalFiles = in.folder.cachedTotalFileCount;
        out.rootAnalysisResult = root;
        out.rootModDate = fileModificationDate(in.folderURL);
    }
    QCoro::Task<> finished = cb.onSubfolderCompleted(total);
    co_await finished;
    co_return out;
}

} // namespace rc

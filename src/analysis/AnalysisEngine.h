#pragma once

#include "analysis/FolderLibraryTracker.h"
#include "storage/StoredFolderAnalysis.h"

#include <qcoro/qcorotask.h>

namespace rc {

// One subfolder's result of a Phase 3 run.
struct SubfolderBatchEntry {
    QString url;
    FolderAnalysisResult result;
};

// What one engine run hands back to the batch. Memory only.
struct SubfolderBatchResult {
    QList<SubfolderBatchEntry> allSubfolderResults; // reused ones first, then the analysed ones
    QList<FolderAnalysisResult> usageResults;       // those with at least one matched file
    QList<SubfolderBatchEntry> completions;         // the analysed ones only
    qint64 cachedCount = 0;
    QStringList uncachedURLs;
    std::optional<FolderAnalysisResult> rootAnalysisResult;
    std::optional<QDateTime> rootModDate;
    bool hasLibraryCache = false;
};

struct EngineInput {
    MediaFolder folder;
    QStringList subfolderURLs;
    LibraryRecords libraries;
    StoredFolderAnalyses storedAnalyses;
    QString folderURL;
    std::optional<IndexSnapshot> index; // none: no (built) index
    // The library set this run matches against: a stored record is reused
    // only when it was matched against the same set.
    LibrarySnapshotID librarySnapshot;
};

struct EngineCallbacks {
    std::function<QCoro::Task<>(double fraction)> onStep1Progress;
    std::function<QCoro::Task<>(qint64 completedCount)> onSubfolderCompleted;
    std::function<QCoro::Task<>(QString message, double fraction)> onBatchProgress;
};

// The Phase 3 engine: reuses the stored subfolder analyses that still hold,
// has the batch analyse the others, and matches the folder itself. Touches
// no registry state; every input is a copy.
QCoro::Task<SubfolderBatchResult> runAnalysisEngine(FolderLibraryTracker &tracker, EngineInput in,
                                                    EngineCallbacks cb, CancellationToken token);

// Whether a stored subfolder analysis still describes the subfolder: the
// current version, matched against the same libraries, and the subfolder's
// date unchanged (to the second, as the store keeps it). A record that names
// no library set is never reused: its libraries may have changed since.
bool isReusableAnalysis(const StoredFolderAnalysis &record, const QDateTime &modificationDate,
                        const LibrarySnapshotID &librarySnapshot);

// Every subfolder at any depth that holds files, parent before children,
// with its file count; a subfolder without files is left out but its
// children are visited.
void collectAnalyzableSubfolderCounts(const QList<MediaSubfolder> &subfolders, QStringList &subfolderURLs,
                                 QHash<QString, qint64> &fileCountByPath);

} // namespace rc

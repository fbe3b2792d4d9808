#pragma once

#include "mediafolders/FolderScanQueue.h"
#include "mediafolders/ScanEntryRules.h"
#include "model/MediaFolder.h"

#include <QList>

#include <array>

namespace rc {

class CrossAnalysisService;

// Phase 2 of a folder: its whole tree scanned (on workers) while its row
// shows the progress, under a time limit; the path caches warmed for the
// scanned files; the usage flags set; the tree committed to the registered
// folder; the folder list and the structure file saved; and every file's
// place handed to the duplicate tracker and the cross-library index. The
// analysis follows once this returns `completed` (FolderScanQueue).
//
// Main thread; the tree is built and walked on workers, on value copies.
class BackgroundFolderScan
{
public:
    // Nine fractions that split a folder's progress bar between the scan (the
    // first three) and the analysis; chosen by the volume kind. Rising on
    // both kinds of volume: a bar never moves back between the phases.
    using ProgressPlan = std::array<double, 9>;
    static const ProgressPlan &folderProgressPlan(bool isLocalVolume);
    static std::chrono::seconds timeLimit(bool isLocalVolume);

    BackgroundFolderScan(MediaFoldersManager &registry, FolderScanQueue &queue, Clock &clock,
                         NASHostThroughputRegistry &throughput, CrossAnalysisService *crossAnalysis);

    QCoro::Task<ScanOutcome> run(FolderScanJob job);

    // The progress of one report of `count` scanned files, on the registered
    // folder (estimate kept 1000 ahead of the count); the gate's minimum
    // delta follows the estimate. Returns the ratio of count to estimate.
    static double applyScanReport(MediaFolder &folder, qint64 count, double planShare);
    static qint64 minCountDeltaForEstimate(qint64 estimate);

private:
    MediaFoldersManager &m_registry;
    FolderScanQueue &m_queue;
    Clock &m_clock;
    NASHostThroughputRegistry &m_throughput;
    CrossAnalysisService *m_crossAnalysis;
};

// Every file path of a tree: the top files, then each subfolder's files
// followed by its subfolders, depth first.
QStringList collectFilePaths(const ScanResult &tree);

} // namespace rc

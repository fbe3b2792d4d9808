#pragma once

#include "analysis/AnalysisEngine.h"
#include "analysis/FolderLibraryTracker.h"
#include "analysis/LibrarySnapshotCache.h"
#include "core/MemoryAwareGate.h"
#include "mediafolders/FolderAnalysisLaunching.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>

namespace rc {

class FolderPrefetchManager;
class MediaFoldersManager;

// Phase 3 of a registered folder's load: its analysis against the libraries
// once the scan has built its tree. At most one run per folder, admitted at
// once, through the analysis memory gate (large folders), not at all (very
// large folders) or completed from the subfolder cache; each run is watched
// for stalls and a time limit. Main thread; the matching runs on the thread
// pool over copies.
//
// A run ends in one of two ways: the folder `complete`, or, when it stops
// early (cancelled, timed out, its folder gone), not left `enriching`: the
// folder falls back to `usable` (unless a timeout already marked it
// `degraded`) and page 2 stops showing an analysis.
class Phase3Launcher final : public QObject, public FolderAnalysisLaunching
{
    Q_OBJECT
public:
    static constexpr qint64 kLargeFolderProtection = 250000;
    static constexpr qint64 kFastPathMaxFiles = 5000;
    static constexpr qint64 kSerializationMinFiles = 30000;
    static constexpr qint64 kLargeFolderFiles = 80000;
    static constexpr qint64 kLargeFolderSubfolders = 2000;
    static constexpr std::chrono::milliseconds kRampPause{80};
    static constexpr std::chrono::seconds kWatchdogInterval{30};

    struct Options {
        bool requiresSerialization = false;
        bool isFastPath = false;
        bool isLocal = false;
    };
    struct Bands {
        double step1Start, batchStart, batchEnd, usageDone;
    };

    Phase3Launcher(AnalysisServices services, FolderPrefetchManager &prefetch, QObject *parent = nullptr);
    ~Phase3Launcher() override;

    // The registry this runs for; set once, before the first launch.
    void attach(MediaFoldersManager &registry);
    FolderLibraryTracker &tracker() { return m_tracker; }
    MemoryAwareGate &analysisGate() { return *m_gate; }

    // ---- the registry's seam ----
    QCoro::Task<> launchPhase3Analysis(QUuid folderId, QString path, bool isLocalVolume,
                                       std::optional<QDateTime> date) override;
    void cancelFolderAnalysis(const QUuid &folderId) override;
    bool hasAnalysisTasks() const override { return !m_tasks.isEmpty(); }
    void cancelAllAnalyses() override;
    void cancelPrefetch() override;

    // ---- the parts of a run ----
    Options phase3Options(const QUuid &folderId, bool isLocal) const;
    static Bands bandsFor(bool isLocal);
    static bool isLargeFolder(qint64 totalFiles, qint64 analyzableSubfolders);
    QCoro::Task<> analyzeSubfoldersBatch(QUuid folderId, QString folderURL, std::optional<bool> isLocal,
                                         CancellationToken token);
    void handlePhase3Timeout(const QUuid &folderId, const QString &folderURL, bool isStall, bool isLocal);
    bool hasTask(const QUuid &folderId) const { return m_tasks.contains(folderId); }

signals:
    // A run ended, whichever way (tests wait for it).
    void phase3Finished(const QUuid &folderId);

private:
    struct Run {
        quint64 serial = 0;
        CancellationToken token;
    };

    QCoro::Task<> rampFromCache(QUuid folderId);
    QCoro::Task<> runPhase3(QUuid folderId, QString folderURL, bool isLocal, Options options, Run run);
    QCoro::Task<> watchdog(QUuid folderId, QString folderURL, bool isLocal, quint64 serial);
    QCoro::Task<> rootSave(QString folderURL, QDateTime date, FolderAnalysisResult result, bool markDirty);
    void completeFolder(const QUuid &folderId);
    void floorProgress(const QUuid &folderId, double value);
    void endRun(const QUuid &folderId, quint64 serial);

    AnalysisServices m_services;
    FolderPrefetchManager &m_prefetch;
    LibrarySnapshotCache m_snapshots;
    QPointer<MediaFoldersManager> m_registry;
    FolderLibraryTracker m_tracker;
    std::unique_ptr<MemoryAwareGate> m_gate;
    QHash<QUuid, Run> m_tasks;
    quint64 m_nextSerial = 0;
};

} // namespace rc

#pragma once

// What the folder analysis launcher relies on when a folder's scan has
// ended: how its analysis is run (by folder size and volume kind), the mark
// for a folder too large for the detailed subfolder analysis, the analysis
// body behind the analysis memory gate, the bookkeeping of the running
// analysis task, and the watchdog that hands a stalled or overlong analysis
// to the launcher's time-out handler. Main thread unless stated.

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/MemoryAwareGate.h"
#include "model/MediaFolder.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

class MediaFoldersManager;

struct Phase3Options {
    // Runs at utility priority (the thread pool's ordinary work).
    bool largeFolderProtection = true; // 30000 files or more: waits for the analysis gate
    bool smallLocalFastPath = false;   // at most 5000 files on a local volume
    bool isLocalVolume = false;
};

inline constexpr qint64 kLargeFolderProtectionFiles = 30000;
inline constexpr qint64 kSmallLocalFastPathFiles = 5000;
inline constexpr qint64 kSubfolderAnalysisSkipFiles = 250000;

// A folder no longer registered gets protection, no fast path, not local.
Phase3Options phase3Options(const QList<MediaFolder> &folders, const QUuid &folderId, bool isLocalVolume);

// A folder too large for the detailed subfolder analysis ends degraded, its
// bar at least at the end of its scan.
void markSubfolderAnalysisSkipped(MediaFoldersManager &registry, const QUuid &folderId, bool isLocalVolume);

// The analysis body: with protection it first waits for `gate` (a refused
// wait ends it without analysis and without a release), logging a wait of a
// second or more, and releases the gate after the batch.
QCoro::Task<> runPhase3AfterGate(QPointer<MediaFoldersManager> registry, Phase3Options options, QString folderUrl,
                                 MemoryAwareGate &gate, Clock &clock, std::function<QCoro::Task<>()> analyzeBatch,
                                 CancellationToken token = CancellationToken::none());

// The running analysis of each folder, known by its token.
class SubfolderAnalysisTasks
{
public:
    explicit SubfolderAnalysisTasks(MediaFoldersManager &registry) : m_registry(registry) {}
    // Replaces an earlier task of the folder; the folder shows `enriching`.
    void registerTask(const QUuid &folderId, const CancellationToken &task);
    // The task has ended: its entry goes, unless a newer task took its place.
    void clearWhenDone(const QUuid &folderId, const CancellationToken &task);
    // Cancels and forgets (the time-out handler, removal).
    void cancel(const QUuid &folderId);
    bool contains(const QUuid &folderId) const { return m_tasks.contains(folderId); }
    bool isEmpty() const { return m_tasks.isEmpty(); }

private:
    MediaFoldersManager &m_registry;
    QHash<QUuid, CancellationToken> m_tasks;
};

struct Phase3WatchdogLimits {
    std::chrono::seconds pollInterval{30};
    std::chrono::seconds stallLimit{300};
    std::chrono::seconds backstopLimit{3600};
    static Phase3WatchdogLimits forVolume(bool isLocalVolume);
};

// Polls the folder's progress: no rise above 0.005 for the stall limit hands
// it to `onTimeout(true)`, the backstop to `onTimeout(false)`; ends quietly
// once `isRunning` says the analysis has finished, or the token is cancelled.
QCoro::Task<> phase3StallWatchdog(Clock &clock, QPointer<MediaFoldersManager> registry, QUuid folderId,
                                  Phase3WatchdogLimits limits, std::function<bool()> isRunning,
                                  std::function<void(bool stall)> onTimeout,
                                  CancellationToken token = CancellationToken::none());

} // namespace rc

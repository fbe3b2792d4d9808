#include "mediafolders/Phase3LaunchSupport.h"

#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "mediafolders/BackgroundFolderScan.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"

#include <QFileInfo>

namespace rc {

Phase3Options phase3Options(const QList<MediaFolder> &folders, const QUuid &folderId, bool isLocalVolume)
{
    const MediaFolder *folder = firstFolderWithId(folders, folderId);
    if (!folder)
        return {};
    const qint64 files = folder->cachedTotalFileCount;
    Phase3Options options;
    options.isLocalVolume = isLocalVolume;
    options.smallLocalFastPath = files <= kSmallLocalFastPathFiles && isLocalVolume;
    options.largeFolderProtection = files >= kLargeFolderProtectionFiles && !options.smallLocalFastPath;
    return options;
}

void markSubfolderAnalysisSkipped(MediaFoldersManager &registry, const QUuid &folderId, bool isLocalVolume)
{
    const double scanEnd = BackgroundFolderScan::folderProgressPlan(isLocalVolume)[2];
    if (registry.updateFolder(folderId, [scanEnd](MediaFolder &folder) {
            folder.loadState = FolderLoadState::degraded;
            folder.loadingProgress = std::max(folder.loadingProgress, scanEnd);
        })) {
        registry.scheduleCheckpointSave();
        registry.bumpStateRevision();
    }
    registry.services().taskManager.setAnalyzing(false, AnalysisOwner::page2);
}

QCoro::Task<> runPhase3AfterGate(QPointer<MediaFoldersManager> registry, Phase3Options options, QString folderUrl,
                                 MemoryAwareGate &gate, Clock &clock, std::function<QCoro::Task<>()> analyzeBatch,
                                 CancellationToken token)
{
    if (!registry)
        co_return;
    if (!options.largeFolderProtection) {
        co_await analyzeBatch();
        co_return;
    }
    const qint64 started = clock.monotonicMs();
    const bool admitted = co_await gate.acquire(token);
    if (!admitted)
        co_return;
    const qint64 waitedMs = clock.monotonicMs() - started;
    if (waitedMs >= 1000)
        logLine(QStringLiteral("⏳ [Phase 3] 메모리 게이트 대기: ") + QString::number(double(waitedMs) / 1000.0, 'f', 2)
                + QStringLiteral("초 (") + QFileInfo(folderUrl).fileName() + QStringLiteral(")"));
    struct Release {
        MemoryAwareGate &gate;
        ~Release() { gate.release(); }
    } release{gate};
    if (!registry)
        co_return;
    co_await analyzeBatch();
}

void SubfolderAnalysisTasks::registerTask(const QUuid &folderId, const CancellationToken &task)
{
    m_tasks.insert(folderId, task);
    m_registry.updateFolder(folderId, [](MediaFolder &folder) { folder.loadState = FolderLoadState::enriching; });
    m_registry.scheduleCheckpointSave();
}

void SubfolderAnalysisTasks::clearWhenDone(const QUuid &folderId, const CancellationToken &task)
{
    const auto it = m_tasks.constFind(folderId);
    if (it != m_tasks.cend() && *it == task)
        m_tasks.remove(folderId);
}

void SubfolderAnalysisTasks::cancel(const QUuid &folderId)
{
    if (const auto it = m_tasks.constFind(folderId); it != m_tasks.cend())
        CancellationToken(*it).cancel();
    m_tasks.remove(folderId);
}

Phase3WatchdogLimits Phase3WatchdogLimits::forVolume(bool isLocalVolume)
{
    Phase3WatchdogLimits limits;
    limits.stallLimit = std::chrono::seconds(isLocalVolume ? 300 : 900);
    limits.backstopLimit = std::chrono::seconds(isLocalVolume ? 3600 : 10800);
    return limits;
}

QCoro::Task<> phase3StallWatchdog(Clock &clock, QPointer<MediaFoldersManager> registry, QUuid folderId,
                                  Phase3WatchdogLimits limits, std::function<bool()> isRunning,
                                  std::function<void(bool stall)> onTimeout, CancellationToken token)
{
    const qint64 start = clock.monotonicMs();
    qint64 lastChange = start;
    double lastProgress = -1;
    for (;;) {
        if (token.isCancelled())
            co_return;
        co_await clock.sleep(limits.pollInterval, token);
        if (token.isCancelled() || !registry || !isRunning())
            co_return;
        const qint64 now = clock.monotonicMs();
        if (now - start >= std::chrono::milliseconds(limits.backstopLimit).count()) {
            onTimeout(false);
            co_return;
        }
        const MediaFolder *folder = firstFolderWithId(registry->folderList(), folderId);
        const double progress = folder ? folder->loadingProgress : 0;
        // Measured poll to poll: a bar that creeps by 0.005 or less per poll
        // is stalled, however long it creeps.
        const bool moved = progress > lastProgress + 0.005;
        lastProgress = progress;
        if (moved) {
            lastChange = now;
        } else if (now - lastChange >= std::chrono::milliseconds(limits.stallLimit).count()) {
            onTimeout(true);
            co_return;
        }
    }
}

} // namespace rc

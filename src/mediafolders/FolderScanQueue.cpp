#include "mediafolders/FolderScanQueue.h"

#include "core/AnalysisTaskManager.h"
#include "core/Log.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/VolumeMetadata.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// Gives back one held thing exactly once: at release(), or at the end of
// the scope when release() was not called.
class Held
{
public:
    Held() = default;
    explicit Held(std::function<void()> giveBack) : m_giveBack(std::move(giveBack)) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    Held &operator=(Held &&other) noexcept
    {
        release();
        m_giveBack = std::exchange(other.m_giveBack, {});
        return *this;
    }
    ~Held() { release(); }
    void release()
    {
        if (auto giveBack = std::exchange(m_giveBack, {}))
            giveBack();
    }

private:
    std::function<void()> m_giveBack;
};

} // namespace

FolderScanQueue::FolderScanQueue(MediaFoldersManager &registry, Clock &clock, NASHostThroughputRegistry &throughput,
                                 QObject *parent)
    : QObject(parent), m_registry(registry), m_clock(clock), m_throughput(throughput),
      m_scanGate(std::make_shared<MemoryAwareGate>(60, 1, 0.10, clock)),
      m_nasScanIOSemaphore(std::make_shared<AsyncSemaphore>(kNASScanIOPermits))
{
}

FolderScanQueue::~FolderScanQueue()
{
    cancelAllScans();
}

void FolderScanQueue::enqueueFolderScan(const QUuid &folderId, const QString &path)
{
    m_pendingScanQueue.removeIf([&folderId](const auto &entry) { return entry.first == folderId; });
    if (m_globalActiveScans.size() >= kMaxGlobalConcurrentScans) {
        m_pendingScanQueue.append({folderId, path});
        return;
    }
    m_globalActiveScans.insert(folderId);
    startFolderScan(folderId, path);
}

void FolderScanQueue::drainPendingScans()
{
    while (m_globalActiveScans.size() < kMaxGlobalConcurrentScans && !m_pendingScanQueue.isEmpty()) {
        const auto [folderId, path] = m_pendingScanQueue.takeFirst();
        if (!firstFolderWithId(m_registry.folderList(), folderId))
            continue; // removed while it waited
        m_globalActiveScans.insert(folderId);
        startFolderScan(folderId, path);
    }
}

void FolderScanQueue::startFolderScan(const QUuid &folderId, const QString &path)
{
    if (const auto it = m_activeScanTasks.constFind(folderId); it != m_activeScanTasks.cend())
        CancellationToken(*it).cancel();
    CancellationToken token;
    m_activeScanTasks.insert(folderId, token);
    runAdmission(folderId, path, token); // runs on by itself; its guards end it cleanly
}

void FolderScanQueue::endAdmission(const QUuid &folderId, const CancellationToken &token)
{
    // A newer admission of the same folder keeps its slot and its entry.
    const auto it = m_activeScanTasks.constFind(folderId);
    if (it != m_activeScanTasks.cend() && !(*it == token))
        return;
    m_activeScanTasks.remove(folderId);
    m_globalActiveScans.remove(folderId);
    drainPendingScans();
}

bool FolderScanQueue::withdrawFolder(const QUuid &folderId)
{
    m_pendingScanQueue.removeIf([&folderId](const auto &entry) { return entry.first == folderId; });
    if (const auto it = m_activeScanTasks.constFind(folderId); it != m_activeScanTasks.cend())
        CancellationToken(*it).cancel();
    m_activeScanTasks.remove(folderId);
    cancelFolderScanTask(folderId);
    return m_globalActiveScans.remove(folderId);
}

void FolderScanQueue::cancelFolderScanTask(const QUuid &folderId)
{
    if (const auto it = m_folderScanTasks.constFind(folderId); it != m_folderScanTasks.cend())
        CancellationToken(*it).cancel();
    m_folderScanTasks.remove(folderId);
}

void FolderScanQueue::cancelAllScans()
{
    for (CancellationToken token : std::as_const(m_activeScanTasks))
        token.cancel();
    for (CancellationToken token : std::as_const(m_folderScanTasks))
        token.cancel();
    m_activeScanTasks.clear();
    m_folderScanTasks.clear();
    m_pendingScanQueue.clear();
    m_globalActiveScans.clear();
    m_volumeScanSemaphores.clear();
}

std::shared_ptr<AsyncSemaphore> FolderScanQueue::volumeScanSemaphore(const QString &key, bool isLocal)
{
    return volumeScanSemaphoreWithPermits(key, isLocal ? 1 : 3);
}

std::shared_ptr<AsyncSemaphore> FolderScanQueue::volumeScanSemaphoreWithPermits(const QString &key, qint64 permits)
{
    std::shared_ptr<AsyncSemaphore> &semaphore = m_volumeScanSemaphores[key];
    if (!semaphore)
        semaphore = std::make_shared<AsyncSemaphore>(permits);
    return semaphore;
}

std::shared_ptr<AsyncSemaphore> FolderScanQueue::acquireNASScanThrottle(const QString &key, bool isLocal,
                                                                       const std::optional<QString> &host)
{
    if (isLocal || !host)
        return volumeScanSemaphore(key, isLocal);
    if (m_throughput.policy(*host) == NASHostThroughputRegistry::Policy::throttled)
        return volumeScanSemaphoreWithPermits(key + QStringLiteral("_throttled"), 1);
    return volumeScanSemaphore(key, false);
}

QCoro::Task<bool> FolderScanQueue::checkPauseOrCancel(QUuid folderId, CancellationToken token)
{
    QPointer<FolderScanQueue> self(this);
    AnalysisTaskManager &tasks = m_registry.services().taskManager;
    if (token.isCancelled()) {
        tasks.setAnalyzing(false, AnalysisOwner::page2);
        logLine(QStringLiteral("❌ [checkPauseOrCancel] Task 취소됨"));
        co_return true;
    }
    while (self && m_registry.pausedTasks().contains(folderId)) {
        logLine(QStringLiteral("⏸️ [checkPauseOrCancel] 일시 중단 중..."));
        co_await m_clock.sleep(std::chrono::milliseconds(100), token);
        if (token.isCancelled()) {
            tasks.setAnalyzing(false, AnalysisOwner::page2);
            logLine(QStringLiteral("❌ [checkPauseOrCancel] 일시 중단 중 Task 취소됨"));
            co_return true;
        }
    }
    co_return !self;
}

QCoro::Task<> FolderScanQueue::runAdmission(QUuid folderId, QString path, CancellationToken token)
{
    QPointer<FolderScanQueue> self(this);
    // The global slot: freed on every way out, the queue drained.
    Held slot([self, folderId, token] {
        if (!self)
            return;
        self->endAdmission(folderId, token);
        emit self->admissionEnded(folderId);
    });

    QFuture<VolumeMetadata> classifying = QtConcurrent::run([path] { return computeVolumeMetadata(path); });
    const VolumeMetadata volume = co_await classifying;
    if (!self)
        co_return;
    m_registry.updateFolder(folderId, [&volume](MediaFolder &folder) {
        folder.isLocalVolume = volume.isLocal;
        folder.volumeKey = volume.volumeKey;
    });

    std::shared_ptr<MemoryAwareGate> gate = m_scanGate;
    const bool admitted = co_await gate->acquire(token);
    if (!admitted || !self)
        co_return; // refused: nothing was taken
    Held gateAdmission([gate] { gate->release(); });

    const std::optional<QString> hostKey = volume.isLocal ? std::nullopt : std::optional<QString>(volume.volumeKey);
    std::shared_ptr<AsyncSemaphore> semaphore = acquireNASScanThrottle(volume.volumeKey, volume.isLocal, hostKey);
    const bool permitted = co_await semaphore->wait(token);
    // A wait ended by cancellation holds no permit and gives none back.
    Held permit = permitted ? Held([semaphore] { semaphore->signal(); }) : Held();
    if (!self || token.isCancelled() || !firstFolderWithId(m_registry.folderList(), folderId))
        co_return;

    ScanOutcome outcome = ScanOutcome::stopped;
    if (m_scanBody) {
        CancellationToken scanToken;
        m_folderScanTasks.insert(folderId, scanToken);
        CancellationRegistration follow(token, [scanToken]() mutable { scanToken.cancel(); });
        // Named, not a temporary inside the co_await: GCC 12 destroys such
        // temporaries twice.
        FolderScanJob job{folderId, path, volume.isLocal, hostKey, scanToken};
        QCoro::Task<ScanOutcome> scanning = m_scanBody(std::move(job));
        outcome = co_await std::move(scanning);
        if (!self)
            co_return;
        if (const auto it = m_folderScanTasks.constFind(folderId); it != m_folderScanTasks.cend() && *it == scanToken)
            m_folderScanTasks.remove(folderId);
    }
    permit.release();
    gateAdmission.release();

    // A scan that did not commit its tree (cancelled, stopped, timed out)
    // is not followed by an analysis of the old or empty tree.
    if (token.isCancelled() || outcome != ScanOutcome::completed)
        co_return;
    co_await m_registry.analysis().launchPhase3Analysis(folderId, path, volume.isLocal, std::nullopt);
}

} // namespace rc

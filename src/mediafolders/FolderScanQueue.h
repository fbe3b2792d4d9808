#pragma once

#include "core/AsyncSemaphore.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/MemoryAwareGate.h"
#include "core/NASHostThroughputRegistry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class MediaFoldersManager;

// How a folder's Phase 2 ended, for the admission that ran it.
enum class ScanOutcome {
    completed, // the tree is committed: the analysis may follow
    stopped,   // cancelled or stopped at a checkpoint: the folder is left as it was
    timedOut,  // the watchdog ended it: the folder keeps its old tree, marked timed out
};

// What the admission hands the scan of one folder.
struct FolderScanJob {
    QUuid folderId;
    QString path;
    bool isLocalVolume = true;
    std::optional<QString> hostKey; // the volume key of a network volume
    CancellationToken token;        // the inner scan's own; the watchdog cancels it
};

// Every full scan of a registered folder goes through this queue: at most
// three folders hold a global slot; an admitted folder's volume is
// classified, it waits for the scan memory gate, then for its volume's
// semaphore (1 permit on a local volume, 3 on any other, 1 for a network
// host reported slow), runs its scan, gives the permit and the gate back and
// hands the folder to the analysis while its slot is still held.
//
// Main thread. Each permit, gate admission and slot is given back exactly
// once on every way out (scope guards): a refused gate, a cancellation while
// waiting, a folder removed meanwhile, the scan's end, the registry's end.
class FolderScanQueue : public QObject
{
    Q_OBJECT
public:
    using ScanBody = std::function<QCoro::Task<ScanOutcome>(FolderScanJob job)>;

    FolderScanQueue(MediaFoldersManager &registry, Clock &clock, NASHostThroughputRegistry &throughput,
                    QObject *parent = nullptr);
    ~FolderScanQueue() override;

    static constexpr int kMaxGlobalConcurrentScans = 3;
    static constexpr qint64 kNASScanIOPermits = 12;

    // The scan an admitted folder runs (Phase 2); until set, nothing is scanned.
    void setScanBody(ScanBody body) { m_scanBody = std::move(body); }

    void enqueueFolderScan(const QUuid &folderId, const QString &path);
    void drainPendingScans();
    void startFolderScan(const QUuid &folderId, const QString &path);
    // Off the queue, its admission and scan cancelled; true when it held a
    // global slot (the caller then drains the queue).
    bool withdrawFolder(const QUuid &folderId);
    bool hasScanTasks() const { return !m_activeScanTasks.isEmpty() || !m_folderScanTasks.isEmpty(); }
    // Factory reset: every admission and scan cancelled, the queue emptied,
    // the per-volume semaphores forgotten.
    void cancelAllScans();

    std::shared_ptr<AsyncSemaphore> volumeScanSemaphore(const QString &key, bool isLocal);
    std::shared_ptr<AsyncSemaphore> volumeScanSemaphoreWithPermits(const QString &key, qint64 permits);
    std::shared_ptr<AsyncSemaphore> acquireNASScanThrottle(const QString &key, bool isLocal,
                                                           const std::optional<QString> &host);

    // True: stop. Waits in steps of 100 ms while the folder is paused.
    QCoro::Task<bool> checkPauseOrCancel(QUuid folderId, CancellationToken token);

    AsyncSemaphore &nasScanIOSemaphore() { return *m_nasScanIOSemaphore; }
    MemoryAwareGate &scanGate() { return *m_scanGate; }
    const QList<std::pair<QUuid, QString>> &pendingScanQueue() const { return m_pendingScanQueue; }
    const QSet<QUuid> &globalActiveScans() const { return m_globalActiveScans; }
    bool hasFolderScanTask(const QUuid &folderId) const { return m_folderScanTasks.contains(folderId); }
    // The running scan of a folder is ended (its watchdog, an unmount).
    void cancelFolderScanTask(const QUuid &folderId);

signals:
    // An admission ended (every permit given back); for tests and observers.
    void admissionEnded(const QUuid &folderId);

private:
    QCoro::Task<> runAdmission(QUuid folderId, QString path, CancellationToken token);
    void endAdmission(const QUuid &folderId, const CancellationToken &token);

    MediaFoldersManager &m_registry;
    Clock &m_clock;
    NASHostThroughputRegistry &m_throughput;
    ScanBody m_scanBody;

    QList<std::pair<QUuid, QString>> m_pendingScanQueue;
    QSet<QUuid> m_globalActiveScans;
    QHash<QUuid, CancellationToken> m_activeScanTasks;
    QHash<QUuid, CancellationToken> m_folderScanTasks;
    QHash<QString, std::shared_ptr<AsyncSemaphore>> m_volumeScanSemaphores;
    // Shared with running admissions, which give back what they took even
    // when the queue is gone by then.
    std::shared_ptr<MemoryAwareGate> m_scanGate;
    std::shared_ptr<AsyncSemaphore> m_nasScanIOSemaphore;
};

} // namespace rc

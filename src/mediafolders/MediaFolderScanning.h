#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

// What the registry asks of the scanning of its folders (the scan queue, the
// accessibility refresh at restore, mount handling), which the scanning
// subsystem implements on top of the registry. Until it is installed the
// registry scans nothing: these defaults do nothing. Main thread.
class MediaFolderScanning
{
public:
    virtual ~MediaFolderScanning() = default;

    // Asynchronous, awaited before the next call: one folder's restore
    // progress for the page that watches the restore.
    using FolderProgress = std::function<QCoro::Task<>(QUuid folderId, double fraction)>;

    // Queues a full scan of a registered folder.
    virtual void enqueueFolderScan(const QUuid &folderId, const QString &path)
    {
        Q_UNUSED(folderId);
        Q_UNUSED(path);
    }
    // A folder leaves (or is refreshed): off the queue, out of the running
    // scans, its admission and scan tasks cancelled. True when it held one of
    // the global scan slots; the caller then starts queued scans.
    virtual bool withdrawFolder(const QUuid &folderId)
    {
        Q_UNUSED(folderId);
        return false;
    }
    virtual void drainPendingScans() {}
    // Whether any admission or scan task is registered.
    virtual bool hasScanTasks() const { return false; }
    // Factory reset: cancels every admission and scan task and forgets the
    // per-volume semaphores.
    virtual void cancelAllScans() {}

    // Restore step 5: every folder's bookmark, what to rescan, per volume.
    virtual QCoro::Task<> refreshAccessibility(FolderProgress progress)
    {
        Q_UNUSED(progress);
        co_return;
    }
    virtual QCoro::Task<> handleVolumeMounted(QString mountPoint)
    {
        Q_UNUSED(mountPoint);
        co_return;
    }
    virtual QCoro::Task<> handleVolumeUnmounted(QString mountPoint)
    {
        Q_UNUSED(mountPoint);
        co_return;
    }
};

} // namespace rc

#pragma once

#include "mediafolders/BackgroundFolderScan.h"
#include "mediafolders/FolderScanQueue.h"
#include "mediafolders/MediaFolderScanning.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace rc {

class AccessibilityRefresh;
class CrossAnalysisService;
class VolumeMountHandling;

// The scanning of the registry's folders, installed into the registry as
// its scanning seam: the scan queue with its admission limits and Phase 2,
// the accessibility refresh at restore, and the volume mount and unmount
// handling. Main thread; every file-system call runs on a worker.
class MediaFolderScanner final : public QObject, public MediaFolderScanning
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        NASHostThroughputRegistry &throughput;
        CrossAnalysisService *crossAnalysis = nullptr;
    };

    // Installs itself into `registry` and takes itself out again when it goes.
    MediaFolderScanner(MediaFoldersManager &registry, Services services, QObject *parent = nullptr);
    ~MediaFolderScanner() override;

    static MediaFolderScanner &sharedFor(MediaFoldersManager &registry);

    FolderScanQueue &queue() { return *m_queue; }
    BackgroundFolderScan &backgroundScan() { return *m_backgroundScan; }
    VolumeMountHandling &volumes() { return *m_volumes; }
    AccessibilityRefresh &accessibility() { return *m_accessibility; }

    void enqueueFolderScan(const QUuid &folderId, const QString &path) override;
    bool withdrawFolder(const QUuid &folderId) override;
    void drainPendingScans() override;
    bool hasScanTasks() const override;
    void cancelAllScans() override;
    QCoro::Task<> refreshAccessibility(FolderProgress progress) override;
    QCoro::Task<> handleVolumeMounted(QString mountPoint) override;
    QCoro::Task<> handleVolumeUnmounted(QString mountPoint) override;

private:
    MediaFoldersManager &m_registry;
    Services m_services;
    FolderScanQueue *m_queue; // child
    std::unique_ptr<BackgroundFolderScan> m_backgroundScan;
    std::unique_ptr<VolumeMountHandling> m_volumes;
    std::unique_ptr<AccessibilityRefresh> m_accessibility;
};

} // namespace rc

#include "mediafolders/MediaFolderScanner.h"

#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/AccessibilityRefresh.h"
#include "mediafolders/MediaFoldersManager.h"
#include "mediafolders/VolumeMountHandling.h"

namespace rc {

MediaFolderScanner::MediaFolderScanner(MediaFoldersManager &registry, Services services, QObject *parent)
    : QObject(parent), m_registry(registry), m_services(services),
      m_queue(new FolderScanQueue(registry, services.clock, services.throughput, this))
{
    m_backgroundScan = std::make_unique<BackgroundFolderScan>(registry, *m_queue, services.clock, services.throughput,
                                                              services.crossAnalysis);
    m_queue->setScanBody([this](FolderScanJob job) { return m_backgroundScan->run(std::move(job)); });
    m_volumes = std::make_unique<VolumeMountHandling>(registry, *m_queue);
    m_accessibility = std::make_unique<AccessibilityRefresh>(registry, *m_queue, *m_volumes, services.clock);
    registry.setScanning(this);
}

MediaFolderScanner::~MediaFolderScanner()
{
    if (m_registry.services().scanning == this)
        m_registry.setScanning(nullptr);
    m_queue->cancelAllScans();
}

MediaFolderScanner &MediaFolderScanner::sharedFor(MediaFoldersManager &registry)
{
    static MediaFolderScanner scanner(registry, Services{Clock::system(), NASHostThroughputRegistry::shared(),
                                                         &CrossAnalysisService::shared()});
    return scanner;
}

void MediaFolderScanner::enqueueFolderScan(const QUuid &folderId, const QString &path)
{
    m_queue->enqueueFolderScan(folderId, path);
}

bool MediaFolderScanner::withdrawFolder(const QUuid &folderId)
{
    return m_queue->withdrawFolder(folderId);
}

void MediaFolderScanner::drainPendingScans()
{
    m_queue->drainPendingScans();
}

bool MediaFolderScanner::hasScanTasks() const
{
    return m_queue->hasScanTasks();
}

void MediaFolderScanner::cancelAllScans()
{
    m_queue->cancelAllScans();
}

QCoro::Task<> MediaFolderScanner::refreshAccessibility(FolderProgress progress)
{
    return m_accessibility->refreshAccessibility(std::move(progress));
}

QCoro::Task<> MediaFolderScanner::handleVolumeMounted(QString mountPoint)
{
    return m_volumes->handleVolumeMounted(std::move(mountPoint));
}

QCoro::Task<> MediaFolderScanner::handleVolumeUnmounted(QString mountPoint)
{
    return m_volumes->handleVolumeUnmounted(std::move(mountPoint));
}

} // namespace rc

// The quick scan of drives: the scan, the hand-over of its libraries to an
// add operation, and the stop that takes back what the scan registered.
#include "pages/libraries/Page1ViewModel.h"

#include "core/Localizable.h"
#include "core/StandardizedPath.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/QuickScanTexts.h"

#include <QPointer>

namespace rc {

QString Page1ViewModel::quickScanNoResultText()
{
    return quickscantexts::noResultKey;
}

void Page1ViewModel::startQuickScan(std::optional<QList<FCPQuickScanService::VolumeInfo>> volumes)
{
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::p1QuickScanStarted,
                            {{QStringLiteral("selected_volumes"), qint64(volumes ? volumes->size() : 0)}});
    quickScanAddedFolderIds.clear();
    setIsQuickScanActive(true);
    // A running scan's handle is replaced, not cancelled: the service ends
    // the older scan itself, whose empty result is then dropped.
    const CancellationToken token;
    m_quickScanTask = token;
    std::optional<QStringList> roots;
    if (volumes) {
        roots.emplace();
        for (const FCPQuickScanService::VolumeInfo &volume : std::as_const(*volumes))
            roots->append(volume.url);
    }
    QPointer<Page1ViewModel> self(this);
    FCPQuickScanService *service = m_services.quickScan;
    [](QPointer<Page1ViewModel> self, FCPQuickScanService *service, std::optional<QStringList> roots,
       CancellationToken token) -> QCoro::Task<> {
        QuickScanResult result;
        if (service) {
            QCoro::Task<QuickScanResult> scanning = service->scanForLibraries(roots);
            result = co_await std::move(scanning);
        }
        if (!self || token.isCancelled() || !self->m_isQuickScanActive)
            co_return;
        QStringList urls;
        for (const QStringList &group : std::as_const(result.discoveredLibraries)) {
            for (const QString &url : group)
                urls.append(standardizedPath(url));
        }
        urls.removeDuplicates();
        if (urls.isEmpty()) {
            self->setIsQuickScanActive(false);
            self->setQuickScanMessage(quickScanNoResultText());
            co_return;
        }
        QHash<QString, QStringList> known;
        for (const QString &url : std::as_const(urls))
            known.insert(url, {url});
        if (self->m_services.logEvent)
            self->m_services.logEvent(AnalyticsEvent::p1FolderAdded,
                                      {{QStringLiteral("folder_count"), qint64(urls.size())},
                                       {QStringLiteral("source"), QStringLiteral("quick_scan")}});
        self->startAddMonitoringFolders(urls, true, known);
    }(self, service, roots, token);
}

void Page1ViewModel::cancelQuickScan()
{
    if (m_services.logEvent)
        m_services.logEvent(AnalyticsEvent::p1QuickScanCancelled, {});
    if (m_services.quickScan)
        m_services.quickScan->cancelScan();
    if (m_quickScanTask) {
        m_quickScanTask->cancel();
        m_quickScanTask.reset();
    }
    if (m_addFolderPipelineTask) {
        m_addFolderPipelineTask->token.cancel();
        m_addFolderPipelineTask.reset();
    }
    const QList<QUuid> added = quickScanAddedFolderIds;
    for (const QUuid &id : added) {
        removeMonitoredFolder(id, m_folderStates.folderFileLists().value(id));
        m_services.monitoredFolders.removeFolder(id);
    }
    m_folderStates.setIsBulkAddingMonitoringFolders(false);
    m_folderStates.stopPrewarmingFolders(added);
    quickScanAddedFolderIds.clear();
    setIsQuickScanActive(false);
}

} // namespace rc

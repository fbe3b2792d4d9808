// The quick scan of drives: the scan, the hand-over of its libraries to an
// add operation, and the stop that takes back what the scan registered.
#include "pages/libraries/Page1QuickScan.h"

#include "core/Localizable.h"
#include "core/PublishedField.h"
#include "core/TaskSlot.h"
#include "core/StandardizedPath.h"
#include "model/UiText.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/QuickScanTexts.h"

#include <QPointer>

namespace rc {

Page1QuickScan::Page1QuickScan(Services services, Page1AddFolders &addFolders, Page1FolderStates &folderStates,
                               QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_addFolders(addFolders), m_folderStates(folderStates)
{
    connect(&m_addFolders, &Page1AddFolders::quickScanFolderRegistered, this,
            [this](const QUuid &folderId) { m_addedFolderIds.append(folderId); });
    connect(&m_addFolders, &Page1AddFolders::quickScanRegistrationsEnded, this,
            &Page1QuickScan::handleRegistrationsEnded);
}

void Page1QuickScan::setIsQuickScanActive(bool value)
{
    publish(this, m_isQuickScanActive, value, &Page1QuickScan::isQuickScanActiveChanged);
}
void Page1QuickScan::setShowQuickScanCancelAlert(bool value)
{
    publish(this, m_showQuickScanCancelAlert, value, &Page1QuickScan::showQuickScanCancelAlertChanged);
    if (!value && m_endAwaitingAnswer) {
        const qsizetype registered = *m_endAwaitingAnswer;
        m_endAwaitingAnswer.reset();
        finishRegistrations(registered);
    }
}

void Page1QuickScan::answerCancelAlert(bool stop)
{
    if (stop)
        cancelQuickScan();
    setShowQuickScanCancelAlert(false);
}
void Page1QuickScan::setQuickScanMessage(std::optional<QString> value)
{
    publish(this, m_quickScanMessage, std::move(value), &Page1QuickScan::quickScanMessageChanged);
}

QString Page1QuickScan::quickScanNoResultText()
{
    return quickscantexts::noResultKey;
}

void Page1QuickScan::startQuickScan(std::optional<QList<FCPQuickScanService::VolumeInfo>> volumes)
{
    m_services.logEvent(AnalyticsEvent::p1QuickScanStarted,
                        {{QStringLiteral("selected_volumes"), qint64(volumes ? volumes->size() : 0)}});
    m_addedFolderIds.clear();
    m_endAwaitingAnswer.reset();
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
    QPointer<Page1QuickScan> self(this);
    FCPQuickScanService *service = m_services.quickScan;
    [](QPointer<Page1QuickScan> self, FCPQuickScanService *service, std::optional<QStringList> roots,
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
        self->m_services.logEvent(AnalyticsEvent::p1FolderAdded,
                                  {{QStringLiteral("folder_count"), qint64(urls.size())},
                                   {QStringLiteral("source"), QStringLiteral("quick_scan")}});
        self->m_addFolders.startAddMonitoringFolders(urls, true, known);
    }(self, service, roots, token);
}

void Page1QuickScan::cancelQuickScan()
{
    m_services.logEvent(AnalyticsEvent::p1QuickScanCancelled, {});
    if (m_services.quickScan)
        m_services.quickScan->cancelScan();
    cancelTask(m_quickScanTask);
    m_addFolders.cancelAddOperation();
    const QList<QUuid> added = m_addedFolderIds;
    // Every entry the scan registered goes as one change: one save of the
    // library store and of the folders, one notice of the list (a drive of
    // 800 libraries took seconds one entry at a time, the alert still up).
    QList<Page1AddFolders::RemovedEntry> entries;
    entries.reserve(added.size());
    for (const QUuid &id : added)
        entries.append({id, m_folderStates.folderFileLists().value(id)});
    m_addFolders.removeMonitoredFolders(entries);
    m_services.monitoredFolders.removeFolders(added);
    m_folderStates.setIsBulkAddingMonitoringFolders(false);
    m_folderStates.stopPrewarmingFolders(added);
    m_addedFolderIds.clear();
    m_endAwaitingAnswer.reset();
    setIsQuickScanActive(false);
}

void Page1QuickScan::handleRegistrationsEnded(qsizetype registeredCount)
{
    // Only while the scan still shows as running: a stop has set its own
    // state.
    if (!m_isQuickScanActive)
        return;
    // The user is being asked whether to stop, having been promised that
    // every folder the search added leaves the list: the answer decides.
    if (m_showQuickScanCancelAlert) {
        m_endAwaitingAnswer = registeredCount;
        return;
    }
    finishRegistrations(registeredCount);
}

void Page1QuickScan::finishRegistrations(qsizetype registeredCount)
{
    setQuickScanMessage(
        UiText::fromKey(QStringLiteral("quick_scan_libraries_added %lld"), {qint64(registeredCount)}).text());
    setIsQuickScanActive(false);
    m_addedFolderIds.clear();
}

} // namespace rc

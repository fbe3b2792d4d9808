#pragma once

#include "appservices/AnalyticsEvent.h"
#include "appservices/UsageEventLog.h"
#include "core/CancellationToken.h"
#include "library/FCPQuickScanService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace rc {

class MonitoredFoldersManager;
class Page1AddFolders;
class Page1FolderStates;

// The quick scan of drives: the scan of the chosen volumes (all of them
// without a choice), the hand-over of every library found to one add
// operation, and the stop, which also takes back what the scan had
// registered. Whether a scan runs, its cancel alert and its end message are
// published (a getter and a ...Changed signal each). GUI thread.
class Page1QuickScan : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MonitoredFoldersManager &monitoredFolders;
        // The drives' scan; null: a scan finds nothing.
        FCPQuickScanService *quickScan = nullptr;
        // Usage events with their parameters; may be empty.
        UsageEventLog logEvent;
    };

    Page1QuickScan(Services services, Page1AddFolders &addFolders, Page1FolderStates &folderStates,
                   QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1QuickScan)

    bool isQuickScanActive() const { return m_isQuickScanActive; }
    bool showQuickScanCancelAlert() const { return m_showQuickScanCancelAlert; }
    const std::optional<QString> &quickScanMessage() const { return m_quickScanMessage; }
    void setIsQuickScanActive(bool value);
    void setShowQuickScanCancelAlert(bool value);
    void setQuickScanMessage(std::optional<QString> value);

    void startQuickScan(std::optional<QList<FCPQuickScanService::VolumeInfo>> volumes);
    void cancelQuickScan();
    // The user's answer to the stop alert: a stop takes back what the scan
    // added even when the scan ended while the alert was up.
    void answerCancelAlert(bool stop);
    // The message of a scan that found no library (a catalog key).
    static QString quickScanNoResultText();

    // The entries this scan's add operation registered so far (not
    // published): a stop takes them back.
    const QList<QUuid> &quickScanAddedFolderIds() const { return m_addedFolderIds; }

signals:
    void isQuickScanActiveChanged();
    void showQuickScanCancelAlertChanged();
    void quickScanMessageChanged();

private:
    void handleRegistrationsEnded(qsizetype registeredCount);
    void finishRegistrations(qsizetype registeredCount);

    Services m_services;
    Page1AddFolders &m_addFolders;
    Page1FolderStates &m_folderStates;
    bool m_isQuickScanActive = false;
    bool m_showQuickScanCancelAlert = false;
    std::optional<QString> m_quickScanMessage;
    QList<QUuid> m_addedFolderIds;
    // Registrations that ended while the stop alert was up: the answer
    // decides whether they stay.
    std::optional<qsizetype> m_endAwaitingAnswer;
    std::optional<CancellationToken> m_quickScanTask;
};

} // namespace rc

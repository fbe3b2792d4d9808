#pragma once

#include "appservices/UsageEventLog.h"
#include "core/TaskSlot.h"
#include "model/AtomicBool.h"
#include "model/ConflictItem.h"
#include "model/TransferMode.h"
#include "pages/management/Page3Types.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class FileTransferService;
class Page3Assignment;
class Page3ConflictSheet;
class Page3DestinationFolders;
class Page3DestinationPolling;
class Page3Library;
class Page3Reanalysis;
class Page3RelinkFollowUp;
class Page3TransferActivity;

// The library-to-folder transfer: the start in its turn among the drops,
// the conflict scan, the run through the transfer service with its
// progress and file marks, the result sheet, and what follows a move (the
// other libraries' links, the library's re-analysis, the media folders).
// GUI thread; the scan and the sizes on the global pool.
class Page3Transfer : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FileTransferService &transferService;
        FCPLibraryStorageManager &libraryStore;
        // Brings the media folders, the duplicate tracker and the index in
        // line with files that arrived; empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QString, StoredLibraryData, std::optional<StoredLibraryData>,
                                               QStringList, QStringList)>
            syncAddedFiles;
        // Pause (with running jobs cancelled) and resume the metadata
        // preloads around a run; may be empty.
        std::function<void()> pauseMetadataPreloads;
        std::function<void()> resumeMetadataPreloads;
        UsageEventLog logEvent;
    };
    struct Parts {
        const Page3Library &library;
        Page3DestinationFolders &folders;
        Page3DestinationPolling &polling;
        Page3Assignment &assignment;
        Page3ConflictSheet &conflictSheet;
        Page3TransferActivity &activity;
        Page3RelinkFollowUp &relinkFollowUp;
        Page3Reanalysis &reanalysis;
    };

    Page3Transfer(Services services, Parts parts, QObject *parent = nullptr);

    TransferMode transferMode() const { return m_transferMode; }
    void setTransferMode(TransferMode mode);
    std::optional<QUuid> activeTransferDestinationId() const;
    const std::shared_ptr<AtomicBool> &transferCancelRequested() const { return m_transferCancelRequested; }

    // The start control of a card, after the drops that came before it.
    void startTransfer(const QUuid &destinationId);
    // The conflict sheet's answer for a library transfer: the card's folder
    // is looked up again before the run.
    QCoro::Task<> resumeAfterConflicts(Page3PendingConflictTransfer pending,
                                       QHash<QUuid, ConflictResolution> resolutions, qint64 skipped);
    void cancelTransfer();
    // Leaving the page: a conflict scan still out is dropped.
    void cancelConflictScan();
    // The page goes: the scan and the run stop, nothing else is touched.
    void cancelTasks();

signals:
    void transferModeChanged();
    // A marker for tests and views: the run and what follows it ended.
    void transferFinished();

private:
    void startCheckedTransfer(const QUuid &destinationId);
    QCoro::Task<> runConflictScan(QUuid destinationId, CancellationToken task);
    QCoro::Task<> runTransfer(QUuid destinationId, QHash<QUuid, ConflictResolution> resolutions);

    Services m_services;
    Parts m_parts;
    TransferMode m_transferMode = TransferMode::backup;
    TaskSlot m_conflictScanTask;
    TaskSlot m_transferTask;
    std::shared_ptr<AtomicBool> m_transferCancelRequested = AtomicBool::make();
};

} // namespace rc

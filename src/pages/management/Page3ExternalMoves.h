#pragma once

#include "core/TaskSlot.h"
#include "model/AffectedLibrariesConfirmData.h"
#include "model/AtomicBool.h"
#include "model/ConflictItem.h"
#include "model/ExternalCopySummary.h"
#include "model/ExternalSourceFile.h"
#include "model/TransferFileStatus.h"
#include "model/TransferMode.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

namespace ExternalToExternalTransferService {
struct Run;
}

class Clock;
class FCPLibraryStorageManager;
class FileOperationJournal;
class Page3Assignment;
class Page3ConflictSheet;
class Page3DestinationFolders;
class Page3ExternalAssignment;
class Page3Library;
class Page3TransferActivity;

// A move (or copy) of linked media between external folders: the start
// request with its conflict scan and the question which other libraries
// will be re-pointed, the run through the transfer service with its
// journal, the relinking of every stored library that linked to a moved
// file, and the end with its summary and result sheet. GUI thread; the
// scans and the journal on workers.
class Page3ExternalMoves : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        FCPLibraryStorageManager &libraryStore;
        // After files came to new places and left others with no record
        // changing: the media folders' trees follow. Empty: nothing is synced.
        std::function<QCoro::Task<QStringList>(QStringList added, QStringList removed)> syncMovedFiles;
        // Pause (with running jobs cancelled) and resume the metadata
        // preloads around a run; may be empty.
        std::function<void()> pauseMetadataPreloads;
        std::function<void()> resumeMetadataPreloads;
    };
    struct Parts {
        const Page3Library &library;
        Page3DestinationFolders &folders;
        const Page3ExternalAssignment &externalAssignment;
        Page3Assignment &assignment;
        Page3ConflictSheet &conflictSheet;
        Page3TransferActivity &activity;
        Page3RelinkFollowUp &relinkFollowUp;
    };
    using AutoRelinkOutcome = Page3RelinkFollowUp::AutoRelinkOutcome;

    Page3ExternalMoves(Services services, Parts parts, QObject *parent = nullptr);

    TransferMode externalTransferMode() const { return m_externalTransferMode; }
    void setExternalTransferMode(TransferMode mode);
    const std::optional<AffectedLibrariesConfirmData> &affectedLibrariesConfirm() const
    {
        return m_affectedLibrariesConfirm;
    }
    // The sheet has no equality: every assignment notifies.
    void setAffectedLibrariesConfirm(std::optional<AffectedLibrariesConfirmData> data);
    const QHash<QUuid, ConflictResolution> &pendingExternalResolutions() const { return m_pendingExternalResolutions; }
    const std::shared_ptr<AtomicBool> &externalTransferCancelRequested() const
    {
        return m_externalTransferCancelRequested;
    }
    const std::optional<ExternalCopySummary> &lastExternalSummary() const { return m_lastExternalSummary; }

    // The start control: the conflict scan, then the sheets, then the run.
    void requestExternalTransfer(const QUuid &destinationId);
    // The conflict sheet's answer for an external move.
    void resumeAfterConflicts(const Page3PendingConflictTransfer &pending,
                              QHash<QUuid, ConflictResolution> resolutions, qint64 skipped);
    // Starts the external move after the conflict sheet's answer.
    void prepareExternalTransfer(const QUuid &destinationId, TransferMode mode,
                                 QHash<QUuid, ConflictResolution> resolutions);
    // The affected-libraries sheet's two buttons.
    void confirmAffectedLibraries();
    void cancelAffectedLibraries();
    void startExternalTransfer(const QUuid &destinationId, TransferMode mode,
                               QHash<QUuid, ConflictResolution> resolutions);
    // The cancel control of a running destination.
    void cancelExternalTransfer();

    // What the service reports of the run of `destinationId`; nothing for
    // another destination's.
    void handleExternalTransferProgress(const QUuid &destinationId, qint64 completedBytes, qint64 totalBytes,
                                        const QString &currentFileName);
    void handleExternalItemStatus(const QUuid &destinationId, const QUuid &itemId, const TransferFileStatus &status);

signals:
    void externalTransferModeChanged();
    void affectedLibrariesConfirmChanged();
    // A marker for tests and views: the run ended and its sheet is shown.
    void externalTransferFinished();

private:
    struct ExternalRun {
        QUuid destinationId;
        QString destinationName;
        QString folder;
        TransferMode mode = TransferMode::backup;
        QList<ExternalTransferItem> items;
        QHash<QUuid, ConflictResolution> resolutions;
        // Kept until the records the run changed are on the disk.
        std::shared_ptr<FileOperationJournal> journal;
    };
    QCoro::Task<> runExternalConflictScan(QUuid destinationId, TransferMode mode, CancellationToken task);
    QCoro::Task<> prepareAffectedLibraries(QUuid destinationId, TransferMode mode,
                                           QHash<QUuid, ConflictResolution> resolutions);
    QCoro::Task<> runExternalTransfer(ExternalRun run, CancellationToken task);
    QCoro::Task<> followUpExternalTransfer(ExternalRun run, ExternalToExternalTransferService::Run job);
    void finishExternalTransfer(const ExternalRun &run, const ExternalToExternalTransferService::Run &job,
                                const AutoRelinkOutcome &outcome);

    Services m_services;
    Parts m_parts;
    TransferMode m_externalTransferMode = TransferMode::backup;
    std::optional<AffectedLibrariesConfirmData> m_affectedLibrariesConfirm;
    QHash<QUuid, ConflictResolution> m_pendingExternalResolutions;
    TaskSlot m_externalConflictScanTask;
    TaskSlot m_externalTransferTask;
    std::shared_ptr<AtomicBool> m_externalTransferCancelRequested = AtomicBool::make();
    std::optional<ExternalCopySummary> m_lastExternalSummary;
};

} // namespace rc

#pragma once

#include "model/EmbedDeletionWarning.h"
#include "model/FileLocation.h"
#include "model/LibraryEmbedQueueState.h"
#include "model/LibraryEmbedRejectSummary.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class CrossAnalysisService;
class FCPLibraryStorageManager;
class FileDuplicationTracker;
class Page3DestinationFolders;
class Page3Library;
class Page3TransferActivity;

// The library embed queue up to the start of a run: the queue of the
// selected library, the admission of dropped links with its refusals, the
// run button and the warning about other libraries before a move-and-delete
// run. The run itself is asked for (runRequested); the marks of the queue's
// files and the assigned selection follow its changes through the page
// model (queueMembershipChanged, queueItemsRemoved). GUI thread; the drop's
// and the warning's disk checks run on the global pool.
class Page3EmbedQueue : public QObject
{
    Q_OBJECT
public:
    using DuplicateLookup = std::function<QList<FileLocation>(const QString &name, qint64 sizeBytes)>;
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        CrossAnalysisService &crossAnalysis;
        FileDuplicationTracker &duplicates; // where else a copy of a file lies
    };

    // Stands for the embed queue wherever a destination id is needed.
    static const QUuid &embedQueueDestinationId();

    Page3EmbedQueue(Services services, const Page3Library &library, const Page3DestinationFolders &folders,
                    const Page3TransferActivity &activity, QObject *parent = nullptr);

    const std::optional<LibraryEmbedQueueState> &libraryEmbedState() const { return m_libraryEmbedState; }
    const std::optional<QString> &libraryEmbedNotice() const { return m_libraryEmbedNotice; }
    const std::optional<LibraryEmbedRejectSummary> &libraryEmbedRejectSummary() const
    {
        return m_libraryEmbedRejectSummary;
    }
    const std::optional<EmbedDeletionWarning> &embedDeletionWarning() const { return m_embedDeletionWarning; }
    // The state, the summary and the warning have no equality: every
    // assignment notifies; the notice only when it changed.
    void setLibraryEmbedState(std::optional<LibraryEmbedQueueState> state);
    void setLibraryEmbedNotice(std::optional<QString> text);
    void setLibraryEmbedRejectSummary(std::optional<LibraryEmbedRejectSummary> summary);
    void setEmbedDeletionWarning(std::optional<EmbedDeletionWarning> warning);

    // Brings the queue in line with the selected library.
    void refreshLibraryEmbedState();
    // The files of the library destinations and of the queue.
    QSet<QUuid> libraryDestinationAssignedIds() const;
    // The targets are checked on a worker; embedDropChecked at the end.
    QCoro::Task<> checkEmbedDrop(QSet<QUuid> fileIds);
    void removeEmbedItems(const QSet<QUuid> &itemIds);
    void clearEmbedQueue();
    // The delete key's share: the queued files of `itemIds` leave the queue,
    // announced only when one did; not while the queue runs.
    void dropFromQueue(const QSet<QUuid> &itemIds);

    bool canExecuteLibraryEmbed() const;
    void executeLibraryEmbed();
    // Looks up the index and the duplicate tracker here, whether the other
    // copies are there on a worker.
    QCoro::Task<EmbedDeletionWarning> buildEmbedDeletionWarning(LibraryEmbedQueueState state);
    void confirmEmbedDeletionWarning();
    void cancelEmbedDeletionWarning();
    // Test seam: the duplicate tracker's known places of a file (name, size);
    // null asks the process's tracker.
    void setDuplicateLocationsLookup(DuplicateLookup lookup);

signals:
    void libraryEmbedStateChanged();
    void libraryEmbedNoticeChanged();
    void libraryEmbedRejectSummaryChanged();
    void embedDeletionWarningChanged();
    // The queue's files changed: the assigned marks follow.
    void queueMembershipChanged();
    // These left the queue: they leave the assigned selection too.
    void queueItemsRemoved(const QSet<QUuid> &itemIds);
    // The run button's decision, or the warning's confirmation: `answered`
    // is the warning the user confirmed.
    void runRequested(const LibraryEmbedQueueState &state, const std::optional<EmbedDeletionWarning> &answered);
    // Markers of finished background work, for tests and views.
    void libraryEmbedStateRefreshed(const QString &libraryURL);
    void embedDropChecked();
    void embedDeletionChecked();

private:
    QCoro::Task<> runLibraryEmbedStateRefresh(QString libraryURL);
    std::optional<QString> embedDropRefusal() const;
    QCoro::Task<> runEmbedDeletionCheck(LibraryEmbedQueueState state);

    Services m_services;
    const Page3Library &m_library;
    const Page3DestinationFolders &m_folders;
    const Page3TransferActivity &m_activity;
    std::optional<LibraryEmbedQueueState> m_libraryEmbedState;
    std::optional<QString> m_libraryEmbedNotice;
    std::optional<LibraryEmbedRejectSummary> m_libraryEmbedRejectSummary;
    std::optional<EmbedDeletionWarning> m_embedDeletionWarning;
    DuplicateLookup m_duplicateLocations;
};

} // namespace rc

#pragma once

#include "core/TaskSlot.h"
#include "fileops/DestinationPathTracker.h"
#include "model/TransferDestination.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QThreadPool;

namespace rc {

class Clock;

// Keeps each library destination's availability, place and name current:
// once after loading, every 30 s, whenever the path tracker saw a folder
// move, and before a drop or a run uses the folder. The look-ups run on
// the utility pool over copies; a result is dropped when
// destinationRefreshRevision moved on meanwhile. GUI thread.
class Page3DestinationPolling : public QObject
{
    Q_OBJECT
public:
    using PollAction = Page3PollAction;
    using BookmarkMaker = Page3DestinationFolders::BookmarkMaker;
    using FolderLocator = std::function<std::optional<QString>(
        const QString &path, const QByteArray &bookmarkData, DestinationPathTracker &tracker, const QUuid &id)>;
    struct Services {
        Clock &clock;
        QThreadPool &utilityPool;
        // Stands for Page3DestinationProbe::locateDestinationFolder on the
        // worker; empty: that one.
        FolderLocator locateDestinationFolder;
    };

    static constexpr std::chrono::milliseconds kDestinationMonitorInterval{30000};

    Page3DestinationPolling(Services services, Page3DestinationFolders &folders, QObject *parent = nullptr);

    qint64 destinationRefreshRevision() const { return m_destinationRefreshRevision; }
    // A check still out belongs to an older state of the list: dropped.
    void advanceRefreshRevision() { ++m_destinationRefreshRevision; }

    // The 30 s monitor, started anew, and stopped.
    void startDestinationMonitor();
    void stopDestinationMonitor() { cancelTask(m_destinationMonitorTask); }
    void scheduleDestinationRecheck();
    QCoro::Task<> recheckDestinations();
    // On a worker: the tracker is asked again (under its lock) only for a
    // destination whose folder is not at its path any more.
    static QList<std::pair<QUuid, PollAction>> computePollActions(
        const QList<TransferDestination> &destinations,
        const QHash<QUuid, DestinationPathTracker::PathCheckResult> &trackerResults, DestinationPathTracker *tracker,
        const BookmarkMaker &makeBookmark);
    void applyPollActions(const QList<std::pair<QUuid, PollAction>> &actions, qint64 revision);

    // Whether the destination's folder is still there (following it when it
    // moved, marking it deleted when it is gone). The look-up runs on a
    // worker: a folder on a network drive that does not answer leaves the
    // window free.
    QCoro::Task<bool> verifyDestinationFolder(QUuid destinationId);

signals:
    void pollActionsApplied(qint64 revision);

private:
    QCoro::Task<> runDestinationMonitor(CancellationToken task);

    Services m_services;
    Page3DestinationFolders &m_folders;
    TaskSlot m_destinationMonitorTask;
    qint64 m_destinationRefreshRevision = 0;
};

} // namespace rc

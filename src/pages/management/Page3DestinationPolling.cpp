// Keeps each destination's availability, place and name current: once after
// loading, every 30 s, and when the path tracker saw something move.
#include "pages/management/Page3ViewModel.h"

#include "core/BookmarkResolution.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/BookmarkData.h"
#include "platform/MountedVolumes.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
void Page3ViewModel::startDestinationMonitor()
{
    CancellationToken task;
    replaceTask(m_destinationMonitorTask, task);
    runDestinationMonitor(task); // detached; its token is the field's
}

QCoro::Task<> Page3ViewModel::runDestinationMonitor(CancellationToken task)
{
    QPointer<Page3ViewModel> self(this);
    Clock &clock = m_services.clock;
    while (!task.isCancelled()) {
        co_await clock.sleep(kDestinationMonitorInterval, task);
        if (task.isCancelled() || !self)
            co_return;
        co_await self->recheckDestinations();
    }
}

void Page3ViewModel::scheduleDestinationRecheck()
{
    QPointer<Page3ViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->recheckDestinations(); // detached; the revision drops it when outrun
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Page3ViewModel::recheckDestinations()
{
    if (m_destinationFolders.destinations().isEmpty())
        co_return;
    QPointer<Page3ViewModel> self(this);
    const qint64 revision = ++m_destinationRefreshRevision;
    DestinationPathTracker *tracker = &m_destinationFolders.pathTracker(); // outlives the pool's work (the destructor waits)
    // The tracker's checks read the folders too: on the pool, under its lock.
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QFuture<QList<std::pair<QUuid, PollAction>>> computing = QtConcurrent::run(
        &m_utilityPool, [destinations = m_destinationFolders.destinations(), tracker, makeBookmark = m_destinationFolders.destinationBookmarkMaker()] {
            return computePollActions(destinations, tracker->checkAllPaths(), tracker, makeBookmark);
        });
    const QList<std::pair<QUuid, PollAction>> actions = co_await computing;
    if (!self)
        co_return;
    applyPollActions(actions, revision);
}

QList<std::pair<QUuid, Page3ViewModel::PollAction>> Page3ViewModel::computePollActions(
    const QList<TransferDestination> &destinations,
    const QHash<QUuid, DestinationPathTracker::PathCheckResult> &trackerResults, DestinationPathTracker *tracker,
    const BookmarkMaker &makeBookmark)
{
    using Check = DestinationPathTracker::PathCheckResult;
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    QList<std::pair<QUuid, PollAction>> actions;
    actions.reserve(destinations.size());
    for (const TransferDestination &destination : destinations) {
        const bool volumeMissing = Page3DestinationProbe::isVolumeMissing(destination.lastKnownPath, mounted);
        const auto resolveOrDeleted = [&]() -> PollAction {
            if (volumeMissing)
                return PollAction::noChange();
            const Page3DestinationProbe::BookmarkAccess access = Page3DestinationProbe::resolveAndAccessBookmark(destination.bookmarkData);
            if (!access.url || !access.accessStarted)
                return PollAction::deleted();
            if (Page3DestinationProbe::isDirectory(*access.url))
                return PollAction::renamed(*access.url, *access.url);
            return PollAction::deleted();
        };
        PollAction action = PollAction::noChange();
        if (!destination.isAccessible) {
            if (destination.isDeleted) {
                if (destination.lastKnownPath && Page3DestinationProbe::isDirectory(*destination.lastKnownPath))
                    action = PollAction::recovered();
            } else if (!volumeMissing) {
                const Page3DestinationProbe::BookmarkAccess access = Page3DestinationProbe::resolveAndAccessBookmark(destination.bookmarkData);
                if (access.url && access.accessStarted)
                    action = PollAction::volumeRestored(*access.url, *access.url);
            }
        } else {
            const auto reported = trackerResults.constFind(destination.id);
            if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::renamed
                && !reported->newPath.isEmpty()) {
                action = PollAction::renamed(reported->newPath, reported->newPath);
            } else if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::unchanged) {
                if (!Page3DestinationProbe::isDirectory(destination.url)) {
                    const Check again = tracker ? tracker->checkPath(destination.id) : Check{};
                    if (again.kind == Check::Kind::renamed && !again.newPath.isEmpty())
                        action = PollAction::renamed(again.newPath, again.newPath);
                    else
                        action = resolveOrDeleted();
                }
            } else {
                action = resolveOrDeleted();
            }
        }
        if (action.kind == PollAction::Kind::renamed || action.kind == PollAction::Kind::volumeRestored) {
            if (auto made = makeBookmark(action.url))
                action.bookmark = *made;
        }
        actions.append({destination.id, action});
    }
    return actions;
}

void Page3ViewModel::applyPollActions(const QList<std::pair<QUuid, PollAction>> &actions, qint64 revision)
{
    if (revision != m_destinationRefreshRevision)
        return;
    bool changed = false;
    bool restart = false;
    for (const auto &[id, action] : actions) {
        const qsizetype index = m_destinationFolders.destinationIndex(id);
        if (index < 0)
            continue;
        TransferDestination &destination = m_destinationFolders.destinationsForEdit()[index];
        switch (action.kind) {
        case PollAction::Kind::renamed:
            m_destinationFolders.applyDestinationURL(index, action.url, action.bookmark);
            changed = restart = true;
            break;
        case PollAction::Kind::volumeRestored:
            destination.isAccessible = true;
            destination.isDeleted = false;
            m_destinationFolders.applyDestinationURL(index, action.url, action.bookmark);
            changed = restart = true;
            break;
        case PollAction::Kind::deleted:
            if (!destination.isDeleted) {
                destination.isAccessible = false;
                destination.isDeleted = true;
                changed = true;
            }
            break;
        case PollAction::Kind::recovered:
            destination.isAccessible = true;
            destination.isDeleted = false;
            m_destinationFolders.pathTracker().track(destination.id, destination.url);
            changed = true;
            break;
        case PollAction::Kind::noChange:
            break;
        }
    }
    if (changed) {
        m_destinationFolders.announceDestinations();
        m_destinationFolders.scheduleDestinationsSave();
    }
    if (restart)
        m_destinationFolders.pathTracker().restartMonitoring();
    emit pollActionsApplied(revision);
}

} // namespace rc

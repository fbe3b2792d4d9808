// Keeps each destination's availability, place and name current: once after
// loading, every 30 s, and when the path tracker saw something move.
#include "pages/management/Page3DestinationPolling.h"

#include "pages/management/Page3DestinationProbe.h"

#include "core/Clock.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/BookmarkData.h"
#include "platform/MountedVolumes.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

using Probe = Page3DestinationProbe;

Page3DestinationPolling::Page3DestinationPolling(Services services, Page3DestinationFolders &folders, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_folders(folders)
{
    QPointer<Page3DestinationPolling> self(this);
    m_folders.pathTracker().onNeedsRecheck = [self] {
        if (self)
            self->scheduleDestinationRecheck();
    };
}

void Page3DestinationPolling::startDestinationMonitor()
{
    CancellationToken task;
    replaceTask(m_destinationMonitorTask, task);
    runDestinationMonitor(task); // detached; its token is the field's
}

QCoro::Task<> Page3DestinationPolling::runDestinationMonitor(CancellationToken task)
{
    QPointer<Page3DestinationPolling> self(this);
    Clock &clock = m_services.clock;
    while (!task.isCancelled()) {
        co_await clock.sleep(kDestinationMonitorInterval, task);
        if (task.isCancelled() || !self)
            co_return;
        co_await self->recheckDestinations();
    }
}

void Page3DestinationPolling::scheduleDestinationRecheck()
{
    QPointer<Page3DestinationPolling> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->recheckDestinations(); // detached; the revision drops it when outrun
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Page3DestinationPolling::recheckDestinations()
{
    if (m_folders.destinations().isEmpty())
        co_return;
    QPointer<Page3DestinationPolling> self(this);
    const qint64 revision = ++m_destinationRefreshRevision;
    // Outlives the pool's work: the page model waits for the pool first.
    DestinationPathTracker *tracker = &m_folders.pathTracker();
    // The tracker's checks read the folders too: on the pool, under its lock.
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QFuture<QList<std::pair<QUuid, PollAction>>> computing =
        QtConcurrent::run(&m_services.utilityPool, [destinations = m_folders.destinations(), tracker,
                                                    makeBookmark = m_folders.destinationBookmarkMaker()] {
            return computePollActions(destinations, tracker->checkAllPaths(), tracker, makeBookmark);
        });
    const QList<std::pair<QUuid, PollAction>> actions = co_await computing;
    if (!self)
        co_return;
    applyPollActions(actions, revision);
}

QList<std::pair<QUuid, Page3DestinationPolling::PollAction>> Page3DestinationPolling::computePollActions(
    const QList<TransferDestination> &destinations,
    const QHash<QUuid, DestinationPathTracker::PathCheckResult> &trackerResults, DestinationPathTracker *tracker,
    const BookmarkMaker &makeBookmark)
{
    using Check = DestinationPathTracker::PathCheckResult;
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    QList<std::pair<QUuid, PollAction>> actions;
    actions.reserve(destinations.size());
    for (const TransferDestination &destination : destinations) {
        const bool volumeMissing = Probe::isVolumeMissing(destination.lastKnownPath, mounted);
        const auto resolveOrDeleted = [&]() -> PollAction {
            if (volumeMissing)
                return PollAction::noChange();
            const Probe::BookmarkAccess access = Probe::resolveAndAccessBookmark(destination.bookmarkData);
            if (!access.url || !access.accessStarted)
                return PollAction::deleted();
            if (Probe::isDirectory(*access.url))
                return PollAction::renamed(*access.url, *access.url);
            return PollAction::deleted();
        };
        PollAction action = PollAction::noChange();
        if (!destination.isAccessible) {
            if (destination.isDeleted) {
                if (destination.lastKnownPath && Probe::isDirectory(*destination.lastKnownPath))
                    action = PollAction::recovered();
            } else if (!volumeMissing) {
                const Probe::BookmarkAccess access = Probe::resolveAndAccessBookmark(destination.bookmarkData);
                if (access.url && access.accessStarted)
                    action = PollAction::volumeRestored(*access.url, *access.url);
            }
        } else {
            const auto reported = trackerResults.constFind(destination.id);
            if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::renamed
                && !reported->newPath.isEmpty()) {
                action = PollAction::renamed(reported->newPath, reported->newPath);
            } else if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::unchanged) {
                if (!Probe::isDirectory(destination.url)) {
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

void Page3DestinationPolling::applyPollActions(const QList<std::pair<QUuid, PollAction>> &actions, qint64 revision)
{
    if (revision != m_destinationRefreshRevision)
        return;
    bool changed = false;
    bool restart = false;
    for (const auto &[id, action] : actions) {
        const qsizetype index = m_folders.destinationIndex(id);
        if (index < 0)
            continue;
        TransferDestination &destination = m_folders.destinationsForEdit()[index];
        switch (action.kind) {
        case PollAction::Kind::renamed:
            m_folders.applyDestinationURL(index, action.url, action.bookmark);
            changed = restart = true;
            break;
        case PollAction::Kind::volumeRestored:
            destination.isAccessible = true;
            destination.isDeleted = false;
            m_folders.applyDestinationURL(index, action.url, action.bookmark);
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
            m_folders.pathTracker().track(destination.id, destination.url);
            changed = true;
            break;
        case PollAction::Kind::noChange:
            break;
        }
    }
    if (changed) {
        m_folders.announceDestinations();
        m_folders.scheduleDestinationsSave();
    }
    if (restart)
        m_folders.pathTracker().restartMonitoring();
    emit pollActionsApplied(revision);
}


QCoro::Task<bool> Page3DestinationPolling::verifyDestinationFolder(QUuid destinationId)
{
    QPointer<Page3DestinationPolling> self(this);
    // The monitor may follow the folder while the look-up runs; what was
    // looked for is then no longer its place, and the new one is looked up.
    for (int attempt = 0; attempt < 4; ++attempt) {
        qsizetype index = m_folders.destinationIndex(destinationId);
        if (index < 0)
            co_return false;
        if (!m_folders.destinations()[index].isAccessible || m_folders.destinations()[index].isDeleted)
            co_return false;
        const QString path = m_folders.destinations()[index].url;
        const QByteArray bookmark = m_folders.destinations()[index].bookmarkData;
        DestinationPathTracker *tracker = &m_folders.pathTracker();
        FolderLocator locate = m_services.locateDestinationFolder ? m_services.locateDestinationFolder
                                                                  : FolderLocator(&Probe::locateDestinationFolder);
        // The utility pool: the page model waits for it before the tracker goes.
        // A folder found elsewhere gets its new bookmark there too.
        struct Located {
            std::optional<QString> found;
            QByteArray bookmark;
        };
        QFuture<Located> locating = QtConcurrent::run(
            &m_services.utilityPool, [locate, path, bookmark, tracker, destinationId,
                                      makeBookmark = m_folders.destinationBookmarkMaker()] {
                Located located{locate(path, bookmark, *tracker, destinationId), {}};
                if (located.found && *located.found != path) {
                    if (auto made = makeBookmark(*located.found))
                        located.bookmark = *made;
                }
                return located;
            });
        const Located located = co_await locating;
        const std::optional<QString> &found = located.found;
        if (!self)
            co_return false;
        index = m_folders.destinationIndex(destinationId);
        if (index < 0)
            co_return false;
        TransferDestination &destination = m_folders.destinationsForEdit()[index];
        if (!destination.isAccessible || destination.isDeleted)
            co_return false;
        if (destination.url != path || destination.bookmarkData != bookmark)
            continue;
        if (found && *found == path)
            co_return true;
        if (found) {
            m_folders.applyDestinationURL(index, *found, located.bookmark);
            m_folders.announceDestinations();
            m_folders.scheduleDestinationsSave();
            co_return true;
        }
        destination.isAccessible = false;
        destination.isDeleted = true;
        m_folders.announceDestinations();
        m_folders.scheduleDestinationsSave();
        co_return false;
    }
    co_return false;
}

} // namespace rc

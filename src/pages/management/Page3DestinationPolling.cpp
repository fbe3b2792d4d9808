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
namespace {

bool isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

bool Page3ViewModel::isVolumeMissing(const std::optional<QString> &path, const QSet<QString> &mountedNames)
{
    if (!path)
        return false;
    const std::optional<QString> volume = platform::volumesFolderComponent(*path);
    if (!volume || volume->isEmpty())
        return false;
    // The mount table decides, never a leftover mount folder.
    return !platform::isPathVolumeMounted(*path, mountedNames);
}

QString Page3ViewModel::pathVolumeName(const QString &path)
{
    const std::optional<QString> volume = platform::volumesFolderComponent(path);
    if (!volume)
        return {};
    return volume->section(u'/', 0, 0);
}

qsizetype Page3ViewModel::destinationIndexIn(const QList<TransferDestination> &list, const QUuid &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

qsizetype Page3ViewModel::destinationIndex(const QUuid &id) const
{
    return destinationIndexIn(m_destinations, id);
}

Page3ViewModel::BookmarkAccess Page3ViewModel::resolveAndAccessBookmark(const QByteArray &bookmarkData)
{
    const BookmarkResolution resolved = resolveSecurityScopedBookmark(bookmarkData, BookmarkFailures::quiet);
    // Security-scoped access has no equal here: it always starts.
    return BookmarkAccess{resolved.path, resolved.path.has_value()};
}

QList<TransferDestination> Page3ViewModel::resolveLoadedDestinations(QList<TransferDestination> destinations)
{
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    for (TransferDestination &destination : destinations) {
        if (!destination.lastKnownPath) {
            if (auto recorded = platform::bookmarkRecordedPath(destination.bookmarkData))
                destination.lastKnownPath = *recorded;
        }
        if (isVolumeMissing(destination.lastKnownPath, mounted)) {
            destination.isAccessible = false;
            continue;
        }
        const BookmarkAccess access = resolveAndAccessBookmark(destination.bookmarkData);
        if (!access.url) {
            destination.isAccessible = false;
            continue;
        }
        destination.url = *access.url;
        destination.lastKnownPath = *access.url;
        if (!access.accessStarted) {
            destination.isAccessible = false;
        } else if (isDirectory(*access.url)) {
            destination.isAccessible = true;
        } else {
            destination.isAccessible = false;
            destination.isDeleted = true;
        }
    }
    return destinations;
}

QList<Page3ExternalDestination> Page3ViewModel::resolveLoadedExternalDestinations(
    QList<Page3ExternalDestination> destinations)
{
    const QSet<QString> mounted = LibrarySymlinkResolution::mountedVolumeNames();
    for (Page3ExternalDestination &destination : destinations) {
        if (isVolumeMissing(destination.lastKnownPath, mounted)) {
            destination.isAccessible = false;
            continue;
        }
        const BookmarkAccess access =
            resolveAndAccessBookmark(destination.bookmarkData.value_or(QByteArray()));
        if (!access.url) {
            destination.isAccessible = false;
            continue;
        }
        destination.url = *access.url;
        destination.lastKnownPath = *access.url;
        destination.isAccessible = access.accessStarted && isDirectory(*access.url);
    }
    return destinations;
}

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
    if (m_destinations.isEmpty())
        co_return;
    QPointer<Page3ViewModel> self(this);
    const qint64 revision = ++m_destinationRefreshRevision;
    DestinationPathTracker *tracker = m_pathTracker.get(); // outlives the pool's work (the destructor waits)
    // The tracker's checks read the folders too: on the pool, under its lock.
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QFuture<QList<std::pair<QUuid, PollAction>>> computing = QtConcurrent::run(
        &m_utilityPool, [destinations = m_destinations, tracker, makeBookmark = destinationBookmarkMaker()] {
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
        const bool volumeMissing = isVolumeMissing(destination.lastKnownPath, mounted);
        const auto resolveOrDeleted = [&]() -> PollAction {
            if (volumeMissing)
                return PollAction::noChange();
            const BookmarkAccess access = resolveAndAccessBookmark(destination.bookmarkData);
            if (!access.url || !access.accessStarted)
                return PollAction::deleted();
            if (isDirectory(*access.url))
                return PollAction::renamed(*access.url, *access.url);
            return PollAction::deleted();
        };
        PollAction action = PollAction::noChange();
        if (!destination.isAccessible) {
            if (destination.isDeleted) {
                if (destination.lastKnownPath && isDirectory(*destination.lastKnownPath))
                    action = PollAction::recovered();
            } else if (!volumeMissing) {
                const BookmarkAccess access = resolveAndAccessBookmark(destination.bookmarkData);
                if (access.url && access.accessStarted)
                    action = PollAction::volumeRestored(*access.url, *access.url);
            }
        } else {
            const auto reported = trackerResults.constFind(destination.id);
            if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::renamed
                && !reported->newPath.isEmpty()) {
                action = PollAction::renamed(reported->newPath, reported->newPath);
            } else if (reported != trackerResults.constEnd() && reported->kind == Check::Kind::unchanged) {
                if (!isDirectory(destination.url)) {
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
        const qsizetype index = destinationIndex(id);
        if (index < 0)
            continue;
        TransferDestination &destination = m_destinations[index];
        switch (action.kind) {
        case PollAction::Kind::renamed:
            applyDestinationURL(index, action.url, action.bookmark);
            changed = restart = true;
            break;
        case PollAction::Kind::volumeRestored:
            destination.isAccessible = true;
            destination.isDeleted = false;
            applyDestinationURL(index, action.url, action.bookmark);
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
            m_pathTracker->track(destination.id, destination.url);
            changed = true;
            break;
        case PollAction::Kind::noChange:
            break;
        }
    }
    if (changed) {
        emit destinationsChanged();
        scheduleDestinationsSave();
    }
    if (restart)
        m_pathTracker->restartMonitoring();
    emit pollActionsApplied(revision);
}

Page3ViewModel::BookmarkMaker Page3ViewModel::destinationBookmarkMaker() const
{
    // Bookmarks here have no security scope to refuse: one kind serves both.
    return m_services.createDestinationBookmark ? m_services.createDestinationBookmark
                                                : BookmarkMaker(&platform::createBookmarkData);
}

void Page3ViewModel::applyDestinationURL(qsizetype index, const QString &url, const QByteArray &bookmark)
{
    TransferDestination &destination = m_destinations[index];
    destination.url = url;
    destination.lastKnownPath = url;
    destination.name = QFileInfo(url).fileName();
    if (!bookmark.isEmpty())
        destination.bookmarkData = bookmark;
    m_pathTracker->track(destination.id, url);
}

} // namespace rc

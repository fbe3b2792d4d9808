// A drive coming or going updates the destinations on it and the selected
// library's unreachable links at once, without waiting for the 30 s check.
#include "pages/management/Page3VolumeReactions.h"

#include "core/VolumeEventService.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3DestinationProbe.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"

#include "core/PathNormalizer.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "platform/WhenFinished.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

using Probe = Page3DestinationProbe;

Page3VolumeReactions::Page3VolumeReactions(VolumeEventService &volumeEvents, Parts parts, QObject *parent)
    : QObject(parent), m_parts(parts)
{
    connect(&volumeEvents, &VolumeEventService::volumeMounted, this,
            [this](const QString &mountPoint) { handleVolumeMounted(mountPoint); });
    connect(&volumeEvents, &VolumeEventService::volumeUnmounted, this,
            [this](const QString &mountPoint) { handleVolumeUnmounted(mountPoint); });
}

Page3VolumeReactions::~Page3VolumeReactions()
{
    cancelTask(m_symlinkAccessibilityTask);
}

QCoro::Task<> Page3VolumeReactions::handleVolumeMounted(QString volumeURL)
{
    QPointer<Page3VolumeReactions> self(this);
    const QString name = Probe::pathVolumeName(volumeURL).toLower();
    if (name.isEmpty())
        co_return;
    if (!m_parts.links.unmountedVolumeSymlinkIds().isEmpty())
        refreshSymlinkAccessibility();
    QList<QUuid> marked;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        if (destination.isAccessible || !destination.lastKnownPath)
            continue;
        if (Probe::pathVolumeName(*destination.lastKnownPath).toLower() != name)
            continue;
        // Shown available at once; a bookmark that fails below turns it back.
        destination.isAccessible = true;
        destination.isDeleted = false;
        marked.append(destination.id);
    }
    if (marked.isEmpty()) {
        emit volumeHandled(volumeURL);
        co_return;
    }
    m_parts.folders.announceDestinations();
    for (const QUuid &id : std::as_const(marked)) {
        const qsizetype before = m_parts.folders.destinationIndex(id);
        if (before < 0)
            continue;
        const QByteArray bookmark = m_parts.folders.destinations()[before].bookmarkData;
        // Named, not a temporary of the co_await expression: GCC 12 destroys
        // those twice.
        // A bookmark for the folder's place on the volume now is made there
        // too: it reads the folder and its volume.
        QFuture<std::pair<Probe::BookmarkAccess, QByteArray>> resolving =
            QtConcurrent::run([bookmark, makeBookmark = m_parts.folders.destinationBookmarkMaker()] {
                std::pair<Probe::BookmarkAccess, QByteArray> resolved{Probe::resolveAndAccessBookmark(bookmark), {}};
                if (resolved.first.url && resolved.first.accessStarted) {
                    if (auto made = makeBookmark(*resolved.first.url))
                        resolved.second = *made;
                }
                return resolved;
            });
        const std::pair<Probe::BookmarkAccess, QByteArray> resolved = co_await resolving;
        const Probe::BookmarkAccess &access = resolved.first;
        if (!self)
            co_return;
        // Looked up again: the list may have changed while it resolved.
        const qsizetype index = m_parts.folders.destinationIndex(id);
        if (index < 0)
            continue;
        if (access.url && access.accessStarted)
            m_parts.folders.applyDestinationURL(index, *access.url, resolved.second);
        else
            m_parts.folders.destinationsForEdit()[index].isAccessible = false;
        m_parts.folders.announceDestinations();
    }
    m_parts.polling.advanceRefreshRevision();
    m_parts.folders.pathTracker().restartMonitoring();
    m_parts.folders.scheduleDestinationsSave();
    emit volumeHandled(volumeURL);
}

void Page3VolumeReactions::handleVolumeUnmounted(const QString &volumeURL)
{
    const QString name = Probe::pathVolumeName(volumeURL).toLower();
    if (name.isEmpty())
        return;
    const QString prefix =
        (platform::volumeInfo().volumesFolder() + u'/' + name + u'/').toLower();
    for (const FCPMediaFile &file : std::as_const(m_parts.library.flatFiles())) {
        if (!file.symlinkTarget)
            continue;
        // A relative target lies wherever its link's folder does.
        const QString target = resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
        if (target.toLower().startsWith(prefix)) {
            refreshSymlinkAccessibility();
            break;
        }
    }
    bool changed = false;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        if (!destination.isAccessible || destination.isDeleted)
            continue;
        const QString path = destination.lastKnownPath.value_or(destination.url);
        if (Probe::pathVolumeName(path).toLower() != name)
            continue;
        destination.isAccessible = false;
        destination.lastKnownPath = destination.url;
        m_parts.folders.pathTracker().untrack(destination.id);
        changed = true;
    }
    if (changed) {
        m_parts.folders.announceDestinations();
        m_parts.polling.advanceRefreshRevision();
        m_parts.folders.pathTracker().restartMonitoring();
        m_parts.folders.scheduleDestinationsSave();
    }
    emit volumeHandled(volumeURL);
}

void Page3VolumeReactions::refreshSymlinkAccessibility()
{
    QList<FCPMediaFile> links;
    for (const FCPMediaFile &file : std::as_const(m_parts.library.flatFiles())) {
        if (file.isSymlink)
            links.append(file);
    }
    if (links.isEmpty()) {
        cancelTask(m_symlinkAccessibilityTask);
        m_parts.selection.refreshMultiSelectionDragState(m_parts.selection.selectedFiles(), {});
        m_parts.links.setUnreachableSymlinkIds({});
        m_parts.links.setUnmountedVolumeSymlinkIds({});
        emit symlinkAccessibilityRefreshed();
        return;
    }
    // Only the broken ones are known broken: an unmounted link handed over
    // as broken would stay broken once its drive is back.
    QSet<QUuid> knownBroken = m_parts.links.unreachableSymlinkIds();
    knownBroken.subtract(m_parts.links.unmountedVolumeSymlinkIds());
    CancellationToken task;
    replaceTask(m_symlinkAccessibilityTask, task);
    const std::optional<QString> libraryAtStart = m_parts.library.currentLibraryPath();
    QFuture<LinkResolutionResult> work = QtConcurrent::run(
        [links, knownBroken] { return LibrarySymlinkResolution::quickResolveLinkStates(links, knownBroken); });
    platform::whenFinished(work, this, [this, task, libraryAtStart](const LinkResolutionResult &result) {
        if (task.isCancelled() || m_parts.library.currentLibraryPath() != libraryAtStart)
            return;
        QSet<QUuid> unreachable = LibrarySymlinkResolution::brokenLinkIds(result.stateById);
        const QSet<QUuid> unmounted = LibrarySymlinkResolution::unmountedLinkIds(result.stateById);
        unreachable.unite(unmounted);
        m_parts.selection.refreshMultiSelectionDragState(m_parts.selection.selectedFiles(), unreachable);
        m_parts.links.setUnreachableSymlinkIds(std::move(unreachable));
        m_parts.links.setUnmountedVolumeSymlinkIds(unmounted);
        m_symlinkAccessibilityTask.reset();
        emit symlinkAccessibilityRefreshed();
    });
}

} // namespace rc

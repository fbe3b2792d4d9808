// A drive coming or going updates the destinations on it and the selected
// library's unreachable links at once, without waiting for the 30 s check.
#include "pages/management/Page3ViewModel.h"

#include "core/PathNormalizer.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "platform/WhenFinished.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

QCoro::Task<> Page3ViewModel::handleVolumeMounted(QString volumeURL)
{
    QPointer<Page3ViewModel> self(this);
    const QString name = Page3DestinationProbe::pathVolumeName(volumeURL).toLower();
    if (name.isEmpty())
        co_return;
    if (!m_linkStates.unmountedVolumeSymlinkIds().isEmpty())
        refreshSymlinkAccessibility();
    QList<QUuid> marked;
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
        if (destination.isAccessible || !destination.lastKnownPath)
            continue;
        if (Page3DestinationProbe::pathVolumeName(*destination.lastKnownPath).toLower() != name)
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
    m_destinationFolders.announceDestinations();
    for (const QUuid &id : std::as_const(marked)) {
        const qsizetype before = m_destinationFolders.destinationIndex(id);
        if (before < 0)
            continue;
        const QByteArray bookmark = m_destinationFolders.destinations()[before].bookmarkData;
        // Named, not a temporary of the co_await expression: GCC 12 destroys
        // those twice.
        // A bookmark for the folder's place on the volume now is made there
        // too: it reads the folder and its volume.
        QFuture<std::pair<Page3DestinationProbe::BookmarkAccess, QByteArray>> resolving =
            QtConcurrent::run([bookmark, makeBookmark = m_destinationFolders.destinationBookmarkMaker()] {
                std::pair<Page3DestinationProbe::BookmarkAccess, QByteArray> resolved{Page3DestinationProbe::resolveAndAccessBookmark(bookmark), {}};
                if (resolved.first.url && resolved.first.accessStarted) {
                    if (auto made = makeBookmark(*resolved.first.url))
                        resolved.second = *made;
                }
                return resolved;
            });
        const std::pair<Page3DestinationProbe::BookmarkAccess, QByteArray> resolved = co_await resolving;
        const Page3DestinationProbe::BookmarkAccess &access = resolved.first;
        if (!self)
            co_return;
        // Looked up again: the list may have changed while it resolved.
        const qsizetype index = m_destinationFolders.destinationIndex(id);
        if (index < 0)
            continue;
        if (access.url && access.accessStarted)
            m_destinationFolders.applyDestinationURL(index, *access.url, resolved.second);
        else
            m_destinationFolders.destinationsForEdit()[index].isAccessible = false;
        m_destinationFolders.announceDestinations();
    }
    m_destinationPolling.advanceRefreshRevision();
    m_destinationFolders.pathTracker().restartMonitoring();
    m_destinationFolders.scheduleDestinationsSave();
    emit volumeHandled(volumeURL);
}

void Page3ViewModel::handleVolumeUnmounted(const QString &volumeURL)
{
    const QString name = Page3DestinationProbe::pathVolumeName(volumeURL).toLower();
    if (name.isEmpty())
        return;
    const QString prefix =
        (platform::volumeInfo().volumesFolder() + u'/' + name + u'/').toLower();
    for (const FCPMediaFile &file : std::as_const(m_library.flatFiles())) {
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
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
        if (!destination.isAccessible || destination.isDeleted)
            continue;
        const QString path = destination.lastKnownPath.value_or(destination.url);
        if (Page3DestinationProbe::pathVolumeName(path).toLower() != name)
            continue;
        destination.isAccessible = false;
        destination.lastKnownPath = destination.url;
        m_destinationFolders.pathTracker().untrack(destination.id);
        changed = true;
    }
    if (changed) {
        m_destinationFolders.announceDestinations();
        m_destinationPolling.advanceRefreshRevision();
        m_destinationFolders.pathTracker().restartMonitoring();
        m_destinationFolders.scheduleDestinationsSave();
    }
    emit volumeHandled(volumeURL);
}

void Page3ViewModel::refreshSymlinkAccessibility()
{
    QList<FCPMediaFile> links;
    for (const FCPMediaFile &file : std::as_const(m_library.flatFiles())) {
        if (file.isSymlink)
            links.append(file);
    }
    if (links.isEmpty()) {
        cancelTask(m_symlinkAccessibilityTask);
        m_selection.refreshMultiSelectionDragState(m_selection.selectedFiles(), {});
        m_linkStates.setUnreachableSymlinkIds({});
        m_linkStates.setUnmountedVolumeSymlinkIds({});
        emit symlinkAccessibilityRefreshed();
        return;
    }
    // Only the broken ones are known broken: an unmounted link handed over
    // as broken would stay broken once its drive is back.
    QSet<QUuid> knownBroken = m_linkStates.unreachableSymlinkIds();
    knownBroken.subtract(m_linkStates.unmountedVolumeSymlinkIds());
    CancellationToken task;
    replaceTask(m_symlinkAccessibilityTask, task);
    const std::optional<QString> libraryAtStart = m_library.currentLibraryPath();
    QFuture<LinkResolutionResult> work = QtConcurrent::run(
        [links, knownBroken] { return LibrarySymlinkResolution::quickResolveLinkStates(links, knownBroken); });
    platform::whenFinished(work, this, [this, task, libraryAtStart](const LinkResolutionResult &result) {
        if (task.isCancelled() || m_library.currentLibraryPath() != libraryAtStart)
            return;
        QSet<QUuid> unreachable = LibrarySymlinkResolution::brokenLinkIds(result.stateById);
        const QSet<QUuid> unmounted = LibrarySymlinkResolution::unmountedLinkIds(result.stateById);
        unreachable.unite(unmounted);
        m_selection.refreshMultiSelectionDragState(m_selection.selectedFiles(), unreachable);
        m_linkStates.setUnreachableSymlinkIds(std::move(unreachable));
        m_linkStates.setUnmountedVolumeSymlinkIds(unmounted);
        m_symlinkAccessibilityTask.reset();
        emit symlinkAccessibilityRefreshed();
    });
}

} // namespace rc

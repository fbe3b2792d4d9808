// The library-to-folder destinations and the files assigned to them.
#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "platform/BookmarkData.h"

#include <QFileInfo>

namespace rc {

void Page3ViewModel::addTransferDestination(const QString &folderURL)
{
    logEvent(AnalyticsEvent::p3DestinationAdded);
    if (isInsideLibraryBundle(folderURL)) {
        setTransferError(localized(QStringLiteral("transfer_dest_inside_bundle_message")));
        return;
    }
    const QString path = QFileInfo(folderURL).absoluteFilePath();
    for (const TransferDestination &destination : std::as_const(m_destinations)) {
        if (destination.url == path)
            return;
    }
    const auto bookmark = platform::createBookmarkData(path);
    if (!bookmark) {
        logLine(QStringLiteral("⚠️ [Page3] 북마크 생성 실패: ") + bookmark.error().description);
        return;
    }
    TransferDestination destination;
    destination.id = QUuid::createUuid();
    destination.bookmarkData = *bookmark;
    destination.name = QFileInfo(path).fileName();
    destination.lastKnownPath = path;
    destination.url = path;
    destination.isAccessible = true;
    m_destinations.append(destination);
    emit destinationsChanged();
    m_pathTracker->track(destination.id, path);
    scheduleDestinationsSave();
}

void Page3ViewModel::removeTransferDestination(const QUuid &destinationId)
{
    logEvent(AnalyticsEvent::p3DestinationRemoved);
    const qsizetype index = destinationIndex(destinationId);
    if (index < 0)
        return;
    m_pathTracker->untrack(destinationId);
    m_destinations.removeAt(index);
    emit destinationsChanged();
    scheduleDestinationsSave();
    rebuildAssignedIds();
}

void Page3ViewModel::toggleDestinationExpanded(const QUuid &destinationId)
{
    const qsizetype index = destinationIndex(destinationId);
    if (index < 0)
        return;
    m_destinations[index].isExpanded = !m_destinations[index].isExpanded;
    emit destinationsChanged();
}

bool Page3ViewModel::verifyDestinationFolder(const QUuid &destinationId)
{
    const qsizetype index = destinationIndex(destinationId);
    if (index < 0)
        return false;
    TransferDestination &destination = m_destinations[index];
    if (!destination.isAccessible || destination.isDeleted)
        return false;
    if (QFileInfo(destination.url).isDir())
        return true;
    // Moved or renamed: the tracker saw it, or the bookmark still finds it.
    const DestinationPathTracker::PathCheckResult check = m_pathTracker->checkPath(destinationId);
    std::optional<QString> found;
    if (check.kind == DestinationPathTracker::PathCheckResult::Kind::renamed && QFileInfo(check.newPath).isDir())
        found = check.newPath;
    if (!found) {
        const BookmarkAccess access = resolveAndAccessBookmark(destination.bookmarkData);
        if (access.url && access.accessStarted && QFileInfo(*access.url).isDir())
            found = access.url;
    }
    if (found) {
        applyDestinationURL(index, *found);
        emit destinationsChanged();
        scheduleDestinationsSave();
        return true;
    }
    destination.isAccessible = false;
    destination.isDeleted = true;
    emit destinationsChanged();
    scheduleDestinationsSave();
    return false;
}

void Page3ViewModel::assignFiles(const QList<QUuid> &ids, const QUuid &destinationId)
{
    if (!verifyDestinationFolder(destinationId))
        return;
    const qsizetype index = destinationIndex(destinationId);
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QSet<QUuid> present;
    for (const TransferFileItem &item : std::as_const(m_destinations[index].assignedFiles))
        present.insert(item.id);
    const QSet<QUuid> elsewhere = assignedIdsForCurrentMode();
    bool changed = false;
    for (const FCPMediaFile &file : std::as_const(m_displaySnapshot.flatFiles)) {
        if (!wanted.contains(file.id) || present.contains(file.id) || elsewhere.contains(file.id)
            || m_unreachableSymlinkIds.contains(file.id))
            continue;
        m_destinations[index].assignedFiles.append(TransferFileItem::assigned(file));
        present.insert(file.id);
        changed = true;
    }
    if (changed)
        emit destinationsChanged();
    rebuildAssignedIds();
}

void Page3ViewModel::moveAssignedFiles(const QList<QUuid> &ids, const QUuid &destinationId)
{
    if (!verifyDestinationFolder(destinationId))
        return;
    const QSet<QUuid> moving(ids.cbegin(), ids.cend());
    QList<TransferFileItem> collected;
    for (TransferDestination &destination : m_destinations) {
        QList<TransferFileItem> kept;
        for (const TransferFileItem &item : std::as_const(destination.assignedFiles)) {
            if (moving.contains(item.id))
                collected.append(item);
            else
                kept.append(item);
        }
        destination.assignedFiles = std::move(kept);
    }
    const qsizetype index = destinationIndex(destinationId);
    QSet<QUuid> present;
    for (const TransferFileItem &item : std::as_const(m_destinations[index].assignedFiles))
        present.insert(item.id);
    for (const TransferFileItem &item : std::as_const(collected)) {
        if (present.contains(item.id))
            continue;
        m_destinations[index].assignedFiles.append(item);
        present.insert(item.id);
    }
    emit destinationsChanged();
    rebuildAssignedIds();
}

void Page3ViewModel::unassignFiles(const QList<QUuid> &ids)
{
    const QSet<QUuid> removing(ids.cbegin(), ids.cend());
    bool changed = false;
    for (TransferDestination &destination : m_destinations) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return removing.contains(item.id); })
                   > 0;
    }
    if (changed)
        emit destinationsChanged();
    rebuildAssignedIds();
}

void Page3ViewModel::removeAssignedFile(const QUuid &destinationId, const QUuid &itemId)
{
    const qsizetype index = destinationIndex(destinationId);
    if (index < 0)
        return;
    if (m_destinations[index].assignedFiles.removeIf([&](const TransferFileItem &item) { return item.id == itemId; })
        > 0)
        emit destinationsChanged();
    rebuildAssignedIds();
}

void Page3ViewModel::clearAssignedFiles(const QUuid &destinationId)
{
    const qsizetype index = destinationIndex(destinationId);
    if (index < 0)
        return;
    m_destinations[index].assignedFiles.clear();
    emit destinationsChanged();
    rebuildAssignedIds();
}

void Page3ViewModel::removeSelectedAssignedFiles()
{
    const QSet<QUuid> selected = m_selectedAssignedFiles;
    if (selected.isEmpty())
        return;
    bool changed = false;
    for (TransferDestination &destination : m_destinations) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return selected.contains(item.id); })
                   > 0;
    }
    if (changed)
        emit destinationsChanged();
    // The embed queue is the running embed's list: left alone meanwhile.
    if (m_libraryEmbedState && m_activeTransfer.kind != ActiveTransfer::Kind::externalToLibrary) {
        if (m_libraryEmbedState->queue.removeIf(
                [&](const LibraryEmbedQueueItem &item) { return selected.contains(item.id); })
            > 0)
            emit libraryEmbedStateChanged();
    }
    setSelectedAssignedFiles({});
    rebuildAssignedIds();
}

QSet<QUuid> Page3ViewModel::assignedIdsForCurrentMode() const
{
    switch (m_services.preferences.page3DestinationMode()) {
    case Page3DestinationMode::none:
        return {};
    case Page3DestinationMode::libraryEmbed:
        return m_embedAssignedIds;
    case Page3DestinationMode::transfer:
        return m_transferAssignedIds;
    case Page3DestinationMode::externalToExternal:
        return m_externalAssignedIds;
    }
    return {};
}

void Page3ViewModel::rebuildAssignedIds(std::optional<Page3DestinationMode> mode)
{
    QSet<QUuid> transfer;
    QList<QUuid> transferOrder;
    for (const TransferDestination &destination : std::as_const(m_destinations)) {
        for (const TransferFileItem &item : destination.assignedFiles) {
            transfer.insert(item.id);
            transferOrder.append(item.id);
        }
    }
    QSet<QUuid> embed;
    QList<QUuid> embedOrder;
    if (m_libraryEmbedState) {
        for (const LibraryEmbedQueueItem &item : m_libraryEmbedState->queue) {
            embed.insert(item.id);
            embedOrder.append(item.id);
        }
    }
    QSet<QUuid> external;
    QList<QUuid> externalOrder;
    for (const Page3ExternalDestination &destination : std::as_const(m_externalDestinations)) {
        for (const ExternalTransferItem &item : destination.assignedItems) {
            external.insert(item.id);
            externalOrder.append(item.id);
        }
    }
    assignIfChanged(m_transferAssignedIds, std::move(transfer), &Page3ViewModel::transferAssignedIdsChanged);
    assignIfChanged(m_embedAssignedIds, std::move(embed), &Page3ViewModel::embedAssignedIdsChanged);
    assignIfChanged(m_externalAssignedIds, std::move(external), &Page3ViewModel::externalAssignedIdsChanged);
    switch (mode.value_or(m_services.preferences.page3DestinationMode())) {
    case Page3DestinationMode::none:
        m_assignedNavigator.setItems({});
        break;
    case Page3DestinationMode::libraryEmbed:
        m_assignedNavigator.setItems(embedOrder);
        break;
    case Page3DestinationMode::transfer:
        m_assignedNavigator.setItems(transferOrder);
        break;
    case Page3DestinationMode::externalToExternal:
        m_assignedNavigator.setItems(externalOrder);
        break;
    }
}

} // namespace rc

// The library-to-folder destinations and the files assigned to them.
#include "pages/management/Page3Assignment.h"

#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "core/PublishedField.h"
#include "fileops/DestinationRefusal.h"
#include "platform/BookmarkData.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

Page3Assignment::Page3Assignment(Services services, Parts parts, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_parts(parts)
{
}

QCoro::Task<> Page3Assignment::addTransferDestination(const QString &folderURL)
{
    m_services.logEvent(AnalyticsEvent::p3DestinationAdded);
    // Named before it reaches the coroutine: GCC 12 destroys a temporary
    // passed to a coroutine's by-value parameter twice.
    const QString path = QFileInfo(folderURL).absoluteFilePath();
    return addTransferDestinationInOrder(path);
}

QCoro::Task<> Page3Assignment::addTransferDestinationInOrder(QString path)
{
    QPointer<Page3Assignment> self(this);
    // A new card takes its turn with the assignments: one asked after the
    // add finds the card, and cards appear in the order they were added.
    const std::shared_ptr<AsyncSemaphore> order = m_assignmentOrder;
    const bool granted = co_await order->wait();
    (void)granted;
    const auto known = [this](const QString &url) {
        return std::any_of(m_parts.folders.destinations().cbegin(), m_parts.folders.destinations().cend(),
                           [&url](const TransferDestination &destination) { return destination.url == url; });
    };
    if (!self || known(path)) {
        order->signal();
        co_return;
    }
    Page3DestinationFolders::BookmarkMaker create = m_parts.folders.destinationBookmarkMaker();
    // The folder is judged by what it really is (links and ".." resolved),
    // then bookmarked; both read the disk, which on a slow or sleeping drive
    // can take long: on the utility pool, which the page model waits for.
    struct Judged {
        std::optional<DestinationRefusal> refusal;
        std::expected<QByteArray, platform::BookmarkError> bookmark = std::unexpected(platform::BookmarkError{});
    };
    QFuture<Judged> creating = QtConcurrent::run(&m_services.utilityPool, [create, path] {
        Judged judged;
        judged.refusal = refusedDestination(path);
        if (!judged.refusal)
            judged.bookmark = create(path);
        return judged;
    });
    const Judged judged = co_await creating;
    const std::expected<QByteArray, platform::BookmarkError> &bookmark = judged.bookmark;
    if (!self) {
        order->signal();
        co_return;
    }
    if (judged.refusal) {
        logLine(QStringLiteral("🚫 [Page3] 목적지 거부: ") + path);
        m_parts.activity.setTransferError(judged.refusal->message());
    } else if (!bookmark) {
        logLine(QStringLiteral("⚠️ [Page3] 북마크 생성 실패: ") + bookmark.error().description);
    } else if (!known(path)) {
        TransferDestination destination;
        destination.id = QUuid::createUuid();
        destination.bookmarkData = *bookmark;
        destination.name = QFileInfo(path).fileName();
        destination.lastKnownPath = path;
        destination.url = path;
        destination.isAccessible = true;
        m_parts.folders.destinationsForEdit().append(destination);
        m_parts.folders.announceDestinations();
        m_parts.folders.pathTracker().track(destination.id, path);
        m_parts.folders.scheduleDestinationsSave();
    }
    order->signal();
}

void Page3Assignment::removeTransferDestination(const QUuid &destinationId)
{
    m_services.logEvent(AnalyticsEvent::p3DestinationRemoved);
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_parts.folders.pathTracker().untrack(destinationId);
    m_parts.folders.destinationsForEdit().removeAt(index);
    m_parts.folders.announceDestinations();
    m_parts.folders.scheduleDestinationsSave();
    rebuildAssignedIds();
}

void Page3Assignment::toggleDestinationExpanded(const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_parts.folders.destinationsForEdit()[index].isExpanded = !m_parts.folders.destinationsForEdit()[index].isExpanded;
    m_parts.folders.announceDestinations();
}

QCoro::Task<> Page3Assignment::inAssignmentOrder(std::optional<QUuid> checkedDestinationId,
                                                  std::function<void()> then)
{
    QPointer<Page3Assignment> self(this);
    const std::shared_ptr<AsyncSemaphore> order = m_assignmentOrder;
    const bool granted = co_await order->wait();
    (void)granted;
    // (A wait, never inside a condition: GCC 12 miscompiles that.)
    bool present = self != nullptr;
    if (self && checkedDestinationId) {
        const bool there = co_await self->m_parts.polling.verifyDestinationFolder(*checkedDestinationId);
        present = there;
    }
    if (self && present)
        then();
    order->signal();
}

// Each caller names what it hands in: GCC 12 destroys a temporary passed to
// a coroutine's by-value parameter twice.
QCoro::Task<> Page3Assignment::assignFiles(QList<QUuid> ids, QUuid destinationId)
{
    std::function<void()> apply = [this, ids, destinationId] { applyAssignment(ids, destinationId); };
    const std::optional<QUuid> checked = destinationId;
    return inAssignmentOrder(checked, std::move(apply));
}

QCoro::Task<> Page3Assignment::moveAssignedFiles(QList<QUuid> ids, QUuid destinationId)
{
    std::function<void()> apply = [this, ids, destinationId] { applyMove(ids, destinationId); };
    const std::optional<QUuid> checked = destinationId;
    return inAssignmentOrder(checked, std::move(apply));
}

QCoro::Task<> Page3Assignment::unassignFiles(QList<QUuid> ids)
{
    // Checks nothing, but waits its turn: a drop back after a drop on a card
    // whose check is still out must not be undone by it.
    std::function<void()> apply = [this, ids] { applyUnassignment(ids); };
    const std::optional<QUuid> unchecked;
    return inAssignmentOrder(unchecked, std::move(apply));
}

void Page3Assignment::applyAssignment(const QList<QUuid> &ids, const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QSet<QUuid> present;
    for (const TransferFileItem &item : std::as_const(m_parts.folders.destinations()[index].assignedFiles))
        present.insert(item.id);
    const QSet<QUuid> elsewhere = assignedIdsForCurrentMode();
    bool changed = false;
    for (const FCPMediaFile &file : std::as_const(m_parts.displayList.displaySnapshot().flatFiles)) {
        if (!wanted.contains(file.id) || present.contains(file.id) || elsewhere.contains(file.id)
            || m_parts.links.unreachableSymlinkIds().contains(file.id))
            continue;
        m_parts.folders.destinationsForEdit()[index].assignedFiles.append(TransferFileItem::assigned(file));
        present.insert(file.id);
        changed = true;
    }
    if (changed)
        m_parts.folders.announceDestinations();
    rebuildAssignedIds();
}

void Page3Assignment::applyMove(const QList<QUuid> &ids, const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    const QSet<QUuid> moving(ids.cbegin(), ids.cend());
    QList<TransferFileItem> collected;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        const bool arrives = destination.id != destinationId;
        QList<TransferFileItem> kept;
        for (const TransferFileItem &item : std::as_const(destination.assignedFiles)) {
            if (!moving.contains(item.id)) {
                kept.append(item);
                continue;
            }
            collected.append(item);
            // Its mark told of the other card's folder: nothing was copied
            // to this one yet.
            if (arrives)
                collected.last().status = TransferFileStatus::pending();
        }
        destination.assignedFiles = std::move(kept);
    }
    QSet<QUuid> present;
    for (const TransferFileItem &item : std::as_const(m_parts.folders.destinations()[index].assignedFiles))
        present.insert(item.id);
    for (const TransferFileItem &item : std::as_const(collected)) {
        if (present.contains(item.id))
            continue;
        m_parts.folders.destinationsForEdit()[index].assignedFiles.append(item);
        present.insert(item.id);
    }
    m_parts.folders.announceDestinations();
    rebuildAssignedIds();
}

void Page3Assignment::dropAssignmentsOfTheLibraryLeft()
{
    // The cards hold the files of the library that was shown: run from
    // another library's page they would act on files it does not list. A
    // card that is running keeps its files until its run ends.
    const ActiveTransfer &active = m_parts.activity.activeTransfer();
    bool changed = false;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        if (active == ActiveTransfer::libraryToExternal(destination.id) || destination.assignedFiles.isEmpty())
            continue;
        destination.assignedFiles.clear();
        changed = true;
    }
    if (changed)
        m_parts.folders.announceDestinations();
    bool externalChanged = false;
    for (Page3ExternalDestination &destination : m_parts.folders.externalDestinationsForEdit()) {
        if (active == ActiveTransfer::externalToExternal(destination.id) || destination.assignedItems.isEmpty())
            continue;
        destination.assignedItems.clear();
        externalChanged = true;
    }
    if (externalChanged)
        m_parts.folders.announceExternalDestinations();
    if (changed || externalChanged)
        rebuildAssignedIds();
}

void Page3Assignment::applyUnassignment(const QList<QUuid> &ids)
{
    const QSet<QUuid> removing(ids.cbegin(), ids.cend());
    bool changed = false;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return removing.contains(item.id); })
                   > 0;
    }
    if (changed)
        m_parts.folders.announceDestinations();
    rebuildAssignedIds();
}

void Page3Assignment::removeAssignedFile(const QUuid &destinationId, const QUuid &itemId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    QList<TransferFileItem> &files = m_parts.folders.destinationsForEdit()[index].assignedFiles;
    if (files.removeIf([&](const TransferFileItem &item) { return item.id == itemId; }) > 0)
        m_parts.folders.announceDestinations();
    rebuildAssignedIds();
}

void Page3Assignment::clearAssignedFiles(const QUuid &destinationId)
{
    const qsizetype index = m_parts.folders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_parts.folders.destinationsForEdit()[index].assignedFiles.clear();
    m_parts.folders.announceDestinations();
    rebuildAssignedIds();
}

void Page3Assignment::removeSelectedAssignedFiles()
{
    const QSet<QUuid> selected = m_parts.selection.selectedAssignedFiles();
    if (selected.isEmpty())
        return;
    bool changed = false;
    for (TransferDestination &destination : m_parts.folders.destinationsForEdit()) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return selected.contains(item.id); })
                   > 0;
    }
    if (changed)
        m_parts.folders.announceDestinations();
    m_parts.embedQueue.dropFromQueue(selected);
    m_parts.selection.setSelectedAssignedFiles({});
    rebuildAssignedIds();
}

QSet<QUuid> Page3Assignment::assignedIdsForCurrentMode() const
{
    switch (m_services.preferences.page3DestinationMode()) {
    case DestinationPanelMode::none:
        return {};
    case DestinationPanelMode::libraryEmbed:
        return m_embedAssignedIds;
    case DestinationPanelMode::transfer:
        return m_transferAssignedIds;
    case DestinationPanelMode::externalToExternal:
        return m_externalAssignedIds;
    }
    return {};
}

void Page3Assignment::rebuildAssignedIds(std::optional<DestinationPanelMode> mode)
{
    QSet<QUuid> transfer;
    QList<QUuid> transferOrder;
    for (const TransferDestination &destination : std::as_const(m_parts.folders.destinations())) {
        for (const TransferFileItem &item : destination.assignedFiles) {
            transfer.insert(item.id);
            transferOrder.append(item.id);
        }
    }
    QSet<QUuid> embed;
    QList<QUuid> embedOrder;
    if (m_parts.embedQueue.libraryEmbedState()) {
        for (const LibraryEmbedQueueItem &item : m_parts.embedQueue.libraryEmbedState()->queue) {
            embed.insert(item.id);
            embedOrder.append(item.id);
        }
    }
    QSet<QUuid> external;
    QList<QUuid> externalOrder;
    for (const Page3ExternalDestination &destination : std::as_const(m_parts.folders.externalDestinations())) {
        for (const ExternalTransferItem &item : destination.assignedItems) {
            external.insert(item.id);
            externalOrder.append(item.id);
        }
    }
    publishIfChanged(this, m_transferAssignedIds, std::move(transfer), &Page3Assignment::transferAssignedIdsChanged);
    publishIfChanged(this, m_embedAssignedIds, std::move(embed), &Page3Assignment::embedAssignedIdsChanged);
    publishIfChanged(this, m_externalAssignedIds, std::move(external), &Page3Assignment::externalAssignedIdsChanged);
    switch (mode.value_or(m_services.preferences.page3DestinationMode())) {
    case DestinationPanelMode::none:
        m_parts.keyboard.assignedNavigator().setItems({});
        break;
    case DestinationPanelMode::libraryEmbed:
        m_parts.keyboard.assignedNavigator().setItems(embedOrder);
        break;
    case DestinationPanelMode::transfer:
        m_parts.keyboard.assignedNavigator().setItems(transferOrder);
        break;
    case DestinationPanelMode::externalToExternal:
        m_parts.keyboard.assignedNavigator().setItems(externalOrder);
        break;
    }
}

} // namespace rc

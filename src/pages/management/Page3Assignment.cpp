// The library-to-folder destinations and the files assigned to them.
#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "fileops/DestinationRefusal.h"
#include "platform/BookmarkData.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

QCoro::Task<> Page3ViewModel::addTransferDestination(const QString &folderURL)
{
    logEvent(AnalyticsEvent::p3DestinationAdded);
    // Named before it reaches the coroutine: GCC 12 destroys a temporary
    // passed to a coroutine's by-value parameter twice.
    const QString path = QFileInfo(folderURL).absoluteFilePath();
    return addTransferDestinationInOrder(path);
}

QCoro::Task<> Page3ViewModel::addTransferDestinationInOrder(QString path)
{
    QPointer<Page3ViewModel> self(this);
    // A new card takes its turn with the assignments: one asked after the
    // add finds the card, and cards appear in the order they were added.
    const std::shared_ptr<AsyncSemaphore> order = m_assignmentOrder;
    const bool granted = co_await order->wait();
    (void)granted;
    const auto known = [this](const QString &url) {
        return std::any_of(m_destinationFolders.destinations().cbegin(), m_destinationFolders.destinations().cend(),
                           [&url](const TransferDestination &destination) { return destination.url == url; });
    };
    if (!self || known(path)) {
        order->signal();
        co_return;
    }
    Page3DestinationFolders::BookmarkMaker create = m_destinationFolders.destinationBookmarkMaker();
    // The folder is judged by what it really is (links and ".." resolved),
    // then bookmarked; both read the disk, which on a slow or sleeping drive
    // can take long: on the model's pool, which the model waits for.
    struct Judged {
        std::optional<DestinationRefusal> refusal;
        std::expected<QByteArray, platform::BookmarkError> bookmark = std::unexpected(platform::BookmarkError{});
    };
    QFuture<Judged> creating = QtConcurrent::run(&m_utilityPool, [create, path] {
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
        m_transferActivity.setTransferError(judged.refusal->message());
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
        m_destinationFolders.destinationsForEdit().append(destination);
        m_destinationFolders.announceDestinations();
        m_destinationFolders.pathTracker().track(destination.id, path);
        m_destinationFolders.scheduleDestinationsSave();
    }
    order->signal();
}

void Page3ViewModel::removeTransferDestination(const QUuid &destinationId)
{
    logEvent(AnalyticsEvent::p3DestinationRemoved);
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_destinationFolders.pathTracker().untrack(destinationId);
    m_destinationFolders.destinationsForEdit().removeAt(index);
    m_destinationFolders.announceDestinations();
    m_destinationFolders.scheduleDestinationsSave();
    rebuildAssignedIds();
}

void Page3ViewModel::toggleDestinationExpanded(const QUuid &destinationId)
{
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_destinationFolders.destinationsForEdit()[index].isExpanded = !m_destinationFolders.destinationsForEdit()[index].isExpanded;
    m_destinationFolders.announceDestinations();
}

QCoro::Task<> Page3ViewModel::inAssignmentOrder(std::optional<QUuid> checkedDestinationId,
                                                 std::function<void(Page3ViewModel &)> then)
{
    QPointer<Page3ViewModel> self(this);
    const std::shared_ptr<AsyncSemaphore> order = m_assignmentOrder;
    const bool granted = co_await order->wait();
    (void)granted;
    // (A wait, never inside a condition: GCC 12 miscompiles that.)
    bool present = self != nullptr;
    if (self && checkedDestinationId) {
        const bool there = co_await self->m_destinationPolling.verifyDestinationFolder(*checkedDestinationId);
        present = there;
    }
    if (self && present)
        then(*self);
    order->signal();
}

// Each caller names what it hands in: GCC 12 destroys a temporary passed to
// a coroutine's by-value parameter twice.
QCoro::Task<> Page3ViewModel::assignFiles(QList<QUuid> ids, QUuid destinationId)
{
    std::function<void(Page3ViewModel &)> apply = [ids, destinationId](Page3ViewModel &model) {
        model.applyAssignment(ids, destinationId);
    };
    const std::optional<QUuid> checked = destinationId;
    return inAssignmentOrder(checked, std::move(apply));
}

QCoro::Task<> Page3ViewModel::moveAssignedFiles(QList<QUuid> ids, QUuid destinationId)
{
    std::function<void(Page3ViewModel &)> apply = [ids, destinationId](Page3ViewModel &model) {
        model.applyMove(ids, destinationId);
    };
    const std::optional<QUuid> checked = destinationId;
    return inAssignmentOrder(checked, std::move(apply));
}

QCoro::Task<> Page3ViewModel::unassignFiles(QList<QUuid> ids)
{
    // Checks nothing, but waits its turn: a drop back after a drop on a card
    // whose check is still out must not be undone by it.
    std::function<void(Page3ViewModel &)> apply = [ids](Page3ViewModel &model) { model.applyUnassignment(ids); };
    const std::optional<QUuid> unchecked;
    return inAssignmentOrder(unchecked, std::move(apply));
}

void Page3ViewModel::applyAssignment(const QList<QUuid> &ids, const QUuid &destinationId)
{
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QSet<QUuid> present;
    for (const TransferFileItem &item : std::as_const(m_destinationFolders.destinations()[index].assignedFiles))
        present.insert(item.id);
    const QSet<QUuid> elsewhere = assignedIdsForCurrentMode();
    bool changed = false;
    for (const FCPMediaFile &file : std::as_const(m_displayList.displaySnapshot().flatFiles)) {
        if (!wanted.contains(file.id) || present.contains(file.id) || elsewhere.contains(file.id)
            || m_linkStates.unreachableSymlinkIds().contains(file.id))
            continue;
        m_destinationFolders.destinationsForEdit()[index].assignedFiles.append(TransferFileItem::assigned(file));
        present.insert(file.id);
        changed = true;
    }
    if (changed)
        m_destinationFolders.announceDestinations();
    rebuildAssignedIds();
}

void Page3ViewModel::applyMove(const QList<QUuid> &ids, const QUuid &destinationId)
{
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    const QSet<QUuid> moving(ids.cbegin(), ids.cend());
    QList<TransferFileItem> collected;
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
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
    for (const TransferFileItem &item : std::as_const(m_destinationFolders.destinations()[index].assignedFiles))
        present.insert(item.id);
    for (const TransferFileItem &item : std::as_const(collected)) {
        if (present.contains(item.id))
            continue;
        m_destinationFolders.destinationsForEdit()[index].assignedFiles.append(item);
        present.insert(item.id);
    }
    m_destinationFolders.announceDestinations();
    rebuildAssignedIds();
}

void Page3ViewModel::dropAssignmentsOfTheLibraryLeft()
{
    // The cards hold the files of the library that was shown: run from
    // another library's page they would act on files it does not list. A
    // card that is running keeps its files until its run ends.
    bool changed = false;
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
        if (m_transferActivity.activeTransfer() == ActiveTransfer::libraryToExternal(destination.id) || destination.assignedFiles.isEmpty())
            continue;
        destination.assignedFiles.clear();
        changed = true;
    }
    if (changed)
        m_destinationFolders.announceDestinations();
    bool externalChanged = false;
    for (Page3ExternalDestination &destination : m_destinationFolders.externalDestinationsForEdit()) {
        if (m_transferActivity.activeTransfer() == ActiveTransfer::externalToExternal(destination.id) || destination.assignedItems.isEmpty())
            continue;
        destination.assignedItems.clear();
        externalChanged = true;
    }
    if (externalChanged)
        m_destinationFolders.announceExternalDestinations();
    if (changed || externalChanged)
        rebuildAssignedIds();
}

void Page3ViewModel::applyUnassignment(const QList<QUuid> &ids)
{
    const QSet<QUuid> removing(ids.cbegin(), ids.cend());
    bool changed = false;
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return removing.contains(item.id); })
                   > 0;
    }
    if (changed)
        m_destinationFolders.announceDestinations();
    rebuildAssignedIds();
}

void Page3ViewModel::removeAssignedFile(const QUuid &destinationId, const QUuid &itemId)
{
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    if (m_destinationFolders.destinationsForEdit()[index].assignedFiles.removeIf([&](const TransferFileItem &item) { return item.id == itemId; })
        > 0)
        m_destinationFolders.announceDestinations();
    rebuildAssignedIds();
}

void Page3ViewModel::clearAssignedFiles(const QUuid &destinationId)
{
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index < 0)
        return;
    m_destinationFolders.destinationsForEdit()[index].assignedFiles.clear();
    m_destinationFolders.announceDestinations();
    rebuildAssignedIds();
}

void Page3ViewModel::removeSelectedAssignedFiles()
{
    const QSet<QUuid> selected = m_selection.selectedAssignedFiles();
    if (selected.isEmpty())
        return;
    bool changed = false;
    for (TransferDestination &destination : m_destinationFolders.destinationsForEdit()) {
        changed |= destination.assignedFiles.removeIf(
                       [&](const TransferFileItem &item) { return selected.contains(item.id); })
                   > 0;
    }
    if (changed)
        m_destinationFolders.announceDestinations();
    m_embedQueue.dropFromQueue(selected);
    m_selection.setSelectedAssignedFiles({});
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
    for (const TransferDestination &destination : std::as_const(m_destinationFolders.destinations())) {
        for (const TransferFileItem &item : destination.assignedFiles) {
            transfer.insert(item.id);
            transferOrder.append(item.id);
        }
    }
    QSet<QUuid> embed;
    QList<QUuid> embedOrder;
    if (m_embedQueue.libraryEmbedState()) {
        for (const LibraryEmbedQueueItem &item : m_embedQueue.libraryEmbedState()->queue) {
            embed.insert(item.id);
            embedOrder.append(item.id);
        }
    }
    QSet<QUuid> external;
    QList<QUuid> externalOrder;
    for (const Page3ExternalDestination &destination : std::as_const(m_destinationFolders.externalDestinations())) {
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
        m_keyboard.assignedNavigator().setItems({});
        break;
    case Page3DestinationMode::libraryEmbed:
        m_keyboard.assignedNavigator().setItems(embedOrder);
        break;
    case Page3DestinationMode::transfer:
        m_keyboard.assignedNavigator().setItems(transferOrder);
        break;
    case Page3DestinationMode::externalToExternal:
        m_keyboard.assignedNavigator().setItems(externalOrder);
        break;
    }
}

} // namespace rc

#include "pages/management/views/Page3DropRouting.h"

#include "appservices/AppPreferences.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"

namespace rc::page3 {

namespace {

// The ids of the running destination leave neither their list nor get
// moved into it: its rows and live statuses belong to that run.
QList<QUuid> withoutRunningDestination(const Page3DropActions &actions, const QList<QUuid> &ids)
{
    const std::optional<QUuid> running = actions.runningDestinationId();
    if (!running)
        return ids;
    const QSet<QUuid> locked = actions.idsOnDestination(*running);
    QList<QUuid> kept;
    for (const QUuid &id : ids)
        if (!locked.contains(id))
            kept.append(id);
    return kept;
}

} // namespace

bool dropOnCard(Page3DropActions &actions, const CardDropTarget &card, const QList<QUuid> &ids)
{
    if (!card.isAccessible || card.isDeleted)
        return false;
    const std::optional<QUuid> running = actions.runningDestinationId();
    if (running && *running == card.destinationId)
        return true; // accepted, and the running list stays as it is
    const QList<QUuid> usable = withoutRunningDestination(actions, ids);
    const QSet<QUuid> assigned = actions.assignedIds(actions.destinationMode());
    QList<QUuid> toMove;
    QList<QUuid> toAssign;
    for (const QUuid &id : usable)
        (assigned.contains(id) ? toMove : toAssign).append(id);
    if (!toMove.isEmpty())
        actions.moveAssignedFiles(toMove, card.destinationId);
    if (!toAssign.isEmpty())
        actions.assignFiles(toAssign, card.destinationId);
    return true;
}

void dropOnMediaList(Page3DropActions &actions, const QList<QUuid> &ids)
{
    const DestinationPanelMode mode = actions.destinationMode();
    const QSet<QUuid> assigned = actions.assignedIds(mode);
    QList<QUuid> taken;
    for (const QUuid &id : withoutRunningDestination(actions, ids))
        if (assigned.contains(id))
            taken.append(id);
    if (taken.isEmpty())
        return;
    switch (mode) {
    case DestinationPanelMode::none:
        return;
    case DestinationPanelMode::transfer:
        actions.unassignFiles(taken);
        return;
    case DestinationPanelMode::libraryEmbed:
        actions.removeFromEmbedQueue(taken);
        return;
    case DestinationPanelMode::externalToExternal:
        actions.removeFromExternalDestinations(taken);
        return;
    }
}

namespace {

class ModelDropActions final : public Page3DropActions
{
public:
    ModelDropActions(Page3ViewModel &model, AppPreferences &preferences)
        : m_model(model)
        , m_preferences(preferences)
    {
    }
    DestinationPanelMode destinationMode() const override
    {
        return m_preferences.page3DestinationMode();
    }
    QSet<QUuid> assignedIds(DestinationPanelMode mode) const override
    {
        switch (mode) {
        case DestinationPanelMode::none:
            return {};
        case DestinationPanelMode::libraryEmbed:
            return m_model.assignment().embedAssignedIds();
        case DestinationPanelMode::transfer:
            return m_model.assignment().transferAssignedIds();
        case DestinationPanelMode::externalToExternal:
            return m_model.assignment().externalAssignedIds();
        }
        return {};
    }
    std::optional<QUuid> runningDestinationId() const override
    {
        const ActiveTransfer &active = m_model.transferActivity().activeTransfer();
        if (!active.carriesDestination())
            return std::nullopt;
        return active.destinationId;
    }
    QSet<QUuid> idsOnDestination(const QUuid &destinationId) const override
    {
        QSet<QUuid> ids;
        if (const TransferDestination *destination = m_model.destinationFolders().destination(destinationId))
            for (const TransferFileItem &item : destination->assignedFiles)
                ids.insert(item.id);
        if (const Page3ExternalDestination *destination =
                m_model.destinationFolders().externalDestination(destinationId))
            for (const ExternalTransferItem &item : destination->assignedItems)
                ids.insert(item.id);
        return ids;
    }
    void assignFiles(const QList<QUuid> &ids, const QUuid &destinationId) override
    {
        m_model.assignment().assignFiles(ids, destinationId); // detached: applied once the card's folder is checked
    }
    void moveAssignedFiles(const QList<QUuid> &ids, const QUuid &destinationId) override
    {
        m_model.assignment().moveAssignedFiles(ids, destinationId); // detached, as above
    }
    void unassignFiles(const QList<QUuid> &ids) override
    {
        m_model.assignment().unassignFiles(ids); // detached: after the drops still being checked
    }
    void removeFromEmbedQueue(const QList<QUuid> &ids) override
    {
        std::optional<LibraryEmbedQueueState> state = m_model.embedQueue().libraryEmbedState();
        if (!state || m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary)
            return;
        const QSet<QUuid> gone(ids.cbegin(), ids.cend());
        const qsizetype before = state->queue.size();
        state->queue.removeIf([&](const LibraryEmbedQueueItem &item) { return gone.contains(item.id); });
        if (state->queue.size() == before)
            return;
        m_model.embedQueue().setLibraryEmbedState(std::move(state));
        m_model.assignment().rebuildAssignedIds();
    }
    void removeFromExternalDestinations(const QList<QUuid> &ids) override
    {
        if (m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::externalToExternal)
            return;
        const QSet<QUuid> gone(ids.cbegin(), ids.cend());
        QList<Page3ExternalDestination> destinations = m_model.destinationFolders().externalDestinations();
        bool changed = false;
        for (Page3ExternalDestination &destination : destinations)
            changed |= destination.assignedItems.removeIf(
                           [&](const ExternalTransferItem &item) { return gone.contains(item.id); })
                       > 0;
        if (!changed)
            return;
        m_model.destinationFolders().setExternalDestinations(std::move(destinations));
        m_model.assignment().rebuildAssignedIds();
    }

private:
    Page3ViewModel &m_model;
    AppPreferences &m_preferences;
};

} // namespace

std::unique_ptr<Page3DropActions> dropActionsFor(Page3ViewModel &model, AppPreferences &preferences)
{
    return std::make_unique<ModelDropActions>(model, preferences);
}

} // namespace rc::page3

#pragma once

#include "appservices/DestinationPanelMode.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace rc {

class AppPreferences;
class Page3ViewModel;

// What page 3's drop targets read and call of the page model. The views go
// through it so that the routing of a drop is one testable piece; the
// process's form forwards to Page3ViewModel.
class Page3DropActions
{
public:
    virtual ~Page3DropActions() = default;
    virtual DestinationPanelMode destinationMode() const = 0;
    virtual QSet<QUuid> assignedIds(DestinationPanelMode mode) const = 0;
    // The destination whose run is going on (library-to-folder or
    // external-to-external); nothing otherwise.
    virtual std::optional<QUuid> runningDestinationId() const = 0;
    // The ids on one destination's list (transfer or external).
    virtual QSet<QUuid> idsOnDestination(const QUuid &destinationId) const = 0;
    virtual void assignFiles(const QList<QUuid> &ids, const QUuid &destinationId) = 0;
    virtual void moveAssignedFiles(const QList<QUuid> &ids, const QUuid &destinationId) = 0;
    virtual void unassignFiles(const QList<QUuid> &ids) = 0;
    virtual void removeFromEmbedQueue(const QList<QUuid> &ids) = 0;
    virtual void removeFromExternalDestinations(const QList<QUuid> &ids) = 0;
};

namespace page3 {

struct CardDropTarget {
    QUuid destinationId;
    bool isAccessible = false;
    bool isDeleted = false;
};

// A drop on a transfer card: false (refused) for an offline or deleted card.
// Ids already assigned in the current mode are moved first, the new ones
// assigned second, both in the payload's order. While a destination's run
// goes on its list stays as it is: a drop on it moves nothing in, and ids
// on it are skipped wherever they are dropped.
bool dropOnCard(Page3DropActions &actions, const CardDropTarget &card, const QList<QUuid> &ids);

// A drop back on the media list takes the ids that the current mode has
// assigned out of that mode's destinations (transfer cards, the embed queue
// or the external folders); ids of a running destination stay.
void dropOnMediaList(Page3DropActions &actions, const QList<QUuid> &ids);

// The process's drop actions over the page model and the preferences' mode.
std::unique_ptr<Page3DropActions> dropActionsFor(Page3ViewModel &model, AppPreferences &preferences);

} // namespace page3
} // namespace rc

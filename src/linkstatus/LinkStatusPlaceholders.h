#pragma once

#include "model/LibrarySortOrder.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"
#include "relink/RelinkTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace rc {

// Each link's state from the load's id sets: unmounted wins over missing.
QHash<QUuid, LinkResolutionState> resolutionStatesOf(const QList<FCPMediaFile> &links, const QSet<QUuid> &brokenIds,
                                                     const QSet<QUuid> &unmountedIds);

// The states with each broken link's reason as the one resolution of links
// reads it on disk now: its target missing, of another kind, or its
// destination unreadable. Only the reason is refined: a link the load
// knows as broken stays broken, the others are not looked at. Reads the
// disk: on a worker.
QHash<QUuid, LinkResolutionState> withBrokenReasons(const QList<FCPMediaFile> &links,
                                                    QHash<QUuid, LinkResolutionState> states);

// The light row of one link: the placeholder's display values when the
// snapshot has the link, else those of its recorded target; no places.
LinkStatusEntry makePlaceholderEntry(const FCPMediaFile &link, const QHash<QString, PlaceholderData> &placeholders,
                                     const QHash<QUuid, LinkResolutionState> &states);

// The light rows: the links, then the originals (no places, both indices
// -1), ordered by the sort choice. Pure; any thread.
QList<LinkStatusEntry> buildPlaceholderEntries(const QList<FCPMediaFile> &links, const QList<FCPMediaFile> &originals,
                                               const QHash<QUuid, LinkResolutionState> &states,
                                               const QHash<QString, PlaceholderData> &placeholders,
                                               LibrarySortField field, LibrarySortDirection direction);

} // namespace rc

#pragma once

#include "relink/RelinkTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace rc {

// A place a row can be moved to: on a named volume, seen available, and not
// known to be gone (a path `existence` lacks counts as there).
bool isUsableLocation(const FileLocation &location, const QHash<QString, bool> &existence);

// The first usable copy of the row's file on `volume` (names compared
// exactly), in the order of its places; -1 when there is none.
// A copy in `differing` (standardized paths) holds other content and is passed over.
int firstUsableCopyOn(const LinkStatusEntry &row, const QString &volume, const QHash<QString, bool> &existence,
                      const QSet<QString> &differing = {});

// Points every row whose id is in `ids` at its first usable copy on
// `volume`; a row without one keeps its choice.
void pickVolume(QList<LinkStatusEntry> &rows, const QSet<QUuid> &ids, const QString &volume,
                const QHash<QString, bool> &existence, const QSet<QString> &differing = {});

// Points the visible rows (originals, or links) with a pending choice back
// at their current place. Whether any row changed.
bool resetChoices(QList<LinkStatusEntry> &rows, const QString &searchText, bool originals);

// The ids of the rows the search shows.
QSet<QUuid> visibleIds(const QList<LinkStatusEntry> &rows, const QString &searchText);

} // namespace rc

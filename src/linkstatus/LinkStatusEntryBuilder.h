#pragma once

#include "model/LibrarySortOrder.h"
#include "relink/RelinkTypes.h"
#include "relink/SharedMediaIndex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace rc {

// What the full stage of a load gathered for the rows, by value.
struct LinkStatusBuildInputs {
    QList<FCPMediaFile> links;
    QHash<QUuid, LinkResolutionState> resolutionStates; // absent: healthy
    QHash<QUuid, qint64> measuredSizes;
    QHash<QString, QList<FileLocation>> knownLocations; // by duplicate key
    SharedMediaIndex mediaIndex;
    QStringList mediaFolderRoots; // standardized; empty: every place is kept
    QList<FCPMediaFile> originals;
    LibrarySortField sortField = LibrarySortField::name;
    LibrarySortDirection sortDirection = LibrarySortDirection::ascending;
};

// The full rows of a library: one per link (its own target first among its
// places), one per original (never its own place), each with every known
// copy of its file outside any library bundle and any trash, within the
// registered media folders; links first, then ordered by the sort choice.
// Reads no file (only the volume-name cache). Any thread.
QList<LinkStatusEntry> buildLinkStatusEntries(const LinkStatusBuildInputs &inputs);

// The locations whose file name, lower-cased, is `lowerName`.
QList<FileLocation> locationsMatchingName(const QList<FileLocation> &locations, const QString &lowerName);

} // namespace rc

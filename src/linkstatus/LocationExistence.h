#pragma once

#include "relink/RelinkTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace rc {

// A row's paths as the main thread hands them to the location validation.
struct EntryStringSnapshot {
    QUuid id;
    QString currentTargetPath;
    QStringList locs;
};
// The same paths normalized, off the main thread.
struct NormalizedLocationSnapshot {
    QUuid id;
    QString normalizedTarget;
    QStringList normalizedLocs;
};

QList<EntryStringSnapshot> entryStringSnapshots(const QList<LinkStatusEntry> &rows);

struct NormalizedSnapshots {
    QStringList pathsToCheck; // each once; target paths are not checked
    QList<NormalizedLocationSnapshot> snapshots;
};
NormalizedSnapshots normalizeSnapshots(const QList<EntryStringSnapshot> &snapshots, const QSet<QString> &skip);

// A real file at the path, not a symbolic link (even to an existing file).
bool locationExists(const QString &path);

// Runs `check` over the paths at most `width` at a time. Blocks.
QList<std::pair<QString, bool>> checkPaths(const QStringList &paths, int width, const std::function<bool(const QString &)> &check);

// The rows without the places found missing, for the rows whose snapshot
// still lists as many places as they hold; nothing when no row changed.
std::optional<QList<LinkStatusEntry>> withoutMissingLocations(const QList<LinkStatusEntry> &rows,
                                                              const QList<NormalizedLocationSnapshot> &snapshots,
                                                              const QSet<QString> &missing);

// What the disk says of a link's target: unmounted while its volume is away
// (a path outside the volumes folder always counts as mounted), else missing
// when nothing is there, links followed, or healthy.
LinkResolutionState targetState(const QString &target, const QSet<QString> &mountedNames);
// The state of each target, at most `width` asked at a time. Blocks.
QHash<QString, LinkResolutionState> targetStates(const QStringList &targets, int width,
                                                 const QSet<QString> &mountedNames);

} // namespace rc

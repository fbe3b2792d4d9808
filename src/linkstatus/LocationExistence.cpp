#include "linkstatus/LocationExistence.h"

#include "core/ParallelMap.h"
#include "linkstatus/LinkStatusPaths.h"
#include "linkstatus/LocationDrop.h"
#include "platform/EntryIdentity.h"
#include "platform/MountedVolumes.h"
#include "platform/SymbolicLink.h"
#include "relink/RelinkVolumes.h"

#include <QThreadPool>

#include <algorithm>

namespace rc {

QList<EntryStringSnapshot> entryStringSnapshots(const QList<LinkStatusEntry> &rows)
{
    QList<EntryStringSnapshot> snapshots;
    snapshots.reserve(rows.size());
    for (const LinkStatusEntry &row : rows) {
        EntryStringSnapshot snapshot{row.id, row.currentTargetPath, {}};
        for (const FileLocation &location : row.allLocations)
            snapshot.locs.append(location.absolutePath);
        snapshots.append(snapshot);
    }
    return snapshots;
}

NormalizedSnapshots normalizeSnapshots(const QList<EntryStringSnapshot> &snapshots, const QSet<QString> &skip)
{
    NormalizedSnapshots out;
    QSet<QString> seen;
    for (const EntryStringSnapshot &snapshot : snapshots) {
        NormalizedLocationSnapshot normalized{snapshot.id, normalizedLocationPath(snapshot.currentTargetPath), {}};
        for (const QString &path : snapshot.locs) {
            const QString key = normalizedLocationPath(path);
            normalized.normalizedLocs.append(key);
            if (!skip.contains(key) && !seen.contains(key)) {
                seen.insert(key);
                out.pathsToCheck.append(key);
            }
        }
        out.snapshots.append(normalized);
    }
    return out;
}

bool locationExists(const QString &path)
{
    return !platform::isSymbolicLink(path) && platform::entryExists(path);
}

QList<std::pair<QString, bool>> checkPaths(const QStringList &paths, int width, const std::function<bool(const QString &)> &check)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(width, 1));
    return parallelMapped(
        paths, [&check](const QString &path) { return std::pair<QString, bool>{path, check(path)}; }, &pool);
}

std::optional<QList<LinkStatusEntry>> withoutMissingLocations(const QList<LinkStatusEntry> &rows,
                                                              const QList<NormalizedLocationSnapshot> &snapshots,
                                                              const QSet<QString> &missing)
{
    QHash<QUuid, const NormalizedLocationSnapshot *> byId;
    for (const NormalizedLocationSnapshot &snapshot : snapshots)
        byId.insert(snapshot.id, &snapshot);
    QList<LinkStatusEntry> out = rows;
    bool changed = false;
    for (LinkStatusEntry &row : out) {
        const NormalizedLocationSnapshot *snapshot = byId.value(row.id);
        if (!snapshot || snapshot->normalizedLocs.size() != row.allLocations.size())
            continue;
        QList<FileLocation> kept;
        for (qsizetype i = 0; i < row.allLocations.size(); ++i) {
            if (!missing.contains(snapshot->normalizedLocs[i]))
                kept.append(row.allLocations[i]);
        }
        if (kept.size() == row.allLocations.size())
            continue;
        changed = true;
        keepLocations(row, kept, snapshot->normalizedTarget);
    }
    if (!changed)
        return std::nullopt;
    return out;
}

LinkResolutionState targetState(const QString &target, const QSet<QString> &mountedNames)
{
    if (!platform::isPathVolumeMounted(target, mountedNames))
        return LinkResolutionState::unmounted;
    return platform::existsFollowingLinks(target) ? LinkResolutionState::healthy : LinkResolutionState::missing;
}

QHash<QString, LinkResolutionState> targetStates(const QStringList &targets, int width,
                                                 const QSet<QString> &mountedNames)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(width, 1));
    const auto states = parallelMapped(
        targets, [&mountedNames](const QString &target) { return targetState(target, mountedNames); }, &pool);
    QHash<QString, LinkResolutionState> out;
    out.reserve(targets.size());
    for (qsizetype i = 0; i < targets.size(); ++i)
        out.insert(targets[i], states[i]);
    return out;
}

} // namespace rc

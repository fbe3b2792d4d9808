#include "linkstatus/VolumeDistribution.h"

#include "core/PathNormalizer.h"
#include "core/VolumePaths.h"
#include "linkstatus/TargetVolumeSelection.h"
#include "model/VolumeNames.h"
#include "relink/FixBrokenChoices.h"
#include "relink/RelinkVolumes.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace rc {
namespace {

using Kind = VolumeDistributionItem::Kind;

// The first non-empty path offered for each volume name.
class SamplePaths
{
public:
    void offer(const QString &volume, const QString &path)
    {
        if (!path.isEmpty() && !m_paths.contains(volume))
            m_paths.insert(volume, path);
    }
    void mark(VolumeDistributionItem &item) const
    {
        const auto it = m_paths.constFind(item.label);
        if (it == m_paths.cend())
            return;
        item.isInternal = volumeRootPath(*it) == QStringLiteral("/");
        item.isNetwork = cachedVolumeIsLocal(*it) == std::optional<bool>(false);
    }

private:
    QHash<QString, QString> m_paths;
};

void setNet(VolumeDistributionItem &item)
{
    item.leavingCount = std::max(item.currentCount - item.projectedCount, 0);
    item.arrivingCount = std::max(item.projectedCount - item.currentCount, 0);
}

QString libraryLabel(const std::optional<QString> &libraryPath)
{
    if (!libraryPath)
        return {};
    QString name = libraryPath->mid(libraryPath->lastIndexOf(u'/') + 1);
    if (name.endsWith(QLatin1String(".fcpbundle"), Qt::CaseInsensitive))
        name.chop(10);
    return name;
}

enum class StatusClass { healthy, offline, broken };

StatusClass statusClass(const LinkStatusEntry &row)
{
    if (!row.file.isMissingReference && row.resolutionState == LinkResolutionState::healthy)
        return StatusClass::healthy;
    if (!row.file.isMissingReference && row.resolutionState == LinkResolutionState::unmounted)
        return StatusClass::offline;
    return StatusClass::broken;
}

struct Counters {
    int current = 0, projected = 0, healthy = 0, offline = 0, broken = 0;
    void add(StatusClass status)
    {
        ++current;
        (status == StatusClass::healthy ? healthy : status == StatusClass::offline ? offline : broken) += 1;
    }
};

} // namespace

QList<VolumeDistributionItem> linkStatusVolumeDistribution(const AutoRelinkViewState &state,
                                                           const std::optional<QString> &libraryPath)
{
    const RelinkMode mode = state.relinkMode;
    const QString trimmed = trimmedSearchText(state.searchText);
    QSet<QUuid> movable;
    if (mode == RelinkMode::mediaChange) {
        for (const LinkStatusEntry &row : state.cachedMediaChangeEntries)
            movable.insert(row.id);
    }
    QMap<QString, Counters> volumes; // code-point order of the names
    SamplePaths samples;
    int originals = 0, staying = 0;
    Counters unknownCurrent;
    int projectedUnknown = 0;

    for (const LinkStatusEntry &row : state.linkStatusEntries) {
        const bool visible = matchesSearch(row.file.name, trimmed);
        if (row.isOriginal) {
            if (!visible)
                continue;
            ++originals;
            if (mode == RelinkMode::externalize && row.hasSelectedLocation()) {
                const FileLocation &chosen = row.allLocations[row.selectedLocationIndex];
                if (chosen.volumeName.isEmpty()) {
                    ++projectedUnknown;
                } else {
                    ++volumes[chosen.volumeName].projected;
                    samples.offer(chosen.volumeName, chosen.absolutePath);
                }
            } else {
                ++staying;
            }
            continue;
        }
        if (mode == RelinkMode::externalize)
            continue;
        if (!row.currentVolumeName.isEmpty()) {
            volumes[row.currentVolumeName];
            samples.offer(row.currentVolumeName, row.currentTargetPath);
        }
        if (!visible)
            continue;
        QString projectedVolume = row.currentVolumeName;
        QString projectedPath;
        if (movable.contains(row.id) && row.hasSelectedLocation()) {
            projectedVolume = row.allLocations[row.selectedLocationIndex].volumeName;
            projectedPath = row.allLocations[row.selectedLocationIndex].absolutePath;
        }
        if (row.currentVolumeName.isEmpty()) {
            unknownCurrent.add(statusClass(row));
        } else {
            volumes[row.currentVolumeName].add(statusClass(row));
            samples.offer(row.currentVolumeName, row.currentTargetPath);
        }
        if (projectedVolume.isEmpty()) {
            ++projectedUnknown;
        } else {
            ++volumes[projectedVolume].projected;
            samples.offer(projectedVolume, projectedPath);
        }
    }

    QList<VolumeDistributionItem> items;
    VolumeDistributionItem library;
    library.label = libraryLabel(libraryPath);
    library.kind = Kind::libraryInternal;
    library.currentCount = originals;
    library.originalCount = originals;
    library.projectedCount = staying;
    setNet(library);
    items.append(library);

    QSet<QString> targets;
    const QList<LinkStatusEntry> *offered = mode == RelinkMode::mediaChange   ? &state.cachedMediaChangeEntries
                                            : mode == RelinkMode::externalize ? &state.cachedExternalizeEntries
                                                                              : nullptr;
    if (offered) {
        for (const LinkStatusEntry &row : *offered) {
            for (const FileLocation &location : row.allLocations) {
                if (location.volumeName.isEmpty())
                    continue;
                targets.insert(location.volumeName);
                volumes[location.volumeName];
                samples.offer(location.volumeName, location.absolutePath);
            }
        }
    }
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        VolumeDistributionItem item;
        item.label = it.key();
        item.kind = Kind::volume;
        item.currentCount = it->current;
        item.projectedCount = it->projected;
        item.healthyCount = it->healthy;
        item.offlineCount = it->offline;
        item.brokenCount = it->broken;
        setNet(item);
        item.isProjectionTarget = targets.contains(it.key());
        samples.mark(item);
        items.append(item);
    }
    if (unknownCurrent.current > 0 || projectedUnknown > 0) {
        VolumeDistributionItem unknown;
        unknown.kind = Kind::unknown;
        unknown.currentCount = unknownCurrent.current;
        unknown.projectedCount = projectedUnknown;
        unknown.healthyCount = unknownCurrent.healthy;
        unknown.offlineCount = unknownCurrent.offline;
        unknown.brokenCount = unknownCurrent.broken;
        setNet(unknown);
        items.append(unknown);
    }
    return items;
}

QList<VolumeDistributionItem> fixBrokenVolumeDistribution(const AutoRelinkViewState &state)
{
    struct Gross {
        int broken = 0, offline = 0, leaving = 0, arriving = 0;
    };
    const QString trimmed = trimmedSearchText(state.searchText);
    QMap<QString, Gross> volumes;
    SamplePaths samples;
    QSet<QString> targets;
    int unknownBroken = 0, unknownOffline = 0, unknownLeaving = 0;
    for (const RelinkEntry &row : state.entries) {
        if (!isShown(row, trimmed))
            continue;
        for (const AlternativeCandidate &candidate : row.alternatives) {
            if (candidate.volumeName.isEmpty()
                || (state.fixBrokenMatchedOnly && !isAttributeMatch(row, candidate, state.candidateDurations)))
                continue;
            targets.insert(candidate.volumeName);
            samples.offer(candidate.volumeName, candidate.path);
        }
        // A relative destination names its drive from the link's own folder.
        const QString brokenTarget = absoluteLinkDestination(row.brokenTargetPath, row.brokenFile.url);
        const QString current = volumeNameFromPath(brokenTarget);
        const AlternativeCandidate *chosen = row.chosenAlternative();
        const QString chosenVolume = chosen ? chosen->volumeName : QString();
        const auto arrive = [&] {
            ++volumes[chosenVolume].arriving;
            targets.insert(chosenVolume);
            samples.offer(chosenVolume, chosen->path);
        };
        if (row.status.is(RelinkEntryStatus::Kind::completed) && !chosenVolume.isEmpty()) {
            arrive();
            continue;
        }
        if (current.isEmpty()) {
            ++(row.isOfflineDrive ? unknownOffline : unknownBroken);
        } else {
            ++(row.isOfflineDrive ? volumes[current].offline : volumes[current].broken);
            samples.offer(current, brokenTarget);
        }
        const bool moves = (row.status.is(RelinkEntryStatus::Kind::ready) || row.status.is(RelinkEntryStatus::Kind::relinking))
                           && !chosenVolume.isEmpty();
        if (moves) {
            ++(current.isEmpty() ? unknownLeaving : volumes[current].leaving);
            arrive();
        }
    }
    for (const QString &target : std::as_const(targets))
        volumes[target];
    QList<VolumeDistributionItem> items;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        VolumeDistributionItem item;
        item.label = it.key();
        item.kind = Kind::volume;
        item.currentCount = it->broken + it->offline;
        item.projectedCount = item.currentCount - it->leaving + it->arriving;
        item.brokenCount = it->broken;
        item.offlineCount = it->offline;
        item.leavingCount = it->leaving;
        item.arrivingCount = it->arriving;
        item.isProjectionTarget = targets.contains(it.key());
        samples.mark(item);
        items.append(item);
    }
    if (unknownBroken > 0 || unknownOffline > 0 || unknownLeaving > 0) {
        VolumeDistributionItem unknown;
        unknown.kind = Kind::unknown;
        unknown.currentCount = unknownBroken + unknownOffline;
        unknown.projectedCount = unknown.currentCount - unknownLeaving;
        unknown.brokenCount = unknownBroken;
        unknown.offlineCount = unknownOffline;
        unknown.leavingCount = unknownLeaving;
        items.append(unknown);
    }
    return items;
}

QHash<QString, qint64> candidateVolumeCounts(const QList<LinkStatusEntry> &rows, const AutoRelinkViewState &state)
{
    const QString trimmed = trimmedSearchText(state.searchText);
    QHash<QString, qint64> counts;
    for (const LinkStatusEntry &row : rows) {
        if (!matchesSearch(row.file.name, trimmed))
            continue;
        QSet<QString> names;
        for (const FileLocation &location : row.allLocations) {
            if (isUsableLocation(location, state.locationExistenceMap))
                names.insert(location.volumeName);
        }
        for (const QString &name : std::as_const(names))
            ++counts[name];
    }
    return counts;
}

qint64 distributionDenominator(const AutoRelinkViewState &state, const QList<VolumeDistributionItem> &items)
{
    qint64 libraryCount = 0;
    bool libraryFound = false;
    QHash<QString, qint64> volumeCounts;
    for (const VolumeDistributionItem &item : items) {
        if (item.kind == Kind::libraryInternal && !libraryFound) {
            libraryCount = item.currentCount;
            libraryFound = true;
        } else if (item.kind == Kind::volume) {
            volumeCounts.insert(item.label, item.currentCount);
        }
    }
    const auto largest = [](const QHash<QString, qint64> &a, const QHash<QString, qint64> &b, qint64 floor) {
        qint64 best = floor;
        QSet<QString> names(a.keyBegin(), a.keyEnd());
        names.unite(QSet<QString>(b.keyBegin(), b.keyEnd()));
        for (const QString &name : std::as_const(names))
            best = std::max(best, a.value(name) + b.value(name));
        return best;
    };
    switch (state.relinkMode) {
    case RelinkMode::linkStatus:
        return 0;
    case RelinkMode::externalize: {
        const QHash<QString, qint64> c = candidateVolumeCounts(state.cachedExternalizeEntries, state);
        qint64 best = libraryCount;
        for (auto it = c.cbegin(); it != c.cend(); ++it)
            best = std::max(best, *it + volumeCounts.value(it.key()));
        return best;
    }
    case RelinkMode::mediaChange: {
        const QHash<QString, qint64> c = candidateVolumeCounts(state.cachedMediaChangeEntries, state);
        QSet<QUuid> offered;
        for (const LinkStatusEntry &row : state.cachedMediaChangeEntries)
            offered.insert(row.id);
        const QString trimmed = trimmedSearchText(state.searchText);
        QHash<QString, qint64> s;
        for (const LinkStatusEntry &row : state.linkStatusEntries) {
            if (!row.isOriginal && !offered.contains(row.id) && !row.currentVolumeName.isEmpty()
                && matchesSearch(row.file.name, trimmed))
                ++s[row.currentVolumeName];
        }
        return largest(c, s, libraryCount);
    }
    case RelinkMode::fixBroken: {
        const QString trimmed = trimmedSearchText(state.searchText);
        QHash<QString, qint64> f;
        for (const RelinkEntry &row : state.entries) {
            if (!isShown(row, trimmed))
                continue;
            QSet<QString> names;
            for (const AlternativeCandidate &candidate : row.alternatives) {
                if (!candidate.volumeName.isEmpty()
                    && (!state.fixBrokenMatchedOnly || isAttributeMatch(row, candidate, state.candidateDurations)))
                    names.insert(candidate.volumeName);
            }
            for (const QString &name : std::as_const(names))
                ++f[name];
        }
        return std::max<qint64>(largest(f, volumeCounts, 0), 1);
    }
    }
    return 0;
}

} // namespace rc

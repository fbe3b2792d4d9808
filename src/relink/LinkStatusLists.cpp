#include "relink/LinkStatusLists.h"

#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"
#include "platform/MountedVolumes.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"

#include <QMap>

#include <algorithm>

namespace rc {
namespace {

bool validIndex(int index, qsizetype size)
{
    return index >= 0 && index < size;
}

template<typename Rows>
QList<LinkStatusEntry> shownRows(const Rows &rows, const QString &search)
{
    const QString trimmed = trimmedSearchText(search);
    QList<LinkStatusEntry> shown;
    for (const LinkStatusEntry &row : rows) {
        if (matchesSearch(row.file.name, trimmed))
            shown.append(row);
    }
    return shown;
}

// Plain code-point order of the names (QMap's own).
using VolumeSamples = QMap<QString, std::optional<QString>>;

} // namespace

Tab1DisplayState displayState(const LinkStatusEntry &row)
{
    if (row.isOriginal)
        return Tab1DisplayState::original;
    if (row.file.isMissingReference)
        return Tab1DisplayState::broken;
    switch (row.resolutionState) {
    case LinkResolutionState::healthy:
        return Tab1DisplayState::healthy;
    case LinkResolutionState::unmounted:
        return Tab1DisplayState::offline;
    case LinkResolutionState::missing:
    case LinkResolutionState::incompatible:
    case LinkResolutionState::ambiguous:
        break;
    }
    return Tab1DisplayState::broken;
}

bool isChanged(const LinkStatusEntry &row)
{
    // An index outside allLocations designates no location. A link whose
    // every location was dropped (selected 0, current -1, no locations)
    // chose nothing; counted as a change, it swelled the execute count and
    // its confirmation with links that no run could re-point.
    const auto designated = [&row](int index) {
        return index >= 0 && index < row.allLocations.size() ? index : -1;
    };
    return designated(row.selectedLocationIndex) != designated(row.currentLocationIndex);
}

qint64 rowSize(const LinkStatusEntry &row)
{
    const qint64 size = row.resolvedSizeBytes >= 1 ? row.resolvedSizeBytes : row.file.sizeBytes;
    return std::max<qint64>(size, 0);
}

QList<LinkStatusEntry> mediaChangeEntries(const QList<LinkStatusEntry> &rows, const QHash<QString, bool> &existence)
{
    QList<LinkStatusEntry> out;
    for (const LinkStatusEntry &row : rows) {
        if (row.isOriginal || row.resolutionState == LinkResolutionState::unmounted || row.allLocations.size() < 2)
            continue;
        int usable = 0;
        for (const FileLocation &location : row.allLocations) {
            if (location.isAvailable && existence.value(standardizedPath(location.absolutePath), true))
                ++usable;
        }
        if (usable > 1)
            out.append(row);
    }
    return out;
}

QList<LinkStatusEntry> externalizeEntries(const QList<LinkStatusEntry> &rows)
{
    QList<LinkStatusEntry> out;
    for (const LinkStatusEntry &row : rows) {
        if (row.isOriginal && std::any_of(row.allLocations.cbegin(), row.allLocations.cend(),
                                          [](const FileLocation &l) { return l.isAvailable; }))
            out.append(row);
    }
    return out;
}

QList<LinkStatusEntry> originalEntries(const QList<LinkStatusEntry> &rows)
{
    QList<LinkStatusEntry> out;
    for (const LinkStatusEntry &row : rows) {
        if (row.isOriginal)
            out.append(row);
    }
    return out;
}

LinkStatusCounts computeLinkStatusCounts(const QList<LinkStatusEntry> &rows, const QString &search)
{
    LinkStatusCounts counts;
    for (const LinkStatusEntry &row : shownRows(rows, search)) {
        switch (displayState(row)) {
        case Tab1DisplayState::original:
            ++counts.original;
            break;
        case Tab1DisplayState::healthy:
            ++counts.healthy;
            break;
        case Tab1DisplayState::offline:
            ++counts.offline;
            break;
        case Tab1DisplayState::broken:
            ++counts.broken;
            break;
        }
    }
    return counts;
}

QList<LinkStatusEntry> tab1FilteredEntries(const QList<LinkStatusEntry> &rows, const QSet<Tab1DisplayState> &filter)
{
    if (filter.isEmpty())
        return rows;
    QList<LinkStatusEntry> out;
    for (const LinkStatusEntry &row : rows) {
        if (filter.contains(displayState(row)))
            out.append(row);
    }
    return out;
}

int completedLinkStatusCount(const QList<LinkStatusEntry> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const LinkStatusEntry &r) {
        return r.status.is(RelinkEntryStatus::Kind::completed);
    }));
}

int failedLinkStatusCount(const QList<LinkStatusEntry> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [](const LinkStatusEntry &r) { return r.status.is(RelinkEntryStatus::Kind::failed); }));
}

ExternalizeSummary externalizeSummary(const QList<LinkStatusEntry> &externalizeRows,
                                      const QList<LinkStatusEntry> &originalRows, const QString &search)
{
    ExternalizeSummary summary;
    QHash<QString, int> perVolume;
    QList<QString> volumeOrder;
    for (const LinkStatusEntry &row : shownRows(externalizeRows, search)) {
        if (!isChanged(row))
            continue;
        ++summary.count;
        summary.bytes += rowSize(row);
        if (validIndex(row.selectedLocationIndex, row.allLocations.size())) {
            const QString &volume = row.allLocations[row.selectedLocationIndex].volumeName;
            if (!volume.isEmpty()) {
                if (!perVolume.contains(volume))
                    volumeOrder.append(volume);
                ++perVolume[volume];
            }
        }
    }
    for (const LinkStatusEntry &row : shownRows(originalRows, search))
        summary.originalBytes += rowSize(row);
    QList<std::pair<QString, int>> pairs;
    for (const QString &volume : volumeOrder)
        pairs.append({volume, perVolume.value(volume)});
    sortByCountDescending(pairs);
    for (const auto &[volume, count] : pairs)
        summary.volumes.append(ExternalizeVolumeCount{volume, count});
    return summary;
}

void markBar(VolumeBarItem &bar, const std::optional<QString> &samplePath, const QSet<QString> &mountedNames)
{
    if (!samplePath)
        return;
    bar.isInternal = volumeRootPath(*samplePath) == QStringLiteral("/");
    bar.isNetwork = cachedVolumeIsLocal(*samplePath) == std::optional<bool>(false);
    bar.isOffline = !platform::isPathVolumeMounted(*samplePath, mountedNames);
}

QList<VolumeBarItem> externalizeVolumeBars(const QList<LinkStatusEntry> &externalizeRows, const QString &search,
                                           const QSet<QString> &mountedNames)
{
    const QList<LinkStatusEntry> shown = shownRows(externalizeRows, search);
    VolumeSamples volumes;
    QHash<QString, int> selected;
    for (const LinkStatusEntry &row : shown) {
        for (const FileLocation &location : row.allLocations) {
            if (location.volumeName.isEmpty())
                continue;
            std::optional<QString> &sample = volumes[location.volumeName];
            if (!sample && !location.absolutePath.isEmpty())
                sample = location.absolutePath;
        }
        if (validIndex(row.selectedLocationIndex, row.allLocations.size())) {
            const QString &volume = row.allLocations[row.selectedLocationIndex].volumeName;
            if (!volume.isEmpty())
                ++selected[volume];
        }
    }
    QList<VolumeBarItem> bars;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        VolumeBarItem bar;
        bar.volumeName = it.key();
        bar.selectedCount = selected.value(it.key(), 0);
        markBar(bar, it.value(), mountedNames);
        bars.append(bar);
    }
    return bars;
}

QList<VolumeBarItem> linkStatusVolumeBars(const QList<LinkStatusEntry> &mediaChangeRows, const QString &search,
                                          const QSet<QString> &mountedNames)
{
    const QList<LinkStatusEntry> shown = shownRows(mediaChangeRows, search);
    if (shown.isEmpty())
        return {};
    VolumeSamples volumes;
    QHash<QString, QSet<QString>> derivedNames;
    for (const LinkStatusEntry &row : shown) {
        for (const FileLocation &location : row.allLocations) {
            std::optional<QString> &sample = volumes[location.volumeName];
            derivedNames[location.volumeName].insert(volumeNameFromPath(location.absolutePath));
            if (!sample)
                sample = location.absolutePath;
        }
        if (!row.currentVolumeName.isEmpty() && !volumes.contains(row.currentVolumeName))
            volumes.insert(row.currentVolumeName, std::nullopt);
    }
    QHash<QString, int> selected;
    QHash<QString, int> current;
    int unknownSelected = 0;
    int unknownCurrent = 0;
    for (const LinkStatusEntry &row : shown) {
        if (validIndex(row.selectedLocationIndex, row.allLocations.size()))
            ++selected[row.allLocations[row.selectedLocationIndex].volumeName];
        else
            ++unknownSelected;
        if (validIndex(row.currentLocationIndex, row.allLocations.size()))
            ++current[row.allLocations[row.currentLocationIndex].volumeName];
        else
            ++unknownCurrent;
    }
    QList<VolumeBarItem> bars;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        VolumeBarItem bar;
        bar.volumeName = it.key();
        bar.selectedCount = selected.value(it.key(), 0);
        bar.currentCount = current.value(it.key(), 0);
        bar.isAmbiguous = derivedNames.value(it.key()).size() > 1;
        markBar(bar, it.value(), mountedNames);
        bars.append(bar);
    }
    if (unknownSelected > 0 || unknownCurrent > 0) {
        VolumeBarItem unknown;
        unknown.volumeName = QStringLiteral("?");
        unknown.selectedCount = unknownSelected;
        unknown.currentCount = unknownCurrent;
        bars.append(unknown);
    }
    return bars;
}

} // namespace rc

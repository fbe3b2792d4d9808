#include "relink/AllFilesDistribution.h"

#include "model/VolumeNames.h"
#include "relink/CandidateSearch.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"

namespace rc {
namespace {

VolumeDistributionItem &segment(QList<VolumeDistributionItem> &items, VolumeDistributionItem::Kind kind,
                                const QString &label)
{
    for (VolumeDistributionItem &item : items) {
        if (item.kind == kind && item.label == label)
            return item;
    }
    VolumeDistributionItem item;
    item.kind = kind;
    item.label = label;
    items.append(item);
    return items.last();
}

AllFilesDistribution fixBrokenDistribution(const AutoRelinkViewState &state)
{
    AllFilesDistribution d;
    const QString trimmed = trimmedSearchText(state.searchText);
    for (const RelinkEntry &row : state.entries) {
        if (!isShown(row, trimmed))
            continue;
        const QString target = resolvedBrokenTarget(row.brokenFile);
        const auto kind = target.isEmpty() ? VolumeDistributionItem::Kind::unknown : VolumeDistributionItem::Kind::volume;
        const QString label = target.isEmpty() ? QString() : volumeNameFromPath(target);
        VolumeDistributionItem &now = segment(d.items, kind, label);
        ++now.currentCount;
        ++now.brokenCount;
        const AlternativeCandidate *chosen = row.chosenAlternative();
        if (chosen && (!state.fixBrokenMatchedOnly || isAttributeMatch(row, *chosen, state.candidateDurations))) {
            ++now.leavingCount;
            VolumeDistributionItem &next = segment(d.items, VolumeDistributionItem::Kind::volume, chosen->volumeName);
            ++next.projectedCount;
            ++next.arrivingCount;
            next.isProjectionTarget = true;
            next.isNetwork = chosen->isNetwork;
            next.isInternal = chosen->isInternal;
        } else {
            ++now.projectedCount;
        }
        ++d.denominator;
    }
    return d;
}

AllFilesDistribution linkStatusDistribution(const AutoRelinkViewState &state)
{
    AllFilesDistribution d;
    const QString trimmed = trimmedSearchText(state.searchText);
    for (const LinkStatusEntry &row : state.linkStatusEntries) {
        if (!matchesSearch(row.file.name, trimmed))
            continue;
        auto kind = VolumeDistributionItem::Kind::volume;
        if (row.isOriginal)
            kind = VolumeDistributionItem::Kind::libraryInternal;
        else if (row.currentVolumeName.isEmpty())
            kind = VolumeDistributionItem::Kind::unknown;
        VolumeDistributionItem &now =
            segment(d.items, kind, kind == VolumeDistributionItem::Kind::volume ? row.currentVolumeName : QString());
        ++now.currentCount;
        switch (displayState(row)) {
        case Tab1DisplayState::original:
            ++now.originalCount;
            break;
        case Tab1DisplayState::healthy:
            ++now.healthyCount;
            break;
        case Tab1DisplayState::offline:
            ++now.offlineCount;
            break;
        case Tab1DisplayState::broken:
            ++now.brokenCount;
            break;
        }
        const bool moves = state.relinkMode != RelinkMode::linkStatus && isChanged(row)
                           && row.selectedLocationIndex >= 0 && row.selectedLocationIndex < row.allLocations.size();
        if (moves) {
            ++now.leavingCount;
            VolumeDistributionItem &next = segment(d.items, VolumeDistributionItem::Kind::volume,
                                                   row.allLocations[row.selectedLocationIndex].volumeName);
            ++next.projectedCount;
            ++next.arrivingCount;
            next.isProjectionTarget = true;
        } else {
            ++now.projectedCount;
        }
        ++d.denominator;
    }
    return d;
}

} // namespace

AllFilesDistribution allFilesDistribution(const AutoRelinkViewState &state)
{
    return state.relinkMode == RelinkMode::fixBroken ? fixBrokenDistribution(state) : linkStatusDistribution(state);
}

} // namespace rc

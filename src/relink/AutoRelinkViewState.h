#pragma once

#include "relink/RelinkModes.h"
#include "relink/RelinkTypes.h"
#include "relink/VolumeBarItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// Which member of the manage-media model's published state changed.
enum class AutoRelinkField {
    entries,
    candidateDurations,
    isSearching,
    isRelinking,
    relinkProgress,
    relinkMode,
    linkStatusEntries,
    isLoadingLinkStatus,
    isAnalyzingMediaChangeCandidates,
    isExecutingLinkStatus,
    inputOriginalCount,
    inputSymlinkCount,
    linkStatusHydrationLevel,
    cachedMediaChangeEntries,
    cachedAllFilesDistribution,
    cachedDistributionDenom,
    cachedExternalizeEntries,
    cachedOriginalEntries,
    cachedLinkStatusCounts,
    cachedTab1FilteredEntries,
    lastExecutedCompletedCount,
    lastExecutedFailedCount,
    linkStatusProgress,
    selectedVolumeBarName,
    cachedLinkStatusVolumeBarItems,
    selectedExternalizeVolumeName,
    cachedExternalizeVolumeBarItems,
    locationExistenceMap,
    tab1StatusFilter,
    searchText,
    hasPendingIndexChange,
    selectedRecoveryVolumeName,
    cachedFixBrokenVolumeBarItems,
    fixBrokenMatchedOnly,
    contentVerifiedPaths,
    cachedMountedVolumeNames,
    contentDifferingPaths,
    lastRelinkCompletedCount,
    lastRelinkFailedCount,
};

struct Progress {
    qint64 completed = 0;
    qint64 total = 0;
    bool operator==(const Progress &) const = default;
};

// Everything the manage-media window observes of its model, as one value:
// the views read it whole and are told which member changed.
struct AutoRelinkViewState {
    QList<RelinkEntry> entries;
    QHash<QUuid, double> candidateDurations;
    bool isSearching = false;
    bool isRelinking = false;
    Progress relinkProgress;
    RelinkMode relinkMode = RelinkMode::fixBroken;
    QList<LinkStatusEntry> linkStatusEntries;
    bool isLoadingLinkStatus = false;
    bool isAnalyzingMediaChangeCandidates = false;
    bool isExecutingLinkStatus = false;
    int inputOriginalCount = 0;
    int inputSymlinkCount = 0;
    LinkStatusHydrationLevel linkStatusHydrationLevel = LinkStatusHydrationLevel::none;
    QList<LinkStatusEntry> cachedMediaChangeEntries;
    QList<VolumeDistributionItem> cachedAllFilesDistribution;
    int cachedDistributionDenom = 0;
    QList<LinkStatusEntry> cachedExternalizeEntries;
    QList<LinkStatusEntry> cachedOriginalEntries;
    LinkStatusCounts cachedLinkStatusCounts;
    QList<LinkStatusEntry> cachedTab1FilteredEntries;
    int lastExecutedCompletedCount = 0;
    int lastExecutedFailedCount = 0;
    Progress linkStatusProgress;
    std::optional<QString> selectedVolumeBarName;
    QList<VolumeBarItem> cachedLinkStatusVolumeBarItems;
    std::optional<QString> selectedExternalizeVolumeName;
    QList<VolumeBarItem> cachedExternalizeVolumeBarItems;
    QHash<QString, bool> locationExistenceMap;
    QSet<Tab1DisplayState> tab1StatusFilter;
    QString searchText;
    bool hasPendingIndexChange = false;
    std::optional<QString> selectedRecoveryVolumeName;
    QList<VolumeBarItem> cachedFixBrokenVolumeBarItems;
    bool fixBrokenMatchedOnly = false;
    QSet<QString> contentVerifiedPaths;
    // Copies whose content verification found them different from the
    // original: never offered as the same file, never picked for a volume.
    QSet<QString> contentDifferingPaths;
    QSet<QString> cachedMountedVolumeNames;
    // The outcome of the last fix-broken run. It outlives the reload that
    // follows the run (which replaces the entries) and goes with the user's
    // next choice, as the last execute's counts do.
    int lastRelinkCompletedCount = 0;
    int lastRelinkFailedCount = 0;
};

} // namespace rc

Q_DECLARE_METATYPE(rc::AutoRelinkField)

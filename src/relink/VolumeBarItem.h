#pragma once

#include <QString>

namespace rc {

// One bar of a volume-bar list: how many rows use the volume now and how many
// would once the selections are applied, with the volume's marks.
struct VolumeBarItem {
    QString volumeName; // "?" for the rows whose location is unknown
    int selectedCount = 0;
    int currentCount = 0;
    bool isAmbiguous = false;
    bool isNetwork = false;
    bool isInternal = false;
    bool isOffline = false;
    bool operator==(const VolumeBarItem &) const = default;
};

// One segment of the all-files distribution bar.
struct VolumeDistributionItem {
    enum class Kind { libraryInternal, volume, unknown };

    QString label;
    int currentCount = 0;
    int projectedCount = 0;
    Kind kind = Kind::volume;
    bool isNetwork = false;
    bool isInternal = false;
    int originalCount = 0;
    int healthyCount = 0;
    int offlineCount = 0;
    int brokenCount = 0;
    int leavingCount = 0;
    int arrivingCount = 0;
    bool isProjectionTarget = false;

    QString id() const;
    bool operator==(const VolumeDistributionItem &) const = default;
};

} // namespace rc

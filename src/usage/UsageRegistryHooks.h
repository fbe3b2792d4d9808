#pragma once

#include "mediafolders/FileUsageHooks.h"

namespace rc {

class FileDuplicationTracker;
class GlobalFileUsageManager;

// What the media folder registry tells the usage state and the duplicate
// tracker, installed through MediaFoldersManager::Services::usage. Forwards
// only. Main thread.
class UsageRegistryHooks final : public FileUsageHooks
{
public:
    UsageRegistryHooks(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker);

    // A folder went: the results of a folder added again are merged afresh.
    void folderWentAway() override;
    void setNeedsRecalculation() override;
    QCoro::Task<> clearUsageForFolderAsync(MediaFolder folder, QStringList kept) override;
    QCoro::Task<> handleStructureRestoreCompleted() override;
    QCoro::Task<> removeLocationsUnderFolder(QString folderPath) override;
    void flushDuplicateTracker() override;
    // Nothing until the usage is known: the scan then skips its warm-up of
    // the path caches rather than mark every file unused.
    UsageSnapshot usageSnapshot() const override;
    QCoro::Task<> recordLocations(QList<ScannedLocation> locations) override;

private:
    GlobalFileUsageManager &m_usage;
    FileDuplicationTracker &m_tracker;
};

} // namespace rc

#pragma once

#include <QString>

namespace rc {

// What the registry asks of the metadata preloader when folders go, which the
// metadata subsystem implements. Until it is installed there are no jobs to
// cancel: these defaults do nothing. Main thread.
class MetadataPreloadHooks
{
public:
    virtual ~MetadataPreloadHooks() = default;

    // Drops the queued and running jobs of files directly in the folder.
    virtual void cancelFolderJobs(const QString &folderPath) { Q_UNUSED(folderPath); }
    virtual void cancelAll() {}
    // A volume has just been mounted: fill in what is missing of the known
    // files on it, unless a pass is already running. Returns at once.
    virtual void scheduleHealAfterMount(const QString &volumePath) { Q_UNUSED(volumePath); }
};

} // namespace rc

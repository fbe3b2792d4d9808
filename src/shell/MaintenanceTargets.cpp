#include "shell/MaintenanceTargets.h"


namespace rc {
namespace {

const char *const kCacheStepNames[] = {
    "libraryStore",   "folderAnalyses", "metadataCache",   "duplicationTracker", "fileAnalyses",
    "duplicateFiles", "globalFileUsage", "folderStructures", "symlinkSizes",     "pathCaches",
    "page3Snapshots", "relinkSnapshots", "waveforms",       "reverseIndex",       "sameFilePairs",
    "stopIdleWorker", "indexRows",       "fileRemovals",    "startIdleWorker",    "announceCleared"};

const char *const kResetStepNames[] = {
    "raiseFactoryResetFlag", "cancelBootstrap", "monitoredFolders", "mediaFolders",     "libraryStore",
    "folderAnalyses",        "fileAnalyses",    "duplicateFiles",   "globalFileUsage",  "metadataCache",
    "duplicationTracker",    "folderStructures", "reverseIndex",    "page3Snapshots",   "relinkSnapshots",
    "waveforms",             "symlinkSizes",    "pathCaches",       "preferences"};

static_assert(std::size(kCacheStepNames) == size_t(CacheDeletionStep::announceCleared) + 1);
static_assert(std::size(kResetStepNames) == size_t(FactoryResetStep::preferences) + 1);

} // namespace

QString stepName(CacheDeletionStep step)
{
    return QString::fromLatin1(kCacheStepNames[int(step)]);
}

QString stepName(FactoryResetStep step)
{
    return QString::fromLatin1(kResetStepNames[int(step)]);
}

} // namespace rc

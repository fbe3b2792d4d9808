#include "usage/UsageRegistryHooks.h"

#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"

namespace rc {

UsageRegistryHooks::UsageRegistryHooks(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker)
    : m_usage(usage), m_tracker(tracker)
{
}

void UsageRegistryHooks::folderWentAway()
{
    m_usage.setNeedsRecalculation();
    m_usage.incrementCacheVersion();
    m_usage.clearAppliedUsageGuardKeys();
}

void UsageRegistryHooks::setNeedsRecalculation()
{
    m_usage.setNeedsRecalculation();
}

// Not coroutines: the tasks are handed on as they are.
QCoro::Task<> UsageRegistryHooks::clearUsageForFolderAsync(MediaFolder folder)
{
    return m_usage.clearUsageForFolderAsync(folder);
}

QCoro::Task<> UsageRegistryHooks::handleStructureRestoreCompleted()
{
    return m_usage.handleStructureRestoreCompleted();
}

QCoro::Task<> UsageRegistryHooks::removeLocationsUnderFolder(QString folderPath)
{
    co_await m_tracker.removeLocationsUnderFolder(folderPath);
}

void UsageRegistryHooks::flushDuplicateTracker()
{
    m_tracker.flushNow();
}

} // namespace rc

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

QCoro::Task<> UsageRegistryHooks::clearUsageForFolderAsync(MediaFolder folder)
{
    co_await m_usage.clearUsageForFolderAsync(std::move(folder));
}

QCoro::Task<> UsageRegistryHooks::handleStructureRestoreCompleted()
{
    co_await m_usage.handleStructureRestoreCompleted();
}

QCoro::Task<> UsageRegistryHooks::removeLocationsUnderFolder(QString folderPath)
{
    co_await m_tracker.removeLocationsUnderFolder(std::move(folderPath));
}

void UsageRegistryHooks::flushDuplicateTracker()
{
    m_tracker.flushNow();
}

} // namespace rc

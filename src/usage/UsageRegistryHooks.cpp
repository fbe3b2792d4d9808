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

FileUsageHooks::UsageSnapshot UsageRegistryHooks::usageSnapshot() const
{
    UsageSnapshot out;
    if (!m_usage.isUsageKnown())
        return out;
    out.usedFilePaths = m_usage.usedFilePaths();
    // The volume keys of used files, each standing for itself.
    const QSet<QString> &keys = m_usage.normalizedPathCache();
    out.normalizedPathCache.reserve(keys.size());
    for (const QString &key : keys)
        out.normalizedPathCache.insert(key, key);
    return out;
}

QCoro::Task<> UsageRegistryHooks::recordLocations(QList<ScannedLocation> locations)
{
    QList<FileDuplicationTracker::IdentifiedLocation> pairs;
    pairs.reserve(locations.size());
    for (const ScannedLocation &item : std::as_const(locations))
        pairs.append({FileIdentity{item.name, item.sizeBytes}, item.location});
    co_await m_tracker.recordLocations(pairs);
}

} // namespace rc

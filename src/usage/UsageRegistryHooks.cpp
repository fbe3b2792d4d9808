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
QCoro::Task<> UsageRegistryHooks::clearUsageForFolderAsync(MediaFolder folder, QStringList kept)
{
    return m_usage.clearUsageForFolderAsync(folder, kept);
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
    UsageSnapshot snapshot;
    if (!m_usage.isUsageKnown())
        return snapshot;
    snapshot.usedFilePaths = m_usage.usedFilePaths();
    const QSet<QString> &forms = m_usage.normalizedPathCache();
    snapshot.normalizedPathCache.reserve(forms.size());
    for (const QString &form : forms)
        snapshot.normalizedPathCache.insert(form, form);
    return snapshot;
}

QCoro::Task<> UsageRegistryHooks::recordLocations(QList<ScannedLocation> locations)
{
    QList<FileDuplicationTracker::IdentifiedLocation> pairs;
    pairs.reserve(locations.size());
    for (const ScannedLocation &scanned : std::as_const(locations))
        pairs.append({FileIdentity{scanned.name, scanned.sizeBytes}, scanned.location});
    if (pairs.isEmpty())
        co_return;
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<> recording = m_tracker.recordLocations(pairs);
    co_await std::move(recording);
}

} // namespace rc

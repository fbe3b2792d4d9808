#include "wiring/UsageAdapters.h"

#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

bool UsageDeletionCheck::isUsageReady() const
{
    return m_usage.isUsageKnown();
}

bool UsageDeletionCheck::isInUseNow(const QString &path) const
{
    return m_usage.fileUsage(path).value_or(true);
}

UsageGaps UsageDeletionCheck::usageGaps() const
{
    return m_gaps ? m_gaps() : UsageGaps();
}

QCoro::Task<> UsageStartupSteps::loadCacheAsync()
{
    QCoro::Task<> loading = m_usage.loadCacheAsync();
    co_await std::move(loading);
}

void UsageStartupSteps::restoreFromAnalysisCache()
{
    m_usage.restoreFromAnalysisCache();
}

QCoro::Task<> UsageStartupSteps::initialize()
{
    QCoro::Task<> initializing = m_usage.initialize();
    co_await std::move(initializing);
}

QCoro::Task<> UsageStartupSteps::loadDuplicationTracker()
{
    QCoro::Task<> loading = m_tracker.loadAsync();
    co_await std::move(loading);
}

QCoro::Task<> UsageStartupSteps::removeDuplicateIdentities(QList<FileIdentity> identities)
{
    if (identities.isEmpty())
        co_return;
    QCoro::Task<> removing = m_tracker.removeIdentities(identities);
    co_await std::move(removing);
}

namespace {

// Coroutines of their own, taking everything by value: a hook may be called
// through a copy of the hooks that goes before the tracker has finished.
QCoro::Task<> removeFromTracker(QPointer<FileDuplicationTracker> tracker,
                                QList<FileDuplicationTracker::LocationRemoval> items)
{
    if (!tracker || items.isEmpty())
        co_return;
    QCoro::Task<> removing = tracker->removeLocations(items);
    co_await std::move(removing);
}

QCoro::Task<> recordInTracker(QPointer<FileDuplicationTracker> tracker,
                              QList<FileDuplicationTracker::IdentifiedLocation> pairs)
{
    if (!tracker || pairs.isEmpty())
        co_return;
    QCoro::Task<> recording = tracker->recordLocations(pairs);
    co_await std::move(recording);
}

} // namespace

DuplicateTrackerHooks trackerHooks(FileDuplicationTracker &tracker)
{
    QPointer<FileDuplicationTracker> guarded(&tracker);
    DuplicateTrackerHooks hooks;
    hooks.removeLocations = [guarded](QList<DuplicateTrackerHooks::RemovedLocation> removed) {
        QList<FileDuplicationTracker::LocationRemoval> items;
        items.reserve(removed.size());
        for (const auto &entry : std::as_const(removed))
            items.append({entry.fileName, entry.sizeBytes, entry.absolutePath});
        return removeFromTracker(guarded, items);
    };
    hooks.recordLocations = [guarded](QList<DuplicateTrackerHooks::RecordedLocation> recorded) {
        QList<FileDuplicationTracker::IdentifiedLocation> pairs;
        pairs.reserve(recorded.size());
        for (const auto &entry : std::as_const(recorded))
            pairs.append({FileIdentity{entry.fileName, entry.sizeBytes}, entry.location});
        return recordInTracker(guarded, pairs);
    };
    hooks.removeLocationsUnderFolder = [guarded](QString folder) {
        if (guarded)
            guarded->removeLocationsUnderFolder(folder); // finishes in its own task
    };
    return hooks;
}

} // namespace rc

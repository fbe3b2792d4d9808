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

bool UsageAnalysisState::isFileUsed(const QString &path) const
{
    return m_usage.isFileUsed(path);
}

QSet<QString> UsageAnalysisState::usedFilePaths() const
{
    return m_usage.usedFilePaths();
}

QSet<QString> UsageAnalysisState::normalizedPathCache() const
{
    return m_usage.normalizedPathCache();
}

void UsageAnalysisState::updateUsedPaths(const FolderAnalysisResult &result)
{
    m_usage.updateUsedPaths(result);
}

QCoro::Task<> UsageAnalysisState::applyUsageBatch(QList<FolderAnalysisResult> results)
{
    if (results.isEmpty())
        co_return;
    QPointer<GlobalFileUsageManager> usage(&m_usage);
    const UsageBatchPayload payload =
        co_await QtConcurrent::run([results] { return GlobalFileUsageManager::parentFolderPaths(results); });
    if (usage)
        usage->applyPreparedPayload(payload.mergedPaths, payload.parentFolderPaths);
}

void UsageAnalysisState::removeUsedFilePaths(const QSet<QString> &paths)
{
    m_usage.removeUsedFilePaths(paths);
}

void UsageAnalysisState::recordLocation(const QString &fileName, qint64 sizeBytes, const FileLocation &location)
{
    m_tracker.recordLocation(FileIdentity{fileName, sizeBytes}, location);
}

QCoro::Task<> UsageStartupSteps::loadCacheAsync()
{
    co_await m_usage.loadCacheAsync();
}

void UsageStartupSteps::restoreFromAnalysisCache()
{
    m_usage.restoreFromAnalysisCache();
}

QCoro::Task<> UsageStartupSteps::initialize()
{
    co_await m_usage.initialize();
}

QCoro::Task<> UsageStartupSteps::loadDuplicationTracker()
{
    co_await m_tracker.loadAsync();
}

QCoro::Task<> UsageStartupSteps::removeDuplicateIdentities(QList<FileIdentity> identities)
{
    if (identities.isEmpty())
        co_return;
    co_await m_tracker.removeIdentities(identities);
}

namespace {

// Coroutines of their own, taking everything by value: a hook may be called
// through a copy of the hooks that goes before the tracker has finished.
QCoro::Task<> removeFromTracker(QPointer<FileDuplicationTracker> tracker,
                                QList<FileDuplicationTracker::LocationRemoval> items)
{
    if (tracker && !items.isEmpty())
        co_await tracker->removeLocations(items);
}

QCoro::Task<> recordInTracker(QPointer<FileDuplicationTracker> tracker,
                              QList<FileDuplicationTracker::IdentifiedLocation> pairs)
{
    if (tracker && !pairs.isEmpty())
        co_await tracker->recordLocations(pairs);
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

#pragma once

#include "bootstrap/UsageRestoreSteps.h"
#include "fileops/DeletionUsageCheck.h"
#include "fileops/DuplicateTrackerHooks.h"

namespace rc {

class FileDuplicationTracker;
class GlobalFileUsageManager;

// The usage state and the duplicate tracker behind the seams of the
// subsystems below them. Forwards only. Main thread.

// A deletion trusts the usage state only once it is known; until then every
// file counts as in use.
class UsageDeletionCheck final : public DeletionUsageCheck
{
public:
    explicit UsageDeletionCheck(GlobalFileUsageManager &usage) : m_usage(usage) {}
    bool isUsageReady() const override;
    bool isInUseNow(const QString &path) const override;

private:
    GlobalFileUsageManager &m_usage;
};

class UsageStartupSteps final : public UsageRestoreSteps
{
public:
    UsageStartupSteps(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker)
        : m_usage(usage), m_tracker(tracker)
    {
    }
    QCoro::Task<> loadCacheAsync() override;
    void restoreFromAnalysisCache() override;
    QCoro::Task<> initialize() override;
    QCoro::Task<> loadDuplicationTracker() override;
    QCoro::Task<> removeDuplicateIdentities(QList<FileIdentity> identities) override;

private:
    GlobalFileUsageManager &m_usage;
    FileDuplicationTracker &m_tracker;
};

// What the file operations tell the tracker.
DuplicateTrackerHooks trackerHooks(FileDuplicationTracker &tracker);

} // namespace rc

#pragma once

#include "bootstrap/UsageRestoreSteps.h"
#include "fileops/DeletionUsageCheck.h"
#include "fileops/DuplicateTrackerHooks.h"

#include <functional>

namespace rc {

class FileDuplicationTracker;
class GlobalFileUsageManager;

// The usage state and the duplicate tracker behind the seams of the
// subsystems below them. Forwards only. Main thread.

// A deletion trusts the usage state only once it is known; until then every
// file counts as in use.
// The libraries it should know of are those of the monitored folders: one
// unread, or without an analysis, keeps every deletion back.
class UsageDeletionCheck final : public DeletionUsageCheck
{
public:
    UsageDeletionCheck(GlobalFileUsageManager &usage, std::function<UsageGaps()> gaps)
        : m_usage(usage), m_gaps(std::move(gaps))
    {
    }
    bool isUsageReady() const override;
    bool isInUseNow(const QString &path) const override;
    UsageGaps usageGaps() const override;

private:
    GlobalFileUsageManager &m_usage;
    std::function<UsageGaps()> m_gaps;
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

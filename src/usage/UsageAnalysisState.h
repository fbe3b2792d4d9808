#pragma once

#include "analysis/AnalysisUsageState.h"

namespace rc {

class FileDuplicationTracker;
class GlobalFileUsageManager;

// What the folder analysis tells and asks the usage state and the duplicate
// tracker, installed through AnalysisServices::usage. Forwards only, except
// that a batch's used paths and their ancestors are worked out off the main
// thread before they are applied. Main thread.
class UsageAnalysisState final : public AnalysisUsageState
{
public:
    UsageAnalysisState(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker);

    bool isFileUsed(const QString &path) const override;
    QSet<QString> usedFilePaths() const override;
    QSet<QString> normalizedPathCache() const override;
    void updateUsedPaths(const FolderAnalysisResult &result) override;
    QCoro::Task<> applyUsageBatch(QList<FolderAnalysisResult> results) override;
    void removeUsedFilePaths(const QSet<QString> &paths) override;
    void recordLocation(const QString &fileName, qint64 sizeBytes, const FileLocation &location) override;

private:
    GlobalFileUsageManager &m_usage;
    FileDuplicationTracker &m_tracker;
};

} // namespace rc

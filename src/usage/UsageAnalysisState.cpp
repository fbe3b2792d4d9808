#include "usage/UsageAnalysisState.h"

#include "usage/BackgroundWork.h"

#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"

#include <QPointer>

namespace rc {

UsageAnalysisState::UsageAnalysisState(GlobalFileUsageManager &usage, FileDuplicationTracker &tracker)
    : m_usage(usage), m_tracker(tracker)
{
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
    QFuture<UsageBatchPayload> preparing =
        QtConcurrent::run([results] { return GlobalFileUsageManager::parentFolderPaths(results); });
    const UsageBatchPayload payload = co_await preparing;
    co_await nextTurn();
    if (!usage)
        co_return;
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

} // namespace rc

#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileUsageManager;
struct GlobalUsageState;

// The changes made to the used paths after start-up: merges of analysis
// results, removals, folder purges, the refresh from the cross-library
// index, the volume keys built for them in the background (counted until
// they land, as the usage is not known before), and the debounced
// recalculation they request.
class UsagePathUpdates
{
public:
    UsagePathUpdates(GlobalFileUsageManager &owner, GlobalUsageState &state) : m_owner(owner), m_state(state) {}

    void updateUsedPaths(const FolderAnalysisResult &result);
    void applyPreparedPayload(const QSet<QString> &mergedPaths, const QSet<QString> &parentFolders);
    void addUsedFilePaths(const QSet<QString> &paths);
    void removeUsedFilePaths(const QSet<QString> &paths);
    // (The folder comes as a named value: GCC 12 destroys a temporary passed
    // straight to a coroutine's by-value parameter twice.)
    QCoro::Task<> clearUsageForFolder(const MediaFolder &folder, const QStringList &kept)
    {
        return runClearUsageForFolder(folder, kept);
    }
    void refreshFromIndex();
    void rebuildNormalizedPathCache(const QSet<QString> &paths);
    void buildKeyIndex();

private:
    void addParentFolderPaths(const QSet<QString> &paths);
    void cacheNormalizedPath(const QString &path);
    void scheduleRecalculation();
    QCoro::Task<> runClearUsageForFolder(MediaFolder folder, QStringList kept);
    QCoro::Task<> runIndexRefresh(QSet<QString> paths, qint64 generation, qsizetype before);
    void startNormalization(const QSet<QString> &paths, qint64 generation, bool logResult);
    QCoro::Task<> runNormalization(QSet<QString> paths, qint64 generation, bool logResult);
    QCoro::Task<> runKeyIndexBuild(QSet<QString> paths, quint64 generation);
    QCoro::Task<> runDebouncedRecalculation();

    GlobalFileUsageManager &m_owner;
    GlobalUsageState &m_state;
};

} // namespace rc

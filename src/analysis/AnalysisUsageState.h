#pragma once

#include "model/FileLocation.h"
#include "model/FolderAnalysisResult.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

// What the folder analysis tells, and asks of, the program-wide file usage
// state and the duplicate tracker, which the usage subsystem (above this one)
// implements and installs. Until then nobody is told and nothing counts as
// used: these defaults do nothing. Main thread.
class AnalysisUsageState
{
public:
    virtual ~AnalysisUsageState() = default;

    // Whether any library uses the file now (its path, or its volume key,
    // among the used files).
    virtual bool isFileUsed(const QString &path) const
    {
        Q_UNUSED(path);
        return false;
    }
    // The used paths and the volume keys of used files, for mirroring the
    // usage into a folder tree.
    virtual QSet<QString> usedFilePaths() const { return {}; }
    virtual QSet<QString> normalizedPathCache() const { return {}; }

    // One analysis result: its matched paths become used, its reusable paths
    // reusable, and the folder colours follow.
    virtual void updateUsedPaths(const FolderAnalysisResult &result) { Q_UNUSED(result); }
    // The results of one folder's batch, merged in one go (the payload of
    // used paths and their parent folders is built off the main thread).
    virtual QCoro::Task<> applyUsageBatch(QList<FolderAnalysisResult> results)
    {
        Q_UNUSED(results);
        co_return;
    }
    // Files that left a folder are no longer used.
    virtual void removeUsedFilePaths(const QSet<QString> &paths) { Q_UNUSED(paths); }

    // The duplicate tracker learns one more place of a file of that name and size.
    virtual void recordLocation(const QString &fileName, qint64 sizeBytes, const FileLocation &location)
    {
        Q_UNUSED(fileName);
        Q_UNUSED(sizeBytes);
        Q_UNUSED(location);
    }
};

} // namespace rc

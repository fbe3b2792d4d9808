#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// What the registry asks of the analysis of its folders against the
// libraries (the per-folder analysis tasks and the folder prefetch), which
// the folder analysis subsystem implements. Until it is installed nothing is
// analysed: these defaults do nothing. Main thread.
class FolderAnalysisLaunching
{
public:
    virtual ~FolderAnalysisLaunching() = default;

    // Starts a folder's analysis and returns once it is started.
    virtual QCoro::Task<> launchPhase3Analysis(QUuid folderId, QString path, bool isLocalVolume,
                                               std::optional<QDateTime> date)
    {
        Q_UNUSED(folderId);
        Q_UNUSED(path);
        Q_UNUSED(isLocalVolume);
        Q_UNUSED(date);
        co_return;
    }
    // Cancels and forgets the folder's analysis task.
    virtual void cancelFolderAnalysis(const QUuid &folderId) { Q_UNUSED(folderId); }
    virtual bool hasAnalysisTasks() const { return false; }
    virtual void cancelAllAnalyses() {}
    // Stops a running folder prefetch and resets its progress.
    virtual void cancelPrefetch() {}
};

} // namespace rc

#pragma once

#include "core/Clock.h"
#include "mediafolders/FolderAnalysisCheckpoint.h"
#include "model/MediaFoldersUIStateData.h"
#include "storage/SerialFileWriter.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
// "media_folder_analysis_checkpoint.json": one checkpoint per registered
// folder, in folder order, as a bare array. A debounced write (300 ms) keeps
// the snapshot of its request; the termination write runs on the calling
// thread. Neither writes once the factory reset has begun. Main thread.
class AnalysisCheckpointStore
{
public:
    static constexpr const char *kFileName = "media_folder_analysis_checkpoint.json";
    static constexpr std::chrono::milliseconds kSaveDelay{300};

    AnalysisCheckpointStore(Clock &clock, std::function<bool()> factoryResetInProgress);
    ~AnalysisCheckpointStore();
    AnalysisCheckpointStore(const AnalysisCheckpointStore &) = delete;
    AnalysisCheckpointStore &operator=(const AnalysisCheckpointStore &) = delete;

    QString path() const { return m_file.path(); }

    void scheduleSave(QList<FolderAnalysisCheckpoint> snapshot);
    void saveSynchronously(const QList<FolderAnalysisCheckpoint> &snapshot);
    void cancelPendingSave();

    // What the restore reads, silently: nothing for a missing, unreadable or
    // undecodable file (and for a UI state of another version).
    static std::optional<QList<FolderAnalysisCheckpoint>> readCheckpoints(const QString &path);
    static std::optional<MediaFoldersUIStateData> readUIState(const QString &path);

    void waitForPendingWrites() { m_file.waitForIdle(); }

private:
    void writePendingInBackground();

    std::function<bool()> m_factoryResetInProgress;
    SerialFileWriter m_file;
    QList<FolderAnalysisCheckpoint> m_pendingSnapshot;
    std::unique_ptr<Debouncer> m_save;
};

} // namespace rc

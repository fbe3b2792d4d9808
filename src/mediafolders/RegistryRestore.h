#pragma once

#include "core/CancellationToken.h"
#include "mediafolders/MediaFoldersManager.h"

#include <QObject>

namespace rc {

// The registry's restore at start-up, each phase single-flight: the first
// caller runs it, later callers wait for it. The folder list is read once,
// whoever asks first (the light phase, or a folder added before it); the
// light phase reads it, then the checkpoints and the subfolder cache together; the
// full phase rebuilds the trees from the structure store (smallest folders
// first), preloads the folder analyses, refreshes accessibility, saves the
// list, resumes unfinished folders and launches the background analysis.
// Main thread.
class RegistryRestore : public QObject
{
    Q_OBJECT
public:
    explicit RegistryRestore(MediaFoldersManager &registry);

    QCoro::Task<> loadFolders();
    QCoro::Task<> restoreLightweight(MediaFoldersManager::LightRestoreProgress progress);
    QCoro::Task<> restoreFull(MediaFoldersManager::FolderProgress progress);
    QCoro::Task<> loadFolderStructuresAsync(MediaFoldersManager::StructureProgress progress);

    bool isLightRestoreRunning() const { return m_lightRunning; }
    bool isFullRestoreRunning() const { return m_fullRunning; }
    // The factory reset: running phases stop at their next step.
    void cancel();

signals:
    void foldersLoaded();
    void lightRestoreEnded();
    void fullRestoreEnded();

private:
    QCoro::Task<> runLightRestore(MediaFoldersManager::LightRestoreProgress progress, CancellationToken token);
    QCoro::Task<> runFullRestore(MediaFoldersManager::FolderProgress progress, CancellationToken token);

    MediaFoldersManager &m_registry;
    bool m_loadingFolders = false;
    bool m_lightRunning = false;
    bool m_fullRunning = false;
    CancellationToken m_lightToken;
    CancellationToken m_fullToken;
};

} // namespace rc

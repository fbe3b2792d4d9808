#pragma once

#include "mediafolders/MediaFoldersManager.h"

#include <QObject>
#include <QStringList>

namespace rc {

// Taking a folder out of the registry and out of every store that knows it,
// in two halves: the registry's state at once (the list, expansion, running
// work, scan queue, usage and duplicate state), and the stored data a moment
// later (analyses, subfolder cache, structure file, usage). The refresh of a
// folder runs both halves with the folder kept in the list.
//
// A purge and a registration of the same folder (or of one holding it, or
// inside it) never overlap: the registration waits until the purge has
// ended, so the purge cannot delete what the new registration stores.
// Main thread.
class FolderRemoval : public QObject
{
    Q_OBJECT
public:
    explicit FolderRemoval(MediaFoldersManager &registry);

    void removeFolder(const QUuid &folderId);
    void removeFolderState(const QUuid &folderId, const std::optional<MediaFolder> &snapshot,
                           const std::optional<QString> &folderPath, bool removeFromList);
    void scheduleStoredDataCleanup(const std::optional<MediaFolder> &snapshot, const QUuid &folderId,
                                   const std::optional<QString> &folderPath);
    QCoro::Task<> purgeStoredData(std::optional<MediaFolder> snapshot, QUuid folderId,
                                  std::optional<QString> folderPath);

    // Returns once no purge of a path overlapping `path` is scheduled or running.
    QCoro::Task<> waitForPurgesOverlapping(QString path);
    bool hasPurgeOverlapping(const QString &path) const;

signals:
    void purgeEnded();

private:
    QCoro::Task<> runPurge(std::optional<MediaFolder> snapshot, QUuid folderId, std::optional<QString> folderPath);
    QCoro::Task<> runScheduledPurge(std::optional<MediaFolder> snapshot, QUuid folderId,
                                    std::optional<QString> folderPath);
    void endPurge(const std::optional<QString> &folderPath);

    MediaFoldersManager &m_registry;
    // One entry per scheduled or running purge (the same path may be twice).
    QStringList m_purgingPaths;
};

} // namespace rc

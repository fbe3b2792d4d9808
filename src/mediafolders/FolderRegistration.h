#pragma once

#include "mediafolders/MediaFoldersManager.h"

#include <QSet>

namespace rc {

// Phase 1 of putting a folder into the registry: the duplicate test, the
// stored analyses loaded and cleared under the new folder (only what no other
// registered folder covers), the fresh folder in the list, its bookmark made
// off the main thread, the save and the queued scan. Also the refresh of one
// folder from scratch. Main thread.
class FolderRegistration
{
public:
    explicit FolderRegistration(MediaFoldersManager &registry) : m_registry(registry) {}

    // Reads the stored list first when it has not been read. Refuses a
    // folder that is already registered under any of its names (a
    // trailing slash, "..", a symbolic link): the folder's canonical path is
    // compared, worked out off the main thread. The folder is registered under
    // its standardized path (links are kept: the user's name for it stays).
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString path);
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> registerFolder(QUuid folderId, QString path,
                                                                             bool refresh);
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid folderId);

    // A freshly registered folder: bookmark pending, nothing scanned yet.
    static MediaFolder makeRegisteredFolder(const QUuid &folderId, const QString &path, const QDateTime &now);

private:
    MediaFoldersManager &m_registry;
    // Canonical paths whose registration has passed the duplicate test and
    // not ended: a second add of the same folder meanwhile is a duplicate.
    QSet<QString> m_registering;
};

} // namespace rc

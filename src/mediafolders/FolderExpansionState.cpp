#include "mediafolders/FolderExpansionState.h"

#include "mediafolders/FolderLookups.h"

namespace rc {

void FolderExpansionState::setFolderIDs(QSet<QUuid> ids)
{
    if (ids == m_folderIDs)
        return;
    m_folderIDs = std::move(ids);
    emit expandedFolderIDsChanged();
}

void FolderExpansionState::setSubfolderPaths(QSet<QString> paths)
{
    if (paths == m_subfolderPaths)
        return;
    m_subfolderPaths = std::move(paths);
    emit expandedSubfolderPathsChanged();
}

void FolderExpansionState::toggleFolderExpanded(const QList<MediaFolder> &folders, const QUuid &folderId)
{
    if (!firstFolderWithId(folders, folderId))
        return;
    QSet<QUuid> ids = m_folderIDs;
    if (!ids.remove(folderId))
        ids.insert(folderId);
    setFolderIDs(std::move(ids));
    emit userChanged();
}

void FolderExpansionState::toggleSubfolderExpanded(const QString &path)
{
    QSet<QString> paths = m_subfolderPaths;
    if (!paths.remove(path))
        paths.insert(path);
    setSubfolderPaths(std::move(paths));
    emit userChanged();
}

void FolderExpansionState::setFolderTreeExpanded(const QList<MediaFolder> &folders, const QUuid &folderId,
                                                 bool expanded)
{
    const MediaFolder *folder = firstFolderWithId(folders, folderId);
    if (!folder)
        return;
    QStringList treePaths;
    collectSubfolderPaths(folder->subfolders, treePaths);
    QSet<QUuid> ids = m_folderIDs;
    QSet<QString> paths = m_subfolderPaths;
    if (expanded) {
        ids.insert(folderId);
        for (const QString &path : std::as_const(treePaths))
            paths.insert(path);
    } else {
        ids.remove(folderId);
        for (const QString &path : std::as_const(treePaths))
            paths.remove(path);
    }
    setFolderIDs(std::move(ids));
    setSubfolderPaths(std::move(paths));
    emit userChanged();
}

void FolderExpansionState::setSubfolderTreeExpanded(const QList<MediaFolder> &folders, const QUuid &folderId,
                                                    const QString &path, bool expanded)
{
    const MediaFolder *folder = firstFolderWithId(folders, folderId);
    const MediaSubfolder *subfolder = folder ? findSubfolder(folder->subfolders, path) : nullptr;
    if (!subfolder)
        return;
    QStringList treePaths{path};
    collectSubfolderPaths(subfolder->subfolders, treePaths);
    QSet<QString> paths = m_subfolderPaths;
    for (const QString &p : std::as_const(treePaths)) {
        if (expanded)
            paths.insert(p);
        else
            paths.remove(p);
    }
    setSubfolderPaths(std::move(paths));
    emit userChanged();
}

bool FolderExpansionState::hasCollapsedFolderTree(const QList<MediaFolder> &folders, const QUuid &folderId) const
{
    const MediaFolder *folder = firstFolderWithId(folders, folderId);
    if (!folder)
        return false;
    if (!m_folderIDs.contains(folderId))
        return true;
    return hasCollapsedSubfolders(folder->subfolders, m_subfolderPaths);
}

bool FolderExpansionState::hasCollapsedSubfolderTree(const QList<MediaFolder> &folders, const QUuid &folderId,
                                                     const QString &path) const
{
    const MediaFolder *folder = firstFolderWithId(folders, folderId);
    const MediaSubfolder *subfolder = folder ? findSubfolder(folder->subfolders, path) : nullptr;
    if (!subfolder)
        return false;
    if (!m_subfolderPaths.contains(path))
        return true;
    return hasCollapsedSubfolders(subfolder->subfolders, m_subfolderPaths);
}

void FolderExpansionState::forgetFolder(const QUuid &folderId)
{
    QSet<QUuid> ids = m_folderIDs;
    ids.remove(folderId);
    setFolderIDs(std::move(ids));
}

void FolderExpansionState::forgetSubfoldersUnder(const QString &folderPath)
{
    QSet<QString> paths = m_subfolderPaths;
    paths.removeIf([&folderPath](const QString &path) {
        return path != folderPath && isPathInsideFolder(path, folderPath);
    });
    setSubfolderPaths(std::move(paths));
}

void FolderExpansionState::clear()
{
    setFolderIDs({});
    setSubfolderPaths({});
}

} // namespace rc

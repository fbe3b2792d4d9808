#pragma once

#include "model/MediaFolder.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

namespace rc {

// Which root folders and which subfolders page 2 shows expanded. Subfolders
// are known by their path, across all folders. Every change the user makes
// is followed by `userChanged` (the registry then saves its UI state); the
// registry's own clean-ups are not. Main thread.
class FolderExpansionState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QSet<QUuid> &expandedFolderIDs() const { return m_folderIDs; }
    const QSet<QString> &expandedSubfolderPaths() const { return m_subfolderPaths; }

    void toggleFolderExpanded(const QList<MediaFolder> &folders, const QUuid &folderId);
    void toggleSubfolderExpanded(const QString &path);
    void setFolderTreeExpanded(const QList<MediaFolder> &folders, const QUuid &folderId, bool expanded);
    void setSubfolderTreeExpanded(const QList<MediaFolder> &folders, const QUuid &folderId, const QString &path,
                                  bool expanded);

    // True when the folder is collapsed or one of its subfolders that hold
    // files is; false for an id no folder has.
    bool hasCollapsedFolderTree(const QList<MediaFolder> &folders, const QUuid &folderId) const;
    // The same for one subfolder of the folder and what lies below it; false
    // when the folder or the subfolder is not there.
    bool hasCollapsedSubfolderTree(const QList<MediaFolder> &folders, const QUuid &folderId,
                                   const QString &path) const;

    // Clean-ups of the registry (no save follows).
    void forgetFolder(const QUuid &folderId);
    void forgetSubfoldersUnder(const QString &folderPath);
    void clear();

signals:
    void expandedFolderIDsChanged();
    void expandedSubfolderPathsChanged();
    void userChanged();

private:
    void setFolderIDs(QSet<QUuid> ids);
    void setSubfolderPaths(QSet<QString> paths);

    QSet<QUuid> m_folderIDs;
    QSet<QString> m_subfolderPaths;
};

} // namespace rc

#pragma once

#include "model/FCPMediaFile.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class Page3DestinationFolders;
class Page3DisplayList;
class Page3EmbedQueue;
class Page3Keyboard;
class Page3Library;
class Page3LinkStates;

// The selections of page 3's media list and of its assigned-file lists, the
// clicks and keys that make them, the drag payloads they give, and the file
// the preview shows. Selecting in one list empties the other. GUI thread.
class Page3Selection : public QObject
{
    Q_OBJECT
public:
    struct Services {
        // Opens the manage-media window for a library (page 1's). May be empty.
        std::function<QCoro::Task<>(QString libraryURL)> openManageMedia;
    };

    Page3Selection(Services services, const Page3Library &library, const Page3LinkStates &links,
                   const Page3DisplayList &displayList, Page3Keyboard &keyboard,
                   const Page3DestinationFolders &folders, const Page3EmbedQueue &embedQueue,
                   QObject *parent = nullptr);

    const QSet<QUuid> &selectedFiles() const { return m_selectedFiles; }
    const QSet<QUuid> &selectedAssignedFiles() const { return m_selectedAssignedFiles; }
    // Each announces only a selection that differs from the one held.
    void setSelectedFiles(QSet<QUuid> ids);
    void setSelectedAssignedFiles(QSet<QUuid> ids);
    const std::optional<QUuid> &lastSelectedFileId() const { return m_lastSelectedFileId; }
    void forgetLastSelectedFile() { m_lastSelectedFileId.reset(); }
    // The multi-file drag cache: empty below two selected files.
    const QString &multiSelectionDragString() const { return m_multiSelectionDragString; }
    qint64 multiSelectionReachableCount() const { return m_multiSelectionReachableCount; }
    void refreshMultiSelectionDragState(const QSet<QUuid> &selection, const QSet<QUuid> &unreachable);

    void handleMediaFileClick(const FCPMediaFile &file, Qt::KeyboardModifiers modifiers);
    void handleAssignedFileClick(const QUuid &itemId, const QUuid &destinationId, Qt::KeyboardModifiers modifiers);
    void selectMediaFile(const FCPMediaFile &file);
    // Every reachable file of the media list's rows.
    void selectAllVisibleFiles();
    // The file selection, the last selected file and the drag cache go.
    void clearFileSelection();
    // After a load: the selected files the new lists still hold stay.
    void keepSelectionOfLoadedFiles();
    // The files leave both selections (an embed made them the library's own).
    void forgetSelectedFiles(const QSet<QUuid> &fileIds);

    // The media file that the preview shows, or none.
    std::optional<FCPMediaFile> previewFile() const;
    // The text/plain payloads of a drag: a media row (empty for an
    // unreachable link) and an assigned row.
    QString dragPayload(const QUuid &fileId) const;
    QString assignedDragPayload(const QUuid &itemId) const;
    // The files of that drag its payload leaves out (unreachable links), so
    // that a target that would have taken them can say why they did not come.
    QList<QUuid> dragLeftOut(const QUuid &fileId) const;

    // The manage-media window for a library, or for the one the page shows;
    // false, and nothing opens, without one.
    bool openManageMedia(const QString &libraryURL);
    bool openManageMediaForSelectedLibrary();

signals:
    void selectedFilesChanged();
    void selectedAssignedFilesChanged();

private:
    QList<QUuid> assignedListOf(const QUuid &destinationId) const;

    Services m_services;
    const Page3Library &m_library;
    const Page3LinkStates &m_links;
    const Page3DisplayList &m_displayList;
    Page3Keyboard &m_keyboard;
    const Page3DestinationFolders &m_folders;
    const Page3EmbedQueue &m_embedQueue;
    QSet<QUuid> m_selectedFiles;
    QSet<QUuid> m_selectedAssignedFiles;
    std::optional<QUuid> m_lastSelectedFileId;
    std::optional<QUuid> m_lastSelectedAssignedId;
    QString m_multiSelectionDragString;
    qint64 m_multiSelectionReachableCount = 1;
};

} // namespace rc

// Selecting files in the media and assigned lists, and the drag payloads.
#include "pages/management/Page3Selection.h"

#include "core/JsonCoding.h"
#include "core/PublishedField.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkStates.h"

namespace rc {

Page3Selection::Page3Selection(Services services, const Page3Library &library, const Page3LinkStates &links,
                               const Page3DisplayList &displayList, Page3Keyboard &keyboard,
                               const Page3DestinationFolders &folders, const Page3EmbedQueue &embedQueue,
                               QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_library(library),
      m_links(links),
      m_displayList(displayList),
      m_keyboard(keyboard),
      m_folders(folders),
      m_embedQueue(embedQueue)
{
    // The navigators die with the keyboard, after this: no call comes late.
    m_keyboard.mediaNavigator().onImmediateSelect = [this](const QUuid &id) {
        m_lastSelectedFileId = id;
        setSelectedFiles({id});
        refreshMultiSelectionDragState(m_selectedFiles, m_links.unreachableSymlinkIds());
    };
    m_keyboard.assignedNavigator().onImmediateSelect = [this](const QUuid &id) {
        m_lastSelectedAssignedId = id;
        setSelectedAssignedFiles({id});
    };
}

void Page3Selection::setSelectedFiles(QSet<QUuid> ids)
{
    publishIfChanged(this, m_selectedFiles, std::move(ids), &Page3Selection::selectedFilesChanged);
}

void Page3Selection::setSelectedAssignedFiles(QSet<QUuid> ids)
{
    publishIfChanged(this, m_selectedAssignedFiles, std::move(ids), &Page3Selection::selectedAssignedFilesChanged);
}

void Page3Selection::clearFileSelection()
{
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    m_multiSelectionDragString.clear();
    m_multiSelectionReachableCount = 1;
}

void Page3Selection::keepSelectionOfLoadedFiles()
{
    QSet<QUuid> kept;
    for (const QUuid &id : std::as_const(m_selectedFiles)) {
        if (m_library.fileByID().contains(id))
            kept.insert(id);
    }
    refreshMultiSelectionDragState(kept, m_links.unreachableSymlinkIds());
    setSelectedFiles(std::move(kept));
    if (m_lastSelectedFileId && !m_library.fileByID().contains(*m_lastSelectedFileId))
        m_lastSelectedFileId.reset();
}

void Page3Selection::forgetSelectedFiles(const QSet<QUuid> &fileIds)
{
    if (fileIds.isEmpty())
        return;
    const QSet<QUuid> selection = m_selectedFiles - fileIds;
    refreshMultiSelectionDragState(selection, m_links.unreachableSymlinkIds());
    setSelectedFiles(selection);
    setSelectedAssignedFiles(m_selectedAssignedFiles - fileIds);
    if (m_lastSelectedFileId && fileIds.contains(*m_lastSelectedFileId))
        m_lastSelectedFileId.reset();
}

void Page3Selection::refreshMultiSelectionDragState(const QSet<QUuid> &selection, const QSet<QUuid> &unreachable)
{
    if (selection.size() < 2) {
        m_multiSelectionReachableCount = 1;
        m_multiSelectionDragString.clear();
        return;
    }
    QStringList texts;
    for (const QUuid &id : selection) {
        if (!unreachable.contains(id))
            texts.append(id.toString(QUuid::WithoutBraces).toUpper());
    }
    m_multiSelectionReachableCount = texts.isEmpty() ? 1 : texts.size();
    m_multiSelectionDragString = texts.join(u',');
}

void Page3Selection::handleMediaFileClick(const FCPMediaFile &file, Qt::KeyboardModifiers modifiers)
{
    setSelectedAssignedFiles({});
    QSet<QUuid> selection = m_selectedFiles;
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(file.id))
            selection.insert(file.id);
        m_lastSelectedFileId = file.id;
    } else if ((modifiers & Qt::ShiftModifier) && m_lastSelectedFileId
               && m_displayList.visibleFileIndex().contains(*m_lastSelectedFileId)
               && m_displayList.visibleFileIndex().contains(file.id)) {
        qsizetype from = m_displayList.visibleFileIndex().value(*m_lastSelectedFileId);
        qsizetype to = m_displayList.visibleFileIndex().value(file.id);
        if (from > to)
            std::swap(from, to);
        for (qsizetype i = from; i <= to; ++i)
            selection.insert(m_displayList.visibleFileOrder().at(i));
    } else {
        selection = {file.id};
        m_lastSelectedFileId = file.id;
    }
    refreshMultiSelectionDragState(selection, m_links.unreachableSymlinkIds());
    setSelectedFiles(std::move(selection));
    m_keyboard.setActiveKeyboardSection(Page3FocusSection::media);
    m_keyboard.mediaNavigator().select(file.id);
}

QList<QUuid> Page3Selection::assignedListOf(const QUuid &destinationId) const
{
    QList<QUuid> ids;
    if (destinationId == Page3EmbedQueue::embedQueueDestinationId()) {
        if (m_embedQueue.libraryEmbedState()) {
            for (const LibraryEmbedQueueItem &item : m_embedQueue.libraryEmbedState()->queue)
                ids.append(item.id);
        }
        return ids;
    }
    const qsizetype index = m_folders.destinationIndex(destinationId);
    if (index >= 0) {
        for (const TransferFileItem &item : m_folders.destinations()[index].assignedFiles)
            ids.append(item.id);
    }
    return ids;
}

void Page3Selection::handleAssignedFileClick(const QUuid &itemId, const QUuid &destinationId,
                                             Qt::KeyboardModifiers modifiers)
{
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    refreshMultiSelectionDragState({}, m_links.unreachableSymlinkIds());
    m_keyboard.setActiveKeyboardSection(Page3FocusSection::assigned);
    QSet<QUuid> selection = m_selectedAssignedFiles;
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(itemId))
            selection.insert(itemId);
        setSelectedAssignedFiles(std::move(selection));
        return;
    }
    if ((modifiers & Qt::ShiftModifier) && m_lastSelectedAssignedId) {
        const QList<QUuid> list = assignedListOf(destinationId);
        const qsizetype from = list.indexOf(*m_lastSelectedAssignedId);
        const qsizetype to = list.indexOf(itemId);
        if (from >= 0 && to >= 0) {
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                selection.insert(list.at(i));
            setSelectedAssignedFiles(std::move(selection));
            return;
        }
    }
    m_lastSelectedAssignedId = itemId;
    setSelectedAssignedFiles({itemId});
    m_keyboard.assignedNavigator().select(itemId);
}

void Page3Selection::selectAllVisibleFiles()
{
    QSet<QUuid> selection;
    selection.reserve(m_displayList.visibleFileOrder().size());
    for (const QUuid &id : std::as_const(m_displayList.visibleFileOrder())) {
        if (!m_links.unreachableSymlinkIds().contains(id))
            selection.insert(id);
    }
    refreshMultiSelectionDragState(selection, m_links.unreachableSymlinkIds());
    setSelectedFiles(std::move(selection));
}

void Page3Selection::selectMediaFile(const FCPMediaFile &file)
{
    const auto found = std::find_if(m_library.flatFiles().cbegin(), m_library.flatFiles().cend(),
                                    [&](const FCPMediaFile &candidate) { return candidate.url == file.url; });
    if (found == m_library.flatFiles().cend())
        return;
    m_lastSelectedFileId = found->id;
    refreshMultiSelectionDragState({found->id}, m_links.unreachableSymlinkIds());
    setSelectedFiles({found->id});
    m_keyboard.mediaNavigator().select(found->id);
    m_keyboard.setActiveKeyboardSection(Page3FocusSection::media);
}

std::optional<FCPMediaFile> Page3Selection::previewFile() const
{
    if (m_selectedFiles.size() == 1) {
        const auto it = m_library.fileByID().constFind(*m_selectedFiles.cbegin());
        if (it != m_library.fileByID().constEnd())
            return *it;
    }
    if (m_selectedAssignedFiles.size() == 1) {
        const QUuid id = *m_selectedAssignedFiles.cbegin();
        for (const TransferDestination &destination : m_folders.destinations()) {
            for (const TransferFileItem &item : destination.assignedFiles) {
                if (item.id == id)
                    return item.sourceFile;
            }
        }
        if (m_embedQueue.libraryEmbedState()) {
            for (const LibraryEmbedQueueItem &item : m_embedQueue.libraryEmbedState()->queue) {
                if (item.id == id)
                    return item.sourceFile;
            }
        }
    }
    return std::nullopt;
}

QString Page3Selection::dragPayload(const QUuid &fileId) const
{
    if (m_links.unreachableSymlinkIds().contains(fileId))
        return {};
    if (m_selectedFiles.contains(fileId) && m_selectedFiles.size() >= 2)
        return m_multiSelectionDragString;
    return json::uuidText(fileId);
}

QList<QUuid> Page3Selection::dragLeftOut(const QUuid &fileId) const
{
    const QSet<QUuid> &unreachable = m_links.unreachableSymlinkIds();
    if (!(m_selectedFiles.contains(fileId) && m_selectedFiles.size() >= 2))
        return unreachable.contains(fileId) ? QList<QUuid>{fileId} : QList<QUuid>{};
    QList<QUuid> left;
    for (const QUuid &id : m_selectedFiles)
        if (unreachable.contains(id))
            left.append(id);
    return left;
}

QString Page3Selection::assignedDragPayload(const QUuid &itemId) const
{
    if (m_selectedAssignedFiles.contains(itemId) && m_selectedAssignedFiles.size() >= 2) {
        QStringList texts;
        for (const QUuid &id : m_selectedAssignedFiles)
            texts.append(json::uuidText(id));
        return texts.join(u',');
    }
    return json::uuidText(itemId);
}

bool Page3Selection::openManageMedia(const QString &libraryURL)
{
    if (libraryURL.isEmpty() || !m_services.openManageMedia)
        return false;
    m_services.openManageMedia(libraryURL); // detached: the window outlives this call
    return true;
}

bool Page3Selection::openManageMediaForSelectedLibrary()
{
    return m_library.selectedLibraryURL() && openManageMedia(*m_library.selectedLibraryURL());
}

} // namespace rc

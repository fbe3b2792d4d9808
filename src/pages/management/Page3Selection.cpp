// Choosing a library, selecting files in the media and assigned lists, the
// keyboard, and the drag payloads.
#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>

namespace rc {

void Page3ViewModel::selectLibrary(std::optional<QString> libraryURL)
{
    if (m_library.setSelectedLibraryURL(libraryURL))
        dropAssignmentsOfTheLibraryLeft();
    cancelTask(m_loadStoredDataTask);
    cancelTask(m_postFirstPaintHydrationTask);
    m_lastFirstPaintMs.reset();
    // Results still on their way belong to the library left behind.
    ++m_loadGeneration;
    const quint64 selection = ++m_selectionGeneration;
    if (!libraryURL) {
        clearMediaLists();
        m_library.forgetCurrentLibraryPath();
        m_library.setStoredData(std::nullopt);
        m_library.setLoading(false);
        return;
    }
    m_library.setLoading(true);
    m_firstPaintGateToken =
        m_services.firstPaintGate.activate(page3LoadReason(*libraryURL), Page3FirstPaintGate::kLibraryLoadDuration);
    runSelection(*libraryURL, selection); // detached; the generation drops it when outrun
}

QCoro::Task<> Page3ViewModel::runSelection(QString libraryURL, quint64 selection)
{
    QPointer<Page3ViewModel> self(this);
    std::optional<StoredLibraryData> record = co_await m_services.libraryStore.libraryDataAsync(libraryURL);
    if (!self || selection != m_selectionGeneration || m_library.selectedLibraryURL() != libraryURL)
        co_return;
    m_library.setStoredData(record);
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    if (!record) {
        clearMediaLists();
        m_library.forgetCurrentLibraryPath();
        m_library.setLoading(false);
        endFirstPaintGate(QStringLiteral("Page3 no stored data"));
        emit loadApplied(libraryURL);
        co_return;
    }
    loadStoredData(*record, false);
}

void Page3ViewModel::handleStorageUpdate(const StorageUpdateEvent &event)
{
    if (!m_library.storedData() || event.key != m_library.storedData()->info.url)
        return;
    if (m_lastProcessedMediaSignature && mediaSignature(event.data) == *m_lastProcessedMediaSignature)
        return;
    m_library.setStoredData(event.data);
    loadStoredData(event.data, false);
}

void Page3ViewModel::handleMediaFileClick(const FCPMediaFile &file, Qt::KeyboardModifiers modifiers)
{
    setSelectedAssignedFiles({});
    QSet<QUuid> selection = m_selectedFiles;
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(file.id))
            selection.insert(file.id);
        m_lastSelectedFileId = file.id;
    } else if ((modifiers & Qt::ShiftModifier) && m_lastSelectedFileId
               && m_displayList.visibleFileIndex().contains(*m_lastSelectedFileId) && m_displayList.visibleFileIndex().contains(file.id)) {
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
    refreshMultiSelectionDragState(selection, m_linkStates.unreachableSymlinkIds());
    setSelectedFiles(std::move(selection));
    m_keyboard.setActiveKeyboardSection(FocusSection::media);
    m_keyboard.mediaNavigator().select(file.id);
}

QList<QUuid> Page3ViewModel::assignedListOf(const QUuid &destinationId) const
{
    QList<QUuid> ids;
    if (destinationId == Page3EmbedQueue::embedQueueDestinationId()) {
        if (m_embedQueue.libraryEmbedState()) {
            for (const LibraryEmbedQueueItem &item : m_embedQueue.libraryEmbedState()->queue)
                ids.append(item.id);
        }
        return ids;
    }
    const qsizetype index = m_destinationFolders.destinationIndex(destinationId);
    if (index >= 0) {
        for (const TransferFileItem &item : m_destinationFolders.destinations()[index].assignedFiles)
            ids.append(item.id);
    }
    return ids;
}

void Page3ViewModel::handleAssignedFileClick(const QUuid &itemId, const QUuid &destinationId,
                                             Qt::KeyboardModifiers modifiers)
{
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    refreshMultiSelectionDragState({}, m_linkStates.unreachableSymlinkIds());
    m_keyboard.setActiveKeyboardSection(FocusSection::assigned);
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

void Page3ViewModel::selectAllVisibleFiles()
{
    QSet<QUuid> selection;
    selection.reserve(m_displayList.visibleFileOrder().size());
    for (const QUuid &id : std::as_const(m_displayList.visibleFileOrder())) {
        if (!m_linkStates.unreachableSymlinkIds().contains(id))
            selection.insert(id);
    }
    refreshMultiSelectionDragState(selection, m_linkStates.unreachableSymlinkIds());
    setSelectedFiles(std::move(selection));
}

void Page3ViewModel::selectMediaFile(const FCPMediaFile &file)
{
    const auto found = std::find_if(m_library.flatFiles().cbegin(), m_library.flatFiles().cend(),
                                    [&](const FCPMediaFile &candidate) { return candidate.url == file.url; });
    if (found == m_library.flatFiles().cend())
        return;
    m_lastSelectedFileId = found->id;
    refreshMultiSelectionDragState({found->id}, m_linkStates.unreachableSymlinkIds());
    setSelectedFiles({found->id});
    m_keyboard.mediaNavigator().select(found->id);
    m_keyboard.setActiveKeyboardSection(FocusSection::media);
}

std::optional<FCPMediaFile> Page3ViewModel::previewFile() const
{
    if (m_selectedFiles.size() == 1) {
        const auto it = m_library.fileByID().constFind(*m_selectedFiles.cbegin());
        if (it != m_library.fileByID().constEnd())
            return *it;
    }
    if (m_selectedAssignedFiles.size() == 1) {
        const QUuid id = *m_selectedAssignedFiles.cbegin();
        for (const TransferDestination &destination : m_destinationFolders.destinations()) {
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

QString Page3ViewModel::dragPayload(const QUuid &fileId) const
{
    if (m_linkStates.unreachableSymlinkIds().contains(fileId))
        return {};
    if (m_selectedFiles.contains(fileId) && m_selectedFiles.size() >= 2)
        return m_multiSelectionDragString;
    return json::uuidText(fileId);
}

QString Page3ViewModel::assignedDragPayload(const QUuid &itemId) const
{
    if (m_selectedAssignedFiles.contains(itemId) && m_selectedAssignedFiles.size() >= 2) {
        QStringList texts;
        for (const QUuid &id : m_selectedAssignedFiles)
            texts.append(json::uuidText(id));
        return texts.join(u',');
    }
    return json::uuidText(itemId);
}

bool Page3ViewModel::openManageMedia(const QString &libraryURL)
{
    if (libraryURL.isEmpty() || !m_services.openManageMedia)
        return false;
    m_services.openManageMedia(libraryURL); // detached: the window outlives this call
    return true;
}

bool Page3ViewModel::openManageMediaForSelectedLibrary()
{
    return m_library.selectedLibraryURL() && openManageMedia(*m_library.selectedLibraryURL());
}

} // namespace rc

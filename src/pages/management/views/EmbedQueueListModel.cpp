#include "pages/management/views/EmbedQueueListModel.h"

#include "model/FileSizeFormat.h"
#include "pages/management/Page3ViewModel.h"

#include <QMimeData>

namespace rc::page3 {

EmbedQueueListModel::EmbedQueueListModel(Page3ViewModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
    connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateChanged, this, &EmbedQueueListModel::republish);
    connect(&model.selection(), &Page3Selection::selectedAssignedFilesChanged, this, &EmbedQueueListModel::reselect);
    connect(&model.loadPipeline().fileSizeStore(), &Page3FileSizeStore::statesChanged, this, [this] {
        if (!m_ids.isEmpty())
            emit dataChanged(index(0), index(int(m_ids.size()) - 1), {sizeTextRole});
    });
    republish();
}

void EmbedQueueListModel::republish()
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    const qsizetype count = state ? state->queue.size() : 0;
    bool sameItems = count == m_ids.size();
    for (qsizetype i = 0; sameItems && i < count; ++i)
        sameItems = state->queue[i].id == m_ids[i];
    if (!sameItems) {
        beginResetModel();
        m_ids.clear();
        m_statuses.clear();
        m_selected.clear();
        m_ids.reserve(count);
        m_statuses.reserve(count);
        m_selected.reserve(count);
        const QSet<QUuid> &selection = m_model.selection().selectedAssignedFiles();
        for (qsizetype i = 0; i < count; ++i) {
            m_ids.append(state->queue[i].id);
            m_statuses.append(state->queue[i].status.kind);
            m_selected.append(selection.contains(state->queue[i].id));
        }
        ++m_resets;
        endResetModel();
        return;
    }
    // A run publishes the whole state for every file: only rows whose
    // status moved repaint.
    for (qsizetype i = 0; i < count; ++i) {
        if (state->queue[i].status.kind == m_statuses[i])
            continue;
        m_statuses[i] = state->queue[i].status.kind;
        emit dataChanged(index(int(i)), index(int(i)), {statusRole, Qt::DisplayRole});
    }
}

void EmbedQueueListModel::reselect()
{
    const QSet<QUuid> &selection = m_model.selection().selectedAssignedFiles();
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        const bool selected = selection.contains(m_ids[i]);
        if (selected == m_selected[i])
            continue;
        m_selected[i] = selected;
        emit dataChanged(index(int(i)), index(int(i)), {selectedRole});
    }
}

int EmbedQueueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QUuid EmbedQueueListModel::idAt(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids[row] : QUuid();
}

QVariant EmbedQueueListModel::data(const QModelIndex &index, int role) const
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    const int row = index.row();
    if (!index.isValid() || !state || row >= state->queue.size() || row >= m_ids.size())
        return {};
    const LibraryEmbedQueueItem &item = state->queue[row];
    switch (role) {
    case Qt::DisplayRole:
        return item.sourceFile.name;
    case Qt::ToolTipRole:
        return item.status.kind == TransferFileStatus::Kind::failed && !item.status.error.isEmpty()
                   ? item.sourceFile.name + QStringLiteral("\n") + item.status.error
                   : item.sourceFile.url;
    case idRole:
        return item.id;
    case statusRole:
        return int(item.status.kind);
    case kindRole:
        return int(item.sourceFile.mediaType);
    case selectedRole:
        return m_selected[row];
    case sizeTextRole: {
        const FileSizeDisplayState size = m_model.loadPipeline().fileSizeStore().state(item.id);
        if (!size.text.isEmpty())
            return size.text;
        return item.sourceFile.sizeBytes >= 0 ? formatFileSize(item.sourceFile.sizeBytes) : QString();
    }
    default:
        return {};
    }
}

Qt::ItemFlags EmbedQueueListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList EmbedQueueListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

Qt::DropActions EmbedQueueListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QMimeData *EmbedQueueListModel::mimeData(const QModelIndexList &indexes) const
{
    // The row under the drag carries its selection, as the model decides.
    if (indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(m_model.selection().assignedDragPayload(idAt(indexes.first().row())));
    return mime;
}

} // namespace rc::page3

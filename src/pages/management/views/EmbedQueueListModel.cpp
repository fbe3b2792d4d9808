#include "pages/management/views/EmbedQueueListModel.h"

#include "model/FileSizeFormat.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3ViewModel.h"
#include "ui/KeyedListUpdate.h"

#include <QMimeData>

namespace rc::page3 {

EmbedQueueListModel::EmbedQueueListModel(Page3ViewModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
    connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateChanged, this, &EmbedQueueListModel::republish);
    connect(&model.selection(), &Page3Selection::selectedAssignedFilesChanged, this, &EmbedQueueListModel::reselect);
    connect(&model.loadPipeline().fileSizeStore(), &Page3FileSizeStore::statesChanged, this, [this] {
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1), {sizeTextRole});
    });
    republish();
}

void EmbedQueueListModel::republish()
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    const QList<LibraryEmbedQueueItem> next = state ? state->queue : QList<LibraryEmbedQueueItem>();
    const QSet<QUuid> &selection = m_model.selection().selectedAssignedFiles();
    QList<bool> selected;
    selected.reserve(next.size());
    for (const LibraryEmbedQueueItem &item : next)
        selected.append(selection.contains(item.id));
    const auto itemId = [](const LibraryEmbedQueueItem &item) { return item.id; };
    const KeyedListPlan plan = keyedListPlan(m_items.list(), next, itemId, itemId);
    // A run publishes the whole state for every file: only rows whose
    // status (or what else they show) moved repaint.
    const QList<bool> changed = plan.keptRowsWhere([&](qsizetype was, qsizetype now) {
        const LibraryEmbedQueueItem &a = m_items.list().at(was);
        const LibraryEmbedQueueItem &b = next.at(now);
        return a.status.kind != b.status.kind || a.status.error != b.status.error
               || a.sourceFile.name != b.sourceFile.name || a.sourceFile.url != b.sourceFile.url
               || a.sourceFile.mediaType != b.sourceFile.mediaType || a.sourceFile.sizeBytes != b.sourceFile.sizeBytes
               || m_selected.list().at(was) != selected.at(now);
    });
    if (plan.replacesAll())
        ++m_resets;
    m_items.beginUpdate(next, plan);
    m_selected.beginUpdate(std::move(selected), plan);
    runKeyedListPlanOn(*this, {}, plan, m_items, m_selected);
    emitChangedRuns(*this, {}, changed);
}

void EmbedQueueListModel::reselect()
{
    const QSet<QUuid> &selection = m_model.selection().selectedAssignedFiles();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const bool selected = selection.contains(m_items.at(i).id);
        if (selected == m_selected.at(i))
            continue;
        m_selected.edit(i) = selected;
        emit dataChanged(index(int(i)), index(int(i)), {selectedRole});
    }
}

int EmbedQueueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QUuid EmbedQueueListModel::idAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row).id : QUuid();
}

QVariant EmbedQueueListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= m_items.size())
        return {};
    const LibraryEmbedQueueItem &item = m_items.at(row);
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
        return m_selected.at(row);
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

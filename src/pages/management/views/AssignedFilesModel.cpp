#include "pages/management/views/AssignedFilesModel.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "ui/KeyedListUpdate.h"

namespace rc::page3 {

AssignedFilesModel::AssignedFilesModel(Page3ViewModel &model, QUuid destinationId, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_destinationId(destinationId)
{
    reload();
}

int AssignedFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AssignedFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AssignedFileRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.file.name;
    case Qt::UserRole:
        return row.itemId;
    case RowRole:
        return QVariant::fromValue(row);
    default:
        return {};
    }
}

Qt::ItemFlags AssignedFilesModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

void AssignedFilesModel::setTransferring(bool transferring)
{
    if (m_transferring == transferring)
        return;
    m_transferring = transferring;
    reload();
}

void AssignedFilesModel::reload()
{
    QList<AssignedFileRow> rows;
    if (const TransferDestination *destination = m_model.destinationFolders().destination(m_destinationId))
        rows = assignedFileRows(*destination, m_model.transferActivity().activityState().fileStatusUpdates(),
                                m_model.selection().selectedAssignedFiles(), m_transferring);
    announceChanged(std::move(rows));
}

namespace {

QUuid itemIdOf(const AssignedFileRow &row)
{
    return row.itemId;
}

} // namespace

void AssignedFilesModel::announceChanged(QList<AssignedFileRow> rows)
{
    updateKeyedRows(*this, {}, m_rows, std::move(rows), itemIdOf, std::equal_to<AssignedFileRow>());
}

void AssignedFilesModel::applyStatusUpdates()
{
    const QHash<QUuid, TransferFileStatus> &updates = m_model.transferActivity().activityState().fileStatusUpdates();
    // Emptied when the run's activity is reset: every row falls back to its
    // item's own status, which only the page model holds.
    if (updates.isEmpty()) {
        reload();
        return;
    }
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        const int row = int(m_rowOf.rowOf(m_rows, it.key(), itemIdOf));
        if (row < 0)
            continue;
        AssignedFileRow &shown = m_rows.edit(row);
        if (sameStatusShown(shown.status, it.value()))
            continue;
        shown.status = it.value();
        emit dataChanged(index(row), index(row));
    }
}

bool AssignedFilesModel::hasTransferringRow() const
{
    return std::any_of(m_rows.list().cbegin(), m_rows.list().cend(), [](const AssignedFileRow &row) {
        return row.status.kind == TransferFileStatus::Kind::transferring;
    });
}

} // namespace rc::page3

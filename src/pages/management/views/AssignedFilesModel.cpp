#include "pages/management/views/AssignedFilesModel.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3ViewModel.h"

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

void AssignedFilesModel::announceChanged(QList<AssignedFileRow> rows)
{
    bool sameFiles = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameFiles && i < rows.size(); ++i)
        sameFiles = rows.at(i).itemId == m_rows.at(i).itemId;
    if (!sameFiles) {
        beginResetModel();
        m_rows = std::move(rows);
        m_rowOf.clear();
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rowOf.insert(m_rows.at(i).itemId, int(i));
        endResetModel();
        return;
    }
    // Runs of changed rows, each one signal.
    qsizetype i = 0;
    while (i < rows.size()) {
        if (rows.at(i) == m_rows.at(i)) {
            m_rows[i] = std::move(rows[i]); // the file's other fields may be newer
            ++i;
            continue;
        }
        const qsizetype first = i;
        while (i < rows.size() && !(rows.at(i) == m_rows.at(i))) {
            m_rows[i] = std::move(rows[i]);
            ++i;
        }
        emit dataChanged(index(int(first)), index(int(i - 1)));
    }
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
        const auto row = m_rowOf.constFind(it.key());
        if (row == m_rowOf.cend())
            continue;
        AssignedFileRow &shown = m_rows[*row];
        if (sameStatusShown(shown.status, it.value()))
            continue;
        shown.status = it.value();
        emit dataChanged(index(*row), index(*row));
    }
}

bool AssignedFilesModel::hasTransferringRow() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const AssignedFileRow &row) {
        return row.status.kind == TransferFileStatus::Kind::transferring;
    });
}

} // namespace rc::page3

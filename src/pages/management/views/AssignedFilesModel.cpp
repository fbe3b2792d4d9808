#include "pages/management/views/AssignedFilesModel.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewRules.h"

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
    return parent.isValid() ? 0 : int(m_ids.size());
}

namespace {

QString statusText(const TransferFileStatus &status)
{
    switch (status.kind) {
    case TransferFileStatus::Kind::pending:
        return {};
    case TransferFileStatus::Kind::transferring:
        return QStringLiteral("…");
    case TransferFileStatus::Kind::completed:
        return QStringLiteral("✓");
    case TransferFileStatus::Kind::skipped:
        return QStringLiteral("–");
    case TransferFileStatus::Kind::failed:
        return QStringLiteral("✕ ") + status.error;
    }
    return {};
}

} // namespace

QVariant AssignedFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QUuid id = m_ids.at(index.row());
    if (role == Qt::DisplayRole) {
        const QString status = m_statusShown.value(id);
        return status.isEmpty() ? m_names.at(index.row()) : m_names.at(index.row()) + QStringLiteral("   ") + status;
    }
    if (role == Qt::UserRole)
        return id;
    return {};
}

Qt::ItemFlags AssignedFilesModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

void AssignedFilesModel::reload()
{
    beginResetModel();
    m_ids.clear();
    m_names.clear();
    m_rowOf.clear();
    m_statusShown.clear();
    for (const TransferDestination &destination : m_model.destinations()) {
        if (destination.id != m_destinationId)
            continue;
        for (const TransferFileItem &item : destination.assignedFiles) {
            m_rowOf.insert(item.id, int(m_ids.size()));
            m_ids.append(item.id);
            m_names.append(item.sourceFile.name);
            m_statusShown.insert(item.id, statusText(item.status));
        }
    }
    endResetModel();
    applyStatusUpdates();
}

void AssignedFilesModel::applyStatusUpdates()
{
    // A live status repaints its own row and nothing else.
    const QHash<QUuid, TransferFileStatus> &updates = m_model.activityState().fileStatusUpdates();
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        const auto row = m_rowOf.constFind(it.key());
        if (row == m_rowOf.cend())
            continue;
        QString text = statusText(it.value());
        if (m_statusShown.value(it.key()) == text)
            continue;
        m_statusShown.insert(it.key(), std::move(text));
        emit dataChanged(index(*row), index(*row));
    }
}

} // namespace rc::page3

#include "pages/management/views/ExternalItemsModel.h"

#include "model/FileSizeFormat.h"
#include "model/TransferActivityState.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "ui/KeyedListUpdate.h"

#include <cmath>

namespace rc::page3 {

QString externalItemSizeText(qint64 bytes)
{
    // No byte unit: below one kilobyte the count is given in whole KB.
    if (bytes < 1000)
        return adjustedByteCountText(QLocale().toString(qRound64(std::max<qint64>(bytes, 0) / 1000.0)) + QStringLiteral("KB"));
    return formatFileSize(bytes, ByteUnit::GB);
}

ExternalItemsModel::ExternalItemsModel(Page3ViewModel &model, QUuid destinationId, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_destinationId(destinationId)
    , m_rows(currentRows())
{
}

int ExternalItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExternalItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.name;
    case IdRole:
        return row.id;
    case SizeTextRole:
        return row.size;
    case StatusRole:
        return int(row.status.kind);
    default:
        return {};
    }
}

TransferFileStatus ExternalItemsModel::statusAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).status : TransferFileStatus::pending();
}

QList<ExternalItemsModel::Row> ExternalItemsModel::currentRows() const
{
    QList<Row> rows;
    const QHash<QUuid, TransferFileStatus> &live = m_model.transferActivity().activityState().fileStatusUpdates();
    const Page3ExternalDestination *destination = m_model.destinationFolders().externalDestination(m_destinationId);
    if (!destination)
        return rows;
    rows.reserve(destination->assignedItems.size());
    for (const ExternalTransferItem &item : destination->assignedItems)
        rows.append({item.id, item.source.name, externalItemSizeText(item.source.sizeBytes),
                     live.value(item.id, item.status)});
    return rows;
}

void ExternalItemsModel::refresh()
{
    updateKeyedRows(
        *this, {}, m_rows, currentRows(), [](const Row &row) { return row.id; },
        [](const Row &a, const Row &b) {
            return a.status.kind == b.status.kind && a.size == b.size && a.name == b.name;
        });
}

} // namespace rc::page3

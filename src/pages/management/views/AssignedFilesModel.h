#pragma once

#include "pages/management/views/AssignedFileRow.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

namespace rc {

class Page3ViewModel;

namespace page3 {

// The assigned files of one card as rows (status from the live updates
// first), keyed by the file item's id: files that come, go or move keep the
// other rows. A row that compares equal to what it showed is not announced
// again: a status update repaints the rows whose status changed, a change of
// the selection the rows that entered or left it.
class AssignedFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Qt::UserRole is the file item's id; RowRole the AssignedFileRow.
    static constexpr int RowRole = Qt::UserRole + 1;

    AssignedFilesModel(Page3ViewModel &model, QUuid destinationId, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    const AssignedFileRow &rowAt(int row) const { return m_rows.at(row); }
    // The host's running state: no remove buttons while it transfers.
    void setTransferring(bool transferring);
    bool isTransferring() const { return m_transferring; }
    // Builds the rows again from the page model.
    void reload();
    // The live statuses: only the rows they name.
    void applyStatusUpdates();
    bool hasTransferringRow() const;

private:
    void announceChanged(QList<AssignedFileRow> rows);

    Page3ViewModel &m_model;
    QUuid m_destinationId;
    bool m_transferring = false;
    KeyedRows<AssignedFileRow> m_rows;
    KeyedRowIndex<QUuid> m_rowOf;
};

} // namespace page3
} // namespace rc

#pragma once

#include "model/FolderAnalysisResult.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QList>

namespace rc {

// The duplicates card's rows: one copy of the analysed media found elsewhere
// each, in the result's order, keyed by the entry's id. A new result keeps
// the rows whose entries stayed (a deleted copy takes its row only); the
// display role is the row's folder line.
class DuplicateListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setDuplicates(QList<DuplicateFileInfo> duplicates);
    const DuplicateFileInfo &duplicateAt(int row) const { return m_rows.at(row); }

private:
    KeyedRows<DuplicateFileInfo> m_rows;
};

// The folder line of a duplicate: its folder as the user knows the drives.
QString duplicateFolderText(const DuplicateFileInfo &file);

} // namespace rc

#pragma once

#include "managemedia/BrokenRowText.h"
#include "ui/KeyedRows.h"

#include <QAbstractItemModel>
#include <QHash>

namespace rc::managemedia {

// The fix-broken tab's rows: a section per kind of lost file (on a drive
// not connected, broken), each with its entries, keyed by the entry's id.
// Entries that come, go or move (a search, a fix) keep the other rows, a
// section that empties goes and one that fills comes, and a kept row
// repaints when what it draws changed. A child's index names its section's
// kind, not its row, so that it stays right when the other section comes or
// goes.
class FixBrokenTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Section { offline, broken };
    using QAbstractItemModel::QAbstractItemModel;

    void setEntries(const QList<RelinkEntry> &visible);
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() && parent.internalId() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override;

    int sectionCount() const { return int(m_sections.size()); }
    Section section(int row) const { return m_sections.at(row).section; }
    int sectionSize(int row) const { return int(m_sections.at(row).rows.size()); }
    bool isSection(const QModelIndex &index) const { return index.isValid() && index.internalId() == 0; }
    const RelinkEntry &entry(const QModelIndex &index) const;
    const BrokenRowText &text(const QModelIndex &index) const;
    void relayout();

private:
    struct Row {
        RelinkEntry entry;
        BrokenRowText text;
    };
    struct Part {
        Section section;
        KeyedRows<Row> rows;
    };
    const Row &rowAt(const QModelIndex &index) const;
    int sectionRow(quintptr id) const; // of a child's internal id, -1 when gone

    KeyedRows<Part> m_sections;
    QHash<QUuid, BrokenRowText> m_cache;
};

} // namespace rc::managemedia

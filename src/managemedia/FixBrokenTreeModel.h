#pragma once

#include "managemedia/BrokenRowText.h"

#include <QAbstractItemModel>
#include <QHash>

namespace rc::managemedia {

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
    Section section(int row) const { return m_sections[row].section; }
    int sectionSize(int row) const { return int(m_sections[row].rows.size()); }
    bool isSection(const QModelIndex &index) const { return index.isValid() && index.internalId() == 0; }
    const RelinkEntry &entry(const QModelIndex &index) const;
    const BrokenRowText &text(const QModelIndex &index) const;
    void relayout();

private:
    struct Part {
        Section section;
        QList<int> rows; // into m_entries
    };
    QList<RelinkEntry> m_entries;
    QList<BrokenRowText> m_texts;
    QList<Part> m_sections;
    QHash<QUuid, BrokenRowText> m_cache;
};

} // namespace rc::managemedia

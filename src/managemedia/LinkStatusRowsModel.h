#pragma once

#include "managemedia/LinkStatusRowText.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>

#include <memory>

namespace rc::managemedia {

// The link-status tab's rows, one per entry, keyed by the entry's id:
// entries that come, go or move (a search, a filter) keep the other rows,
// and a kept row repaints when what it draws changed.
class LinkStatusRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries.at(row); }
    const LinkStatusRowText &text(int row) const { return *m_texts.at(row); }

private:
    KeyedRows<LinkStatusEntry> m_entries; // shared with the list given
    KeyedRows<std::shared_ptr<const LinkStatusRowText>> m_texts;
    QHash<QUuid, std::shared_ptr<const LinkStatusRowText>> m_cache;
};

} // namespace rc::managemedia

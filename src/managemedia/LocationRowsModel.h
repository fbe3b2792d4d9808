#pragma once

#include "managemedia/LocationRowText.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QHash>

namespace rc::managemedia {

// The externalize and media-change tabs' rows, one per entry, keyed by the
// entry's id: entries that come, go or move (a search, a filter) keep the
// other rows, and a kept row repaints when what it draws changed.
class LocationRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries.at(row); }
    const LocationRowText &text(int row) const { return m_texts.at(row); }
    // Layout changed (scale, widths): every row's height is asked again.
    void relayout();

private:
    KeyedRows<LinkStatusEntry> m_entries; // shared with the list given
    KeyedRows<LocationRowText> m_texts;
    QHash<QUuid, LocationRowText> m_cache;
};

} // namespace rc::managemedia

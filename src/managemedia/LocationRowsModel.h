#pragma once

#include "managemedia/LocationRowText.h"

#include <QAbstractListModel>
#include <QHash>

namespace rc::managemedia {

class LocationRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries[row]; }
    const LocationRowText &text(int row) const { return m_texts[row]; }
    // Layout changed (scale, widths): every row's height is asked again.
    void relayout();

private:
    QList<LinkStatusEntry> m_entries;
    QList<LocationRowText> m_texts;
    QHash<QUuid, LocationRowText> m_cache;
};

} // namespace rc::managemedia

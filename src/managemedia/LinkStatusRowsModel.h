#pragma once

#include "managemedia/LinkStatusRowText.h"

#include <QAbstractListModel>
#include <QHash>

#include <memory>

namespace rc::managemedia {

class LinkStatusRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // A list of the same ids in the same order only tells the rows that changed.
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries[row]; }
    const LinkStatusRowText &text(int row) const { return *m_texts[row]; }

private:
    QList<LinkStatusEntry> m_entries;
    QList<std::shared_ptr<const LinkStatusRowText>> m_texts;
    QHash<QUuid, std::shared_ptr<const LinkStatusRowText>> m_cache;
};

} // namespace rc::managemedia

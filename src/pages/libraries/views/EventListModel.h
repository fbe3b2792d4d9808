#pragma once

#include "model/FCPLibraryInfo.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

namespace rc {

// The selected library's events, one row each, in the library's order.
class EventListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setEvents(QList<FCPEvent> events);
    const FCPEvent &eventAt(int row) const { return m_events.at(row); }
    QModelIndex indexOf(const QUuid &id) const;
    void repaintAll();

private:
    KeyedRows<FCPEvent> m_events;
    KeyedRowIndex<QUuid> m_rowOf;
};

} // namespace rc

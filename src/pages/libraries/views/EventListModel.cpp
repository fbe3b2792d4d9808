#include "pages/libraries/views/EventListModel.h"

namespace rc {

int EventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_events.size());
}

QVariant EventListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_events[index.row()].name;
    return {};
}

void EventListModel::setEvents(QList<FCPEvent> events)
{
    beginResetModel();
    m_events = std::move(events);
    endResetModel();
}

QModelIndex EventListModel::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_events.size(); ++i)
        if (m_events[i].id == id)
            return index(i);
    return {};
}

void EventListModel::repaintAll()
{
    if (!m_events.isEmpty())
        emit dataChanged(index(0), index(int(m_events.size()) - 1));
}

} // namespace rc

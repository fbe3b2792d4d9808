#include "pages/libraries/views/EventListModel.h"

#include "ui/KeyedListUpdate.h"

namespace rc {

int EventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_events.size());
}

QVariant EventListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size())
        return {};
#include "ui/KeyedListUpdate.h"
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_events.at(index.row()).name;
    return {};
}

namespace {

QUuid eventIdOf(const FCPEvent &event)
{
    return event.id;
}

} // namespace

void EventListModel::setEvents(QList<FCPEvent> events)
{
    // Events that come or go (a reanalysis) keep the others, with the row the
    // filter shows; another library's events replace them all.
    updateKeyedRows(*this, {}, m_events, std::move(events), eventIdOf, [](const FCPEvent &a, const FCPEvent &b) {
        return a.name == b.name && a.videoCount == b.videoCount && a.audioCount == b.audioCount
               && a.imageCount == b.imageCount;
    });
}

QModelIndex EventListModel::indexOf(const QUuid &id) const
{
    const qsizetype row = m_rowOf.rowOf(m_events, id, eventIdOf);
    return row < 0 ? QModelIndex() : index(int(row));
}

void EventListModel::repaintAll()
{
    if (!m_events.isEmpty())
        emit dataChanged(index(0), index(int(m_events.size()) - 1));
}

} // namespace rc

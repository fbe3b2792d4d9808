#pragma once

#include "model/FCPLibraryInfo.h"

#include <QStyledItemDelegate>

#include <functional>

namespace rc {

class EventListModel;
class Page1ShownLibrary;

// An event row: the folder glyph, the event's name and its media counts;
// the event the media lists are filtered by is highlighted. A tap reports
// the event.
class EventRowDelegate final : public QStyledItemDelegate
{
public:
    EventRowDelegate(EventListModel &events, const Page1ShownLibrary &shownLibrary, QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    std::function<void(const FCPEvent &)> onTap;

private:
    EventListModel &m_events;
    const Page1ShownLibrary &m_shownLibrary;
};

} // namespace rc

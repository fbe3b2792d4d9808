#pragma once

#include "managemedia/ListContext.h"
#include "ui/RowMenu.h"

#include <QStyledItemDelegate>

namespace rc::managemedia {

class LocationRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LocationRowDelegate(const ListContext &context, QObject *parent) : QStyledItemDelegate(parent), m_context(context) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where a row's parts lie, for painting and for clicks.
    struct Layout {
        QRectF keepNone;              // originals only
        QList<QRectF> options;        // one per location
        QList<QRectF> radios;         // originals: the radio marks, the only choosing part
        QList<QRectF> reveals;
        QRectF nameColumn;
    };
    Layout layoutOf(const QRectF &row, const LinkStatusEntry &entry) const;
    // The row's choices (keep inside the library, each place) and reveal
    // buttons, as the list's row menu offers them: enabled as the row
    // takes their clicks, choosing a place rather than turning it off.
    QList<RowMenuItem> rowMenu(const QModelIndex &index) const;

private:
    const ListContext &m_context;
};

} // namespace rc::managemedia

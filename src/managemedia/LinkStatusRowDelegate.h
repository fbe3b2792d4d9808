#pragma once

#include "managemedia/ListContext.h"
#include "ui/RowMenu.h"

#include <QStyledItemDelegate>

namespace rc {
class FileIcons;
}

namespace rc::managemedia {

class LinkStatusRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LinkStatusRowDelegate(const ListContext &context, FileIcons &icons, QObject *parent)
        : QStyledItemDelegate(parent), m_context(context), m_icons(icons)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QRectF revealRect(const QRectF &row) const;
    // What the row's painted button does, as the list's row menu offers it.
    QList<RowMenuItem> rowMenu(const QModelIndex &index) const;

private:
    const ListContext &m_context;
    FileIcons &m_icons;
};

} // namespace rc::managemedia

#pragma once

#include "managemedia/FixBrokenTreeModel.h"
#include "managemedia/ListContext.h"
#include "ui/RowMenu.h"

#include <QStyledItemDelegate>

namespace rc::managemedia {

class FixBrokenDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FixBrokenDelegate(const ListContext &context, QObject *parent) : QStyledItemDelegate(parent), m_context(context) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void paintHeader(QPainter &painter, const QRectF &rect, FixBrokenTreeModel::Section section, int count) const;
    double headerHeight() const;

    struct Layout {
        QRectF keepBroken;
        QList<QRectF> candidates; // one per visible candidate
        QList<int> candidateIndex; // its index in alternatives
        QList<QRectF> reveals;
    };
    Layout layoutOf(const QRectF &row, const RelinkEntry &entry, const BrokenRowText &text) const;
    // The row's choices (keep broken, each candidate shown) and the
    // candidates' reveal buttons, as the list's row menu offers them.
    QList<RowMenuItem> rowMenu(const QModelIndex &index) const;

private:
    // The indexes of the candidates the row shows, in their order.
    QList<int> visibleCandidates(const RelinkEntry &entry) const;
    double candidateHeight(const RelinkEntry &entry, const AlternativeCandidate &candidate) const;
    const ListContext &m_context;
};

} // namespace rc::managemedia

#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

#include <functional>

namespace rc::page3 {

// Draws one file of an external destination folder: name (shortened in the
// middle), size, state glyph, and the remove mark while the folder's move is
// not running. The rows take no selection, click or drag; only a click on the
// mark removes the file.
class ExternalAssignedItemRow : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ExternalAssignedItemRow(std::function<bool()> canRemove, std::function<void(const QUuid &)> onRemove,
                            QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the remove mark of a row drawn in `row` is (empty: none shown).
    QRect removeRect(const QRect &row, const QFont &font) const;

private:
    std::function<bool()> m_canRemove;
    std::function<void(const QUuid &)> m_onRemove;
};

} // namespace rc::page3

#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace rc::page3 {

// Paints one embed queue row (status, kind, name, size, remove button) and
// hit-tests its remove button. The rows' model is an EmbedQueueListModel.
class EmbedQueueRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> canRemove;                                    // read on every paint and click
        std::function<void(const QUuid &id)> remove;                        // the row's remove button
        std::function<void(const QUuid &id, Qt::KeyboardModifiers)> click; // a click elsewhere on the row
    };
    explicit EmbedQueueRowDelegate(Actions actions, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where a row drawn in `row` has its remove button.
    static QRect removeRect(const QRect &row);
    static constexpr int kHeight = 26;

private:
    Actions m_actions;
};

} // namespace rc::page3

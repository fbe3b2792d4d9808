#pragma once

#include "model/ConflictItem.h"
#include "pages/management/views/TransferSheet.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QListView;
class QPushButton;

namespace rc {
class Page3ViewModel;
}

namespace rc::page3 {

// The page model's conflict rows as a list model, keyed by the row's id: a
// change of resolutions repaints the rows it changed, rows that come or go
// keep the others; only a list with no row in common resets.
class ConflictRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ConflictRowsModel(Page3ViewModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const ConflictRow *rowAt(int row) const;

private:
    void republish();
    Page3ViewModel &m_model;
    KeyedRows<ConflictRow> m_rows; // shared with the page model's
};

// Paints a conflict row and hit-tests its overwrite/skip switch; a click on
// one half writes that resolution through the page model.
class ConflictRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ConflictRowDelegate(Page3ViewModel &model, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The two halves of the switch of a row drawn in `row`.
    struct SwitchRects {
        QRect overwrite;
        QRect skip;
    };
    SwitchRects switchRects(const QRect &row, const QFont &font) const;

private:
    Page3ViewModel &m_model;
};

// The name-conflict sheet before a transfer or an external move. Rows open
// on overwrite; while any row would overwrite, Return does not start (Cancel is
// the default button) and Escape cancels.
class Page3ConflictResolutionView : public TransferSheet
{
    Q_OBJECT
public:
    Page3ConflictResolutionView(Page3ViewModel &model, std::function<void()> onConfirm,
                                std::function<void()> onCancel, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QPushButton *overwriteAllButton() const { return m_overwriteAll; }
    QPushButton *skipAllButton() const { return m_skipAll; }
    qint64 overwriteCount() const { return m_overwriteCount; }
    qint64 skipCount() const { return m_skipCount; }
    // Hides the sheet without answering it (its owner's state already did).
    void dismiss();

private:
    void refresh();
    Page3ViewModel &m_model;
    QListView *m_list;
    QPushButton *m_overwriteAll;
    QPushButton *m_skipAll;
    QLabel *m_summaryOverwrite;
    QLabel *m_summarySkip;
    QLabel *m_summaryNew;
    qint64 m_overwriteCount = 0;
    qint64 m_skipCount = 0;
};

} // namespace rc::page3

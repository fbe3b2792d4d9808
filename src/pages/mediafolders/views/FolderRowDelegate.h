#pragma once

#include "pages/mediafolders/Page2Types.h"
#include "pages/mediafolders/views/FolderRowGeometry.h"
#include "pages/mediafolders/views/FolderRowState.h"
#include "ui/RowMotion.h"

#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>

#include <memory>

class QAbstractItemView;

namespace rc {

class Clock;
class FileIcons;
class FolderListModel;

// The one delegate of the folder list: paints the root, subfolder and file
// rows from each row's item and its state (the list model's StateRole), and
// shows the small controls' tooltips. It runs no click: the row controller
// does (FolderRowController).
class FolderRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `clock` drives the rows' motion; `icons` gives the libraries' icons.
    FolderRowDelegate(FolderListModel &rows, Clock &clock, FileIcons &icons, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the row's controls lie, by its state as the list model holds it.
    FolderRowControls controls(const FolderListItem &item, const QRectF &rect, double scale) const;
    // The tooltip's text key at `point`, empty where there is none.
    QString tooltipKey(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale) const;

    RowMotion &motion() const { return *m_motion; }

private:
    FolderRowState heldState(const FolderListItem &item) const;
    void paintRoot(QPainter &p, const QRectF &rect, const FolderListItem &item, const FolderRowState &state,
                   double scale) const;
    void paintSubfolder(QPainter &p, const QRectF &rect, const FolderListItem &item, const FolderRowState &state,
                        double scale) const;
    void paintFile(QPainter &p, const QRectF &rect, const FolderListItem &item, const FolderRowState &state,
                   double scale) const;

    FolderListModel &m_rows;
    FileIcons &m_icons;
    // The view that paints with this delegate, learnt at paint time.
    mutable QPointer<QAbstractItemView> m_view;
    std::unique_ptr<RowMotion> m_motion;
};

} // namespace rc

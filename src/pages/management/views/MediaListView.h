#pragma once

#include "pages/management/views/Page3DropActionsSource.h"
#include "pages/management/views/Page3MediaListModel.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;
class QPaintEvent;

namespace rc {

class AppPreferences;
class Page3DropActions;
class Page3ViewModel;

namespace page3 {

// The media list: headers and file rows painted by one delegate, dragged as
// id text, and a drop target that takes ids back out of the current mode.
class MediaListView : public QListView
{
    Q_OBJECT
public:
    MediaListView(Page3ViewModel &model, AppPreferences &preferences, DropActionsSource actions,
                  QWidget *parent = nullptr);
    Page3MediaListModel &rows() const { return *m_rows; }
    bool isDropHighlighted() const { return m_dropHighlight; }
    // A new snapshot or mode: every row compared by id.
    void republish();
    // A change of the per-file sets: only the files that entered or left one.
    void refreshChangedFiles();

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Page3ViewModel &m_model;
    DropActionsSource m_actions;
    Page3MediaListModel *m_rows;
    QPersistentModelIndex m_pressed;
    QPoint m_pressAt;
    // The sets the rows were last built from.
    struct FileSets {
        QSet<QUuid> selected, assigned, unreachable, unmounted, missing;
    };
    FileSets m_shown;
    FileSets currentSets() const;
    bool m_dropHighlight = false;
};

} // namespace page3
} // namespace rc

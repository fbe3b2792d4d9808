#pragma once

#include "pages/management/views/AssignedFilesModel.h"

#include <QElapsedTimer>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QUuid>

class QMouseEvent;

namespace rc {

class Page3ViewModel;

namespace page3 {

// The assigned files of one destination, one AssignedFileRow each and
// nothing else (the card around it draws the frame, the empty text and the
// clear control). A click selects through the page model (Ctrl toggles,
// Shift adds the range), the row's cross removes the file, a drag carries
// the file or the whole assigned selection it belongs to.
class AssignedFilesListContent : public QListView
{
    Q_OBJECT
public:
    AssignedFilesListContent(Page3ViewModel &model, QUuid destinationId, QWidget *parent = nullptr);
    AssignedFilesModel &rows() const { return *m_rows; }
    // Given by the host: true while this destination's transfer runs.
    void setTransferring(bool transferring);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supported) override;

private:
    bool onRemoveButton(const QModelIndex &index, const QPoint &at) const;
    void followSpinners();

    Page3ViewModel &m_model;
    QUuid m_destinationId;
    AssignedFilesModel *m_rows;
    AssignedFileRowDelegate *m_delegate;
    QPersistentModelIndex m_pressed;
    QPoint m_pressAt;
    bool m_pressedOnRemove = false;
    QTimer m_spinnerTimer;
    QElapsedTimer m_spinnerClock;
};

} // namespace page3
} // namespace rc

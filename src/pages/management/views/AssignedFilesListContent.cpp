#include "pages/management/views/AssignedFilesListContent.h"

#include "core/Localizable.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3ViewKit.h"
#include "ui/DonutProgressView.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace rc::page3 {

AssignedFilesListContent::AssignedFilesListContent(Page3ViewModel &model, QUuid destinationId, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_destinationId(destinationId)
    , m_rows(new AssignedFilesModel(model, destinationId, this))
    , m_delegate(new AssignedFileRowDelegate(model.loadPipeline().fileSizeStore(), this))
{
    setObjectName(QStringLiteral("page3AssignedList"));
    setAccessibleName(localized(QStringLiteral("transfer_assigned_files")));
    setModel(m_rows);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    // Drops go to the card around the list.
    setAcceptDrops(false);
    setMouseTracking(false);
    connect(&model.transferActivity().activityState(), &TransferActivityState::fileStatusUpdatesChanged, this, [this] {
        m_rows->applyStatusUpdates();
        followSpinners();
    });
    connect(&model.selection(), &Page3Selection::selectedAssignedFilesChanged, m_rows, &AssignedFilesModel::reload);
    connect(&model.destinationFolders(), &Page3DestinationFolders::destinationsChanged, m_rows,
            &AssignedFilesModel::reload);
    // A size arriving repaints its own row.
    connect(&model.loadPipeline().fileSizeStore(), &Page3FileSizeStore::statesChanged, this,
            [this](const QList<QUuid> &ids) {
                for (const QUuid &id : ids) {
                    for (int row = 0; row < m_rows->rowCount(); ++row)
                        if (m_rows->rowAt(row).file.id == id)
                            viewport()->update(visualRect(m_rows->index(row)));
                }
            });
    m_spinnerTimer.setInterval(50);
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_delegate->setSpinnerDegrees(spinnerRotation(m_spinnerClock.elapsed()));
        for (int row = 0; row < m_rows->rowCount(); ++row)
            if (m_rows->rowAt(row).status.kind == TransferFileStatus::Kind::transferring)
                viewport()->update(visualRect(m_rows->index(row)));
    });
    m_spinnerClock.start();
    followSpinners();
}

void AssignedFilesListContent::setTransferring(bool transferring)
{
    m_rows->setTransferring(transferring);
}

void AssignedFilesListContent::followSpinners()
{
    // Only a row that is being transferred moves; nothing ticks otherwise.
    if (m_rows->hasTransferringRow()) {
        if (!m_spinnerTimer.isActive())
            m_spinnerTimer.start();
    } else {
        m_spinnerTimer.stop();
    }
}

bool AssignedFilesListContent::onRemoveButton(const QModelIndex &index, const QPoint &at) const
{
    if (!index.isValid())
        return false;
    const AssignedFileRow &row = m_rows->rowAt(index.row());
    if (!row.canRemove)
        return false;
    const QString size = assignedFileSizeText(row.file, m_model.loadPipeline().fileSizeStore().state(row.file.id));
    const AssignedFileRowGeometry geometry =
        assignedFileRowGeometry(QRectF(visualRect(index)), row, size, uiFontScaleOf(this));
    // A little slack around the small cross, as a button's hit area has.
    return geometry.remove.adjusted(-3, -3, 3, 3).contains(at);
}

void AssignedFilesListContent::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    m_pressed = indexAt(m_pressAt);
    m_pressedOnRemove = event->button() == Qt::LeftButton && onRemoveButton(m_pressed, m_pressAt);
    event->accept();
}

void AssignedFilesListContent::mouseMoveEvent(QMouseEvent *event)
{
    // The page model selects; the drag starts here rather than from Qt's
    // own selection.
    if ((event->buttons() & Qt::LeftButton) && m_pressed.isValid() && !m_pressedOnRemove
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(Qt::MoveAction);
        m_pressed = QPersistentModelIndex();
        return;
    }
    event->accept();
}

void AssignedFilesListContent::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !pressed.isValid() || indexAt(event->position().toPoint()) != pressed)
        return;
    const QUuid itemId = m_rows->rowAt(pressed.row()).itemId;
    if (m_pressedOnRemove) {
        if (onRemoveButton(pressed, event->position().toPoint()))
            m_model.assignment().removeAssignedFile(m_destinationId, itemId);
        return;
    }
    m_model.selection().handleAssignedFileClick(itemId, m_destinationId, QGuiApplication::queryKeyboardModifiers());
}

void AssignedFilesListContent::startDrag(Qt::DropActions)
{
    const QModelIndex under = m_pressed;
    if (!under.isValid())
        return;
    const QUuid itemId = m_rows->rowAt(under.row()).itemId;
    auto *mime = new QMimeData;
    mime->setText(encodeDragPayload(decodeDragPayload(m_model.selection().assignedDragPayload(itemId))));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(mediaDragPixmap());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

} // namespace rc::page3

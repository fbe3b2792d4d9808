#pragma once

#include "model/FCPMediaFile.h"
#include "model/TransferFileStatus.h"
#include "pages/management/Page3FileSizeStore.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>

class QPainter;

namespace rc {

struct TransferDestination;

namespace page3 {

// One assigned file as its row shows it: the file (kind, name, size), the
// status to show, whether it is in the assigned selection and whether its
// remove button is there. `itemId` is the file item the row's actions name.
struct AssignedFileRow {
    QUuid itemId;
    FCPMediaFile file;
    TransferFileStatus status;
    bool isSelected = false;
    bool canRemove = true;

    // What decides a redraw: the file's id, the selection, the removability
    // and the status, a failure's message included. The rest of the file
    // cannot change without its id changing.
    friend bool operator==(const AssignedFileRow &a, const AssignedFileRow &b);
};

bool sameStatusShown(const TransferFileStatus &a, const TransferFileStatus &b);

// The status a row shows: the live one of the running transfer when the
// updates hold the item, otherwise the item's own.
TransferFileStatus shownStatus(const QUuid &itemId, const TransferFileStatus &stored,
                               const QHash<QUuid, TransferFileStatus> &updates);

// The rows of one destination's list, in its order: no rows without files;
// no remove buttons while its transfer runs.
QList<AssignedFileRow> assignedFileRows(const TransferDestination &destination,
                                        const QHash<QUuid, TransferFileStatus> &updates,
                                        const QSet<QUuid> &selectedAssigned, bool isTransferring);

// Where a row's parts lie in `rect`, the whole row with its outer padding
// (all of it answers clicks and drags).
struct AssignedFileRowGeometry {
    QRectF background; // inside the outer padding; the selection tint
    QRectF kindIcon;
    QRectF name;
    QRectF size;
    QRectF status; // empty for a pending file
    QRectF remove; // empty without the remove button
};
AssignedFileRowGeometry assignedFileRowGeometry(const QRectF &rect, const AssignedFileRow &row,
                                                const QString &sizeText, double scale);
// The row's height at the scale: the spinner's frame and the paddings.
int assignedFileRowHeight(double scale);

// The size cell: the loaded size when the store has one, a placeholder
// while it loads, else the file's own size text.
QString assignedFileSizeText(const FCPMediaFile &file, const FileSizeDisplayState &state);

// The status of one file: nothing while pending, a spinner turned by
// `spinnerDegrees` while transferring, a green check, a grey skip arrow, a
// red warning triangle whatever the message.
void paintTransferStatusIcon(QPainter &painter, const QRectF &rect, const TransferFileStatus &status,
                             double spinnerDegrees, double scale);
void paintAssignedFileRow(QPainter &painter, const QRectF &rect, const AssignedFileRow &row,
                          const FileSizeDisplayState &size, double spinnerDegrees, double scale);

// Paints the rows of an AssignedFilesModel; the size store is read at paint
// time, so a size arriving repaints its row alone.
class AssignedFileRowDelegate final : public QStyledItemDelegate
{
public:
    AssignedFileRowDelegate(const Page3FileSizeStore &sizes, QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setSpinnerDegrees(double degrees) { m_spinnerDegrees = degrees; }

private:
    const Page3FileSizeStore &m_sizes;
    double m_spinnerDegrees = 0;
};

} // namespace page3
} // namespace rc

Q_DECLARE_METATYPE(rc::page3::AssignedFileRow)

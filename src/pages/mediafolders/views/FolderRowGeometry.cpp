#include "pages/mediafolders/views/FolderRowGeometry.h"

#include "pages/mediafolders/views/FolderRowState.h"

namespace rc {

double rootRowHeight(double scale)
{
    return (20 + 2 * 10 + kFolderListRowSpacing) * scale;
}

double subfolderRowHeight(double scale)
{
    return (16 + 2 * 4 + kFolderListRowSpacing) * scale;
}

double fileRowHeight(double scale)
{
    return (14 + 2 * 4 + kFolderListRowSpacing) * scale;
}

QRectF folderRowRect(const QRectF &cell, double scale)
{
    return cell.adjusted(kFolderListPadding * scale, 0, -kFolderListPadding * scale, -kFolderListRowSpacing * scale);
}

QRectF centredSquare(double x, const QRectF &row, double side)
{
    return QRectF(x, row.center().y() - side / 2, side, side);
}

FolderRowControls folderRowControls(const FolderListItem &item, const FolderRowState &state, const QRectF &cell,
                                    double scale)
{
    const QRectF row = folderRowRect(cell, scale);
    FolderRowControls out;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const double pad = 12 * scale;
        out.chevron = QRectF(row.left() + pad, row.top(), 20 * scale, row.height());
        const double side = 18 * scale;
        out.remove = centredSquare(row.right() - pad - side, row, side);
        out.refresh = centredSquare(out.remove.left() - 6 * scale - side, row, side);
        break;
    }
    case FolderListItem::Kind::subfolder: {
        const double left = row.left() + item.depth * 16 + 8 * scale;
        out.chevron = QRectF(left, row.top(), 16 * scale, row.height());
        if (state.hasRevealButton(item))
            out.reveal = centredSquare(row.right() - 8 * scale - 16 * scale, row, 16 * scale);
        break;
    }
    case FolderListItem::Kind::file:
        if (state.hasRevealButton(item))
            out.reveal = centredSquare(row.right() - 8 * scale - 16 * scale, row, 16 * scale);
        break;
    }
    return out;
}

FolderRowPart folderRowPartAt(const FolderListItem &item, const FolderRowState &state, const QRectF &cell,
                              const QPointF &point, double scale)
{
    const FolderRowControls hits = folderRowControls(item, state, cell, scale);
    if (hits.chevron.contains(point))
        return FolderRowPart::chevron;
    if (!hits.refresh.isNull() && hits.refresh.contains(point))
        return FolderRowPart::refresh;
    if (!hits.remove.isNull() && hits.remove.contains(point))
        return FolderRowPart::remove;
    if (!hits.reveal.isNull() && hits.reveal.contains(point))
        return FolderRowPart::reveal;
    return FolderRowPart::row;
}

} // namespace rc

#pragma once

#include <QPointF>
#include <QRectF>

namespace rc {

struct FolderListItem;
struct FolderRowState;

// The small controls of a row, where they lie in the row's rectangle (the
// painting and the hit test share them).
struct FolderRowControls {
    QRectF chevron;
    QRectF refresh; // root rows
    QRectF remove;  // root rows
    QRectF reveal;  // subfolder rows online, file rows online and present
};

// Which part of a row a point falls on.
enum class FolderRowPart { chevron, refresh, remove, reveal, row };

inline constexpr double kFolderListRowSpacing = 2;
inline constexpr double kFolderListPadding = 12;

// The heights at a scale: the root header, a subfolder, a file (the row
// spacing included).
double rootRowHeight(double scale);
double subfolderRowHeight(double scale);
double fileRowHeight(double scale);

// The row's own rectangle in its cell: the list's side padding and the gap
// below left out.
QRectF folderRowRect(const QRectF &cell, double scale);
// A square of `side` from x, centred on the row's height.
QRectF centredSquare(double x, const QRectF &row, double side);

FolderRowControls folderRowControls(const FolderListItem &item, const FolderRowState &state, const QRectF &cell,
                                    double scale);
FolderRowPart folderRowPartAt(const FolderListItem &item, const FolderRowState &state, const QRectF &cell,
                              const QPointF &point, double scale);

} // namespace rc

#include "pages/management/views/AssignedFileRow.h"

#include "model/FileSizeFormat.h"
#include "model/TransferDestination.h"
#include "pages/management/views/AssignedFilesModel.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"
#include "ui/SymbolIcons.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

namespace rc::page3 {

namespace {

// The design's lengths in points, before the text size's scale.
constexpr double kAssignedRowOuterPadding = 12;
constexpr double kAssignedRowInnerHorizontal = 8;
constexpr double kAssignedRowInnerVertical = 4;
constexpr double kAssignedRowKindFrame = 16;
constexpr double kAssignedRowSpinnerFrame = 16;
constexpr double kAssignedRowSpacing = 8; // the platform's default between a row's parts
constexpr double kAssignedRowSymbolSide = 12;

double assignedRowScaleOf(const QStyleOptionViewItem &option)
{
    return uiFontScaleOf(option.widget);
}

} // namespace

bool sameStatusShown(const TransferFileStatus &a, const TransferFileStatus &b)
{
    if (a.kind != b.kind)
        return false;
    return a.kind != TransferFileStatus::Kind::failed || a.error == b.error;
}

bool operator==(const AssignedFileRow &a, const AssignedFileRow &b)
{
    return a.file.id == b.file.id && a.isSelected == b.isSelected && a.canRemove == b.canRemove
           && sameStatusShown(a.status, b.status);
}

TransferFileStatus shownStatus(const QUuid &itemId, const TransferFileStatus &stored,
                               const QHash<QUuid, TransferFileStatus> &updates)
{
    const auto live = updates.constFind(itemId);
    return live == updates.cend() ? stored : *live;
}

QList<AssignedFileRow> assignedFileRows(const TransferDestination &destination,
                                        const QHash<QUuid, TransferFileStatus> &updates,
                                        const QSet<QUuid> &selectedAssigned, bool isTransferring)
{
    QList<AssignedFileRow> rows;
    rows.reserve(destination.assignedFiles.size());
    for (const TransferFileItem &item : destination.assignedFiles) {
        rows.append(AssignedFileRow{item.id, item.sourceFile, shownStatus(item.id, item.status, updates),
                                    selectedAssigned.contains(item.id), !isTransferring});
    }
    return rows;
}

int assignedFileRowHeight(double scale)
{
    const QFontMetricsF caption(scaledFontAt(scale, TextStyle::caption));
    return int(std::ceil(std::max(caption.height(), kAssignedRowSpinnerFrame * scale) + 2 * kAssignedRowInnerVertical * scale));
}

QString assignedFileSizeText(const FCPMediaFile &file, const FileSizeDisplayState &state)
{
    switch (state.kind) {
    case FileSizeDisplayState::Kind::known:
    case FileSizeDisplayState::Kind::loaded:
        return state.text;
    case FileSizeDisplayState::Kind::loading:
        return QStringLiteral("…");
    case FileSizeDisplayState::Kind::unknown:
        break;
    }
    // A record made before its size text was filled in still shows the size.
    return shownFileSize(file.sizeBytes, file.size);
}

AssignedFileRowGeometry assignedFileRowGeometry(const QRectF &rect, const AssignedFileRow &row,
                                                const QString &sizeText, double scale)
{
    AssignedFileRowGeometry geometry;
    geometry.background = rect.adjusted(kAssignedRowOuterPadding * scale, 0, -kAssignedRowOuterPadding * scale, 0);
    const QRectF content = geometry.background.adjusted(kAssignedRowInnerHorizontal * scale, kAssignedRowInnerVertical * scale,
                                                        -kAssignedRowInnerHorizontal * scale, -kAssignedRowInnerVertical * scale);
    const double middle = content.center().y();
    const double spacing = kAssignedRowSpacing * scale;
    const double symbol = kAssignedRowSymbolSide * scale;
    geometry.kindIcon = QRectF(content.left(), content.top(), kAssignedRowKindFrame * scale, content.height());
    double right = content.right();
    if (row.canRemove) {
        geometry.remove = QRectF(right - symbol, middle - symbol / 2, symbol, symbol);
        right = geometry.remove.left() - spacing;
    }
    if (row.status.kind != TransferFileStatus::Kind::pending) {
        const double side = row.status.kind == TransferFileStatus::Kind::transferring ? kAssignedRowSpinnerFrame * scale : symbol;
        geometry.status = QRectF(right - side, middle - side / 2, side, side);
        right = geometry.status.left() - spacing;
    }
    const QFontMetricsF caption(scaledFontAt(scale, TextStyle::caption));
    const double sizeWidth = caption.horizontalAdvance(sizeText);
    geometry.size = QRectF(right - sizeWidth, content.top(), sizeWidth, content.height());
    const double nameLeft = geometry.kindIcon.right() + spacing;
    geometry.name = QRectF(nameLeft, content.top(), std::max(0.0, geometry.size.left() - spacing - nameLeft),
                           content.height());
    return geometry;
}

void paintTransferStatusIcon(QPainter &painter, const QRectF &rect, const TransferFileStatus &status,
                             double spinnerDegrees, double scale)
{
    switch (status.kind) {
    case TransferFileStatus::Kind::pending:
        return;
    case TransferFileStatus::Kind::transferring: {
        // The small spinner at 0.7 of its size: an open arc that turns.
        const double side = rect.width() * 0.7;
        const QRectF ring(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        QPen pen(shellcolors::secondaryText(), std::max(1.0, 1.5 * scale));
        pen.setCapStyle(Qt::RoundCap);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF inset = ring.adjusted(pen.widthF() / 2, pen.widthF() / 2, -pen.widthF() / 2, -pen.widthF() / 2);
        painter.drawArc(inset, int(std::lround((90 - spinnerDegrees) * 16)), -int(0.7 * 360 * 16));
        painter.restore();
        return;
    }
    case TransferFileStatus::Kind::completed:
        symbols::paint(painter, rect, QStringLiteral("checkmark.circle.fill"), kindcolors::green());
        return;
    case TransferFileStatus::Kind::skipped:
        symbols::paint(painter, rect, QStringLiteral("arrow.uturn.forward"), shellcolors::secondaryText());
        return;
    case TransferFileStatus::Kind::failed:
        symbols::paint(painter, rect, QStringLiteral("exclamationmark.triangle.fill"), kindcolors::red());
        return;
    }
}

void paintAssignedFileRow(QPainter &painter, const QRectF &rect, const AssignedFileRow &row,
                          const FileSizeDisplayState &size, double spinnerDegrees, double scale)
{
    const QString sizeText = assignedFileSizeText(row.file, size);
    const AssignedFileRowGeometry geometry = assignedFileRowGeometry(rect, row, sizeText, scale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.isSelected) {
        QColor tint = shellcolors::accent();
        tint.setAlphaF(0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(geometry.background, 2, 2);
    }
    const double symbol = kAssignedRowSymbolSide * scale;
    const QRectF kind(geometry.kindIcon.center().x() - symbol / 2, geometry.kindIcon.center().y() - symbol / 2, symbol,
                      symbol);
    symbols::paint(painter, kind, kindcolors::symbol(row.file.mediaType), kindcolors::of(row.file.mediaType));
    const QFont caption = scaledFontAt(scale, TextStyle::caption);
    painter.setFont(caption);
    const QFontMetricsF metrics(caption);
    painter.setPen(kindcolors::primaryText());
    painter.drawText(geometry.name, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(row.file.name, Qt::ElideMiddle, geometry.name.width()));
    painter.setPen(shellcolors::secondaryText());
    painter.drawText(geometry.size, Qt::AlignVCenter | Qt::AlignRight, sizeText);
    if (!geometry.status.isEmpty())
        paintTransferStatusIcon(painter, geometry.status, row.status, spinnerDegrees, scale);
    if (!geometry.remove.isEmpty())
        symbols::paint(painter, geometry.remove.adjusted(1, 1, -1, -1), QStringLiteral("xmark"),
                       shellcolors::secondaryText());
    painter.restore();
}

AssignedFileRowDelegate::AssignedFileRowDelegate(const Page3FileSizeStore &sizes, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_sizes(sizes)
{
}

QSize AssignedFileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {100, assignedFileRowHeight(assignedRowScaleOf(option))};
}

void AssignedFileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QVariant value = index.data(AssignedFilesModel::RowRole);
    if (!value.canConvert<AssignedFileRow>())
        return;
    const AssignedFileRow row = value.value<AssignedFileRow>();
    paintAssignedFileRow(*painter, QRectF(option.rect), row, m_sizes.state(row.file.id), m_spinnerDegrees,
                         assignedRowScaleOf(option));
}

} // namespace rc::page3

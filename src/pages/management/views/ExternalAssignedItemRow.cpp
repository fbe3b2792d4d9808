#include "pages/management/views/ExternalAssignedItemRow.h"

#include "model/TransferFileStatus.h"
#include "pages/management/views/ExternalItemsModel.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QMouseEvent>
#include <QPainter>

namespace rc::page3 {

namespace {

QFont captionOf(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 10.0 / 13.0);
    return font;
}

QFont caption2Of(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 9.0 / 13.0);
    return font;
}

constexpr int kRowPaddingH = 12;
constexpr int kRowPaddingV = 4;
constexpr int kRowSpacing = 8;

std::pair<QString, QColor> statusSymbol(TransferFileStatus::Kind kind)
{
    switch (kind) {
    case TransferFileStatus::Kind::pending:
        return {};
    case TransferFileStatus::Kind::transferring:
        return {QStringLiteral("arrow.clockwise"), shellcolors::secondaryText()};
    case TransferFileStatus::Kind::completed:
        return {QStringLiteral("checkmark.circle.fill"), kindcolors::green()};
    case TransferFileStatus::Kind::skipped:
        return {QStringLiteral("arrow.uturn.forward"), shellcolors::secondaryText()};
    case TransferFileStatus::Kind::failed:
        return {QStringLiteral("exclamationmark.triangle.fill"), kindcolors::red()};
    }
    return {};
}

} // namespace

ExternalAssignedItemRow::ExternalAssignedItemRow(std::function<bool()> canRemove,
                                                 std::function<void(const QUuid &)> onRemove, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_canRemove(std::move(canRemove))
    , m_onRemove(std::move(onRemove))
{
}

QSize ExternalAssignedItemRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), QFontMetrics(captionOf(option.font)).height() + 2 * kRowPaddingV + 4};
}

QRect ExternalAssignedItemRow::removeRect(const QRect &row, const QFont &font) const
{
    if (!m_canRemove || !m_canRemove())
        return {};
    const int side = QFontMetrics(caption2Of(font)).height() + 4;
    return {row.right() - kRowPaddingH - side + 1, row.center().y() - side / 2, side, side};
}

void ExternalAssignedItemRow::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    int right = row.right() - kRowPaddingH;
    const QRect mark = removeRect(row, option.font);
    if (!mark.isEmpty()) {
        symbols::paint(*painter, QRectF(mark).adjusted(3, 3, -3, -3), QStringLiteral("xmark"),
                       shellcolors::secondaryText());
        right = mark.left() - kRowSpacing;
    }
    const auto [symbol, color] = statusSymbol(TransferFileStatus::Kind(index.data(ExternalItemsModel::StatusRole).toInt()));
    const QFont caption2 = caption2Of(option.font);
    if (!symbol.isEmpty()) {
        const int side = QFontMetrics(caption2).height();
        symbols::paint(*painter, QRectF(right - side + 1, row.center().y() - side / 2.0, side, side), symbol, color);
        right -= side + kRowSpacing;
    }
    const QString size = index.data(ExternalItemsModel::SizeTextRole).toString();
    painter->setFont(caption2);
    const int sizeWidth = QFontMetrics(caption2).horizontalAdvance(size);
    painter->setPen(shellcolors::secondaryText());
    painter->drawText(QRect(right - sizeWidth + 1, row.top(), sizeWidth, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                      size);
    right -= sizeWidth + kRowSpacing;
    const QFont caption = captionOf(option.font);
    painter->setFont(caption);
    painter->setPen(kindcolors::primaryText());
    const int left = row.left() + kRowPaddingH;
    const QString name = QFontMetrics(caption).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                          std::max(right - left, 0));
    painter->drawText(QRect(left, row.top(), std::max(right - left, 0), row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      name);
    painter->restore();
}

bool ExternalAssignedItemRow::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QRect mark = removeRect(option.rect, option.font);
    if (mark.isEmpty() || !mark.contains(mouse->position().toPoint()))
        return false;
    const QUuid id = index.data(ExternalItemsModel::IdRole).toUuid();
    if (m_onRemove && !id.isNull())
        m_onRemove(id);
    return true;
}

} // namespace rc::page3

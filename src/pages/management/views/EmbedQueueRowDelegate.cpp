#include "pages/management/views/EmbedQueueRowDelegate.h"

#include "model/MediaKind.h"
#include "model/TransferFileStatus.h"
#include "pages/management/views/EmbedQueueListModel.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QMouseEvent>
#include <QPainter>

namespace rc::page3 {

namespace {

struct StatusMark {
    QString symbol;
    QColor color;
};

StatusMark statusMark(TransferFileStatus::Kind kind)
{
    switch (kind) {
    case TransferFileStatus::Kind::pending:
        return {QStringLiteral("clock"), shellcolors::secondaryText()};
    case TransferFileStatus::Kind::transferring:
        return {QStringLiteral("arrow.triangle.2.circlepath"), shellcolors::accent()};
    case TransferFileStatus::Kind::completed:
        return {QStringLiteral("checkmark.circle.fill"), kindcolors::green()};
    case TransferFileStatus::Kind::skipped:
        return {QStringLiteral("minus.circle"), shellcolors::secondaryText()};
    case TransferFileStatus::Kind::failed:
        return {QStringLiteral("xmark.circle.fill"), kindcolors::red()};
    }
    return {QStringLiteral("clock"), shellcolors::secondaryText()};
}

} // namespace

EmbedQueueRowDelegate::EmbedQueueRowDelegate(Actions actions, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_actions(std::move(actions))
{
}

QRect EmbedQueueRowDelegate::removeRect(const QRect &row)
{
    const int side = 16;
    return QRect(row.right() - 10 - side + 1, row.center().y() - side / 2, side, side);
}

QSize EmbedQueueRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(200, kHeight);
}

void EmbedQueueRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect.adjusted(8, 1, -8, -1);
    if (index.data(EmbedQueueListModel::selectedRole).toBool()) {
        QColor tint = shellcolors::accent();
        tint.setAlphaF(0.3);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(QRectF(row), 3, 3);
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const StatusMark mark = statusMark(TransferFileStatus::Kind(index.data(EmbedQueueListModel::statusRole).toInt()));
    const int glyph = 14;
    const int middle = row.center().y() - glyph / 2;
    int x = row.left() + 6;
    painter->drawPixmap(x, middle, symbols::pixmap(mark.symbol, glyph, mark.color, ratio));
    x += glyph + 6;
    const MediaKind kind = MediaKind(index.data(EmbedQueueListModel::kindRole).toInt());
    painter->drawPixmap(x, middle, symbols::pixmap(kindcolors::symbol(kind), glyph, kindcolors::of(kind), ratio));
    x += glyph + 8;

    int right = row.right() - 8;
    if (m_actions.canRemove && m_actions.canRemove()) {
        const QRect remove = removeRect(option.rect.adjusted(8, 1, -8, -1));
        painter->drawPixmap(remove.topLeft(),
                            symbols::pixmap(QStringLiteral("xmark.circle"), remove.width(),
                                            shellcolors::secondaryText(), ratio));
        right = remove.left() - 8;
    }
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QString size = index.data(EmbedQueueListModel::sizeTextRole).toString();
    if (!size.isEmpty()) {
        const QFontMetrics metrics(small);
        const int width = metrics.horizontalAdvance(size);
        painter->setFont(small);
        painter->setPen(shellcolors::secondaryText());
        painter->drawText(QRect(right - width, row.top(), width, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                          size);
        right -= width + 10;
    }
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect name(x, row.top(), std::max(0, right - x), row.height());
    painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(option.font).elidedText(index.data().toString(), Qt::ElideMiddle, name.width()));
    painter->restore();
}

bool EmbedQueueRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QUuid id = index.data(EmbedQueueListModel::idRole).toUuid();
    if (id.isNull())
        return false;
    const bool removable = m_actions.canRemove && m_actions.canRemove();
    if (removable && removeRect(option.rect.adjusted(8, 1, -8, -1)).contains(mouse->position().toPoint())) {
        if (m_actions.remove)
            m_actions.remove(id);
        return true;
    }
    if (m_actions.click)
        m_actions.click(id, mouse->modifiers());
    return true;
}

} // namespace rc::page3

#include "pages/libraries/views/EventRowDelegate.h"

#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/views/EventListModel.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/KindColors.h"
#include "ui/MediaBadges.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rc {

EventRowDelegate::EventRowDelegate(EventListModel &events, const Page1ShownLibrary &shownLibrary, QObject *parent)
    : QStyledItemDelegate(parent), m_events(events), m_shownLibrary(shownLibrary)
{
}

QSize EventRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const double scale = uiFontScaleOf(option.widget);
    return QSize(100, qRound(QFontMetricsF(scaledFontAt(scale, TextStyle::caption)).height() + 8 * scale));
}

void EventRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = uiFontScaleOf(option.widget);
    const FCPEvent &event = m_events.eventAt(index.row());
    const FCPEvent *filtered = m_shownLibrary.mediaFilter().eventData();
    const bool selected = filtered && filtered->id == event.id;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF rect = option.rect;
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(rect, 2, 2);
        painter->fillPath(shape, page1colors::accentFill());
    }
    const double pad = 8 * scale;
    const double icon = 16 * scale;
    symbols::paint(*painter, QRectF(rect.left() + pad, rect.center().y() - icon / 2, icon, icon),
                   QStringLiteral("folder.fill"), shellcolors::accent());
    const QSizeF badge = countBadgeSize(int(event.videoCount), int(event.audioCount), int(event.imageCount),
                                        TextStyle::caption, 6, scale);
    const QRectF badgeRect(rect.right() - pad - badge.width(), rect.center().y() - badge.height() / 2,
                           badge.width(), badge.height());
    paintCountBadge(*painter, badgeRect, int(event.videoCount), int(event.audioCount), int(event.imageCount),
                    selected, TextStyle::caption, 6, scale);
    const QFont font = scaledFontAt(scale, TextStyle::caption);
    painter->setFont(font);
    painter->setPen(kindcolors::primaryText());
    const double textLeft = rect.left() + pad + icon + 6 * scale;
    const double width = std::max(0.0, badgeRect.left() - 6 * scale - textLeft);
    painter->drawText(QRectF(textLeft, rect.top(), width, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font).elidedText(event.name, Qt::ElideRight, width));
    painter->restore();
}

bool EventRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    if (onTap)
        onTap(m_events.eventAt(index.row()));
    return true;
}

} // namespace rc

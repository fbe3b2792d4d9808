#include "managemedia/ListRowDrawing.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "preview/AttributeMatchBadge.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/FocusRing.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rc::managemedia {

// A candidate's agreement with the lost file on one attribute: the preview's
// attribute badge, with its word, centred on the line; returns its right end.
double drawAttributeBadge(QPainter &painter, double x, const QRectF &line, bool match, const Metrics &m)
{
    const AttributeMatchState state = match ? AttributeMatchState::match : AttributeMatchState::mismatch;
    const std::optional<QString> label =
        localized(match ? QStringLiteral("attr_match_badge") : QStringLiteral("attr_mismatch_badge"));
    const QSizeF size = attributeMatchBadgeSize(state, label, m.scale);
    paintAttributeMatchBadge(painter, QRectF(QPointF(x, line.center().y() - size.height() / 2), size), state, label,
                             m.scale);
    return x + size.width();
}

bool isRelease(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

QPointF eventPoint(QEvent *event)
{
    return static_cast<QMouseEvent *>(event)->position();
}

void drawRowDivider(QPainter &painter, const QRectF &row, const Metrics &m)
{
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.drawLine(QPointF(row.left() + m.s(8), row.bottom() - 0.5), QPointF(row.right() - m.s(8), row.bottom() - 0.5));
}

void drawInsetDivider(QPainter &painter, double left, double right, double y, const Metrics &m)
{
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.drawLine(QPointF(left + m.s(4), y), QPointF(right - m.s(4), y));
}

QColor statusTint(const RelinkEntryStatus &status, bool changed)
{
    if (status.is(RelinkEntryStatus::Kind::completed))
        return colors::withAlpha(colors::green(), 0.05);
    if (status.is(RelinkEntryStatus::Kind::failed))
        return colors::withAlpha(colors::red(), 0.05);
    if (changed)
        return colors::withAlpha(QColor(255, 214, 10), 0.05);
    return Qt::transparent;
}

QString dateText(const std::optional<QDateTime> &date)
{
    if (!date)
        return {};
    return localized(QStringLiteral("attr_moddate_label")) + u' '
           + QLocale().toString(date->toLocalTime(), QLocale::ShortFormat);
}

void setUpCentreList(QAbstractItemView *view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // A Tab stop whose arrows move through the rows and scroll them.
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(localized(QStringLiteral("manage_media_file_list")));
    // The rows draw no selection: the focus ring shows the keyboard's row,
    // the one its row menu opens for.
    showKeyboardRow(view);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setMouseTracking(false);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, colors::panelGrey());
    view->setPalette(palette);
    view->viewport()->setAutoFillBackground(true);
    if (auto *list = qobject_cast<QListView *>(view))
        list->setLayoutMode(QListView::Batched);
}

} // namespace rc::managemedia

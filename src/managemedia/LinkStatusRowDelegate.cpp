#include "managemedia/LinkStatusRowDelegate.h"

#include "managemedia/LinkStatusRowsModel.h"
#include "managemedia/ListRowDrawing.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "preview/AttributeMatchBadge.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rc::managemedia {

QSize LinkStatusRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const Metrics &m = m_context.metrics;
    return QSize(100, int(std::ceil(m.s(16) + m.calloutHeight + m.s(2) + 2 * m.captionHeight + m.s(2))));
}

QRectF LinkStatusRowDelegate::revealRect(const QRectF &row) const
{
    const Metrics &m = m_context.metrics;
    const double side = m.calloutHeight * 0.9;
    return QRectF(row.right() - m.s(16) - side, row.center().y() - side / 2, side, side);
}

void LinkStatusRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const LinkStatusRowsModel *>(index.model());
    const LinkStatusEntry &entry = model->entry(index.row());
    const LinkStatusRowText &text = model->text(index.row());
    const Metrics &m = m_context.metrics;
    const QRectF row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    double x = row.left() + m.s(16);
    const double top = row.top() + m.s(8);
    const QRectF nameLine(0, top, 0, m.calloutHeight);
    const QRectF secondLine(0, top + m.calloutHeight + m.s(2), 0, m.captionHeight);
    const QRectF sizeLine(0, secondLine.bottom() + m.s(2), 0, m.captionHeight);
    const QRectF centreLine(0, row.top(), 0, row.height());
    const double statusSide = m.s(16);
    drawSymbol(*painter, x + (m.s(22) - statusSide) / 2, centreLine, statusSide, stateSymbol(text.state),
               colors::state(text.state));
    x += m.s(22) + m.s(10);
    drawMediaKind(*painter, x + m.s(2), nameLine, entry.file.mediaType, m);
    x += m.s(16) + m.s(6);
    const QRectF reveal = revealRect(row);
    const double width = reveal.left() - m.s(10) - x;
    drawLine(*painter, x, nameLine, width, entry.file.name, m.callout, colors::primary(), Qt::ElideMiddle);
    if (entry.isOriginal) {
        double lx = x;
        if (!text.secondLine.isEmpty()) {
            const double icon = m.s(14);
            m_icons.icon(text.secondLine).paint(painter, QRect(int(lx), int(secondLine.center().y() - icon / 2), int(icon), int(icon)));
            lx += icon + m.s(4);
        }
        drawLine(*painter, lx, secondLine, reveal.left() - lx, text.libraryName, m.caption, colors::secondary());
    } else if (text.offline) {
        const Capsule capsule = unreachableCapsule(text.offlineVolume, UnreachableBadgeKind::driveDisconnected);
        const QSize size = capsuleSize(capsule, m.scale);
        paintCapsule(*painter, QRectF(x, secondLine.center().y() - size.height() / 2.0, size.width(), size.height()),
                     capsule, m.scale);
        const double rx = x + size.width() + m.s(4);
        drawLine(*painter, rx, secondLine, reveal.left() - rx, text.offlineRest, m.caption, colors::secondary(),
                 Qt::ElideMiddle);
    } else {
        drawLine(*painter, x, secondLine, width, text.secondLine, m.caption, colors::secondary(), Qt::ElideMiddle);
    }
    drawLine(*painter, x, sizeLine, width, entry.cachedSizeString, m.caption, colors::secondary());
    symbols::paint(*painter, reveal, QStringLiteral("folder"), colors::secondary());
    drawRowDivider(*painter, row, m);
    painter->restore();
}

bool LinkStatusRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (!isRelease(event))
        return false;
    if (!revealRect(option.rect).adjusted(-4, -4, 4, 4).contains(eventPoint(event)))
        return false;
    const auto *rows = static_cast<const LinkStatusRowsModel *>(model);
    if (m_context.reveal)
        m_context.reveal(rows->text(index.row()).reveal);
    return true;
}

QList<RowMenuItem> LinkStatusRowDelegate::rowMenu(const QModelIndex &index) const
{
    const auto *rows = static_cast<const LinkStatusRowsModel *>(index.model());
    if (!rows || !index.isValid())
        return {};
    const QString path = rows->text(index.row()).reveal;
    return {{.name = localized(QStringLiteral("link_status_reveal_in_finder")), .run = [this, path] {
                 if (m_context.reveal)
                     m_context.reveal(path);
             }}};
}

} // namespace rc::managemedia

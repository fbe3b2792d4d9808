#include "managemedia/LocationRowDelegate.h"

#include "managemedia/ListRowDrawing.h"
#include "managemedia/LocationRowsModel.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/UiText.h"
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

namespace {

struct LocationHeights {
    double keepNone, originalOption, linkOption, originalName, linkHeader;
};

LocationHeights locationHeights(const Metrics &m)
{
    LocationHeights h;
    h.keepNone = m.s(8) + m.calloutHeight;
    h.originalOption = m.s(8) + m.calloutHeight + m.s(2) + m.caption2Height;
    h.linkOption = m.s(8) + m.calloutHeight;
    h.originalName = m.calloutHeight + 2 * (m.s(2) + m.caption2Height);
    h.linkHeader = m.calloutHeight + 2 * (m.s(2) + m.caption2Height);
    return h;
}

} // namespace

LocationRowDelegate::Layout LocationRowDelegate::layoutOf(const QRectF &row, const LinkStatusEntry &entry) const
{
    const Metrics &m = m_context.metrics;
    const LocationHeights h = locationHeights(m);
    Layout layout;
    const double top = row.top() + m.s(3);
    const double left = entry.isOriginal ? row.left() : row.left() + m.s(8);
    const double right = row.right() - m.s(8);
    layout.nameColumn = QRectF(left, top, m_context.nameColumnWidth, row.height() - m.s(6));
    const double optionsLeft = left + m_context.nameColumnWidth + 1;
    double y = top;
    if (entry.isOriginal) {
        layout.keepNone = QRectF(optionsLeft, y, right - optionsLeft, h.keepNone);
        y += h.keepNone + 1;
    }
    for (qsizetype i = 0; i < entry.allLocations.size(); ++i) {
        const double height = entry.isOriginal ? h.originalOption : h.linkOption;
        const QRectF option(optionsLeft, y, right - optionsLeft, height);
        layout.options.append(option);
        const QRectF firstLine(option.left(), option.top() + m.s(4), option.width(), m.calloutHeight);
        const double radio = m.calloutHeight * 0.85;
        layout.radios.append(QRectF(option.left() + m.s(6), firstLine.center().y() - radio / 2, radio, radio));
        const double button = m.captionHeight;
        layout.reveals.append(QRectF(option.right() - m.s(6) - button, option.center().y() - button / 2, button, button));
        y += height + 1;
    }
    return layout;
}

QSize LocationRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const LocationRowsModel *>(index.model());
    const LinkStatusEntry &entry = model->entry(index.row());
    const Metrics &m = m_context.metrics;
    const LocationHeights h = locationHeights(m);
    const qsizetype n = entry.allLocations.size();
    const double options = entry.isOriginal ? h.keepNone + 1 + n * (h.originalOption + 1) : n * (h.linkOption + 1);
    const double name = entry.isOriginal ? h.originalName : h.linkHeader;
    return QSize(100, int(std::ceil(m.s(6) + std::max(options, name) + 1)));
}

void LocationRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const LocationRowsModel *>(index.model());
    const LinkStatusEntry &entry = model->entry(index.row());
    const LocationRowText &text = model->text(index.row());
    const AutoRelinkViewState &state = *m_context.state;
    const Metrics &m = m_context.metrics;
    const QRectF row = option.rect;
    const Layout layout = layoutOf(row, entry);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool changed = isChanged(entry);
    if (entry.isOriginal)
        painter->fillRect(row, colors::withAlpha(colors::blue(), 0.06));
    painter->fillRect(row, statusTint(entry.status, changed));

    // Name column.
    const QRectF name = layout.nameColumn;
    const QRectF title(0, name.top(), 0, m.calloutHeight);
    const QRectF second(0, title.bottom() + m.s(2), 0, m.caption2Height);
    const QRectF third(0, second.bottom() + m.s(2), 0, m.caption2Height);
    if (entry.isOriginal) {
        painter->fillRect(QRectF(name.left(), row.top(), m.s(4), row.height()), colors::blue());
        const double x0 = name.left() + m.s(4) + m.s(6);
        const double width = name.right() - m.s(6) - x0;
        double x = drawMediaKind(*painter, x0, title, entry.file.mediaType, m) + m.s(4);
        drawLine(*painter, x, title, name.right() - m.s(6) - x, entry.file.name, m.callout, colors::primary());
        drawLine(*painter, x0 + m.s(16), second, width - m.s(16), localized(QStringLiteral("externalize_internal_label")),
                 m.caption2, colors::secondary());
        drawLine(*painter, x0 + m.s(16), third, width - m.s(16), entry.cachedSizeString, m.caption2, colors::secondary());
    } else {
        const double x0 = name.left();
        const double limit = name.right() - m.s(6);
        double x = drawMediaKind(*painter, x0, title, entry.file.mediaType, m) + m.s(4);
        const double arrow = changed ? m.caption2Height + m.s(4) : 0;
        x = drawLine(*painter, x, title, limit - x - arrow, entry.file.name, m.callout, colors::primary());
        if (changed)
            drawSymbol(*painter, x + m.s(4), title, m.caption2Height * 0.9, QStringLiteral("arrow.triangle.2.circlepath"),
                       colors::orange());
        drawLine(*painter, x0 + m.s(16), second, limit - x0 - m.s(16), text.placeLine, m.caption2, colors::secondary());
        drawLine(*painter, x0 + m.s(16), text.placeLine.isEmpty() ? second : third, limit - x0 - m.s(16), text.sizeLine,
                 m.caption2, colors::secondary());
    }
    painter->setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter->drawLine(QPointF(name.right() + 0.5, row.top()), QPointF(name.right() + 0.5, row.bottom()));

    // Options column.
    if (entry.isOriginal) {
        const QRectF keep = layout.keepNone;
        const QRectF line(0, keep.top() + m.s(4), 0, m.calloutHeight);
        const bool none = entry.selectedLocationIndex < 0;
        double x = drawRadio(*painter, keep.left() + m.s(6), line, none, none ? colors::blue() : colors::secondary(), m);
        drawLine(*painter, x + m.s(6), line, keep.right() - x, localized(QStringLiteral("externalize_keep_none")),
                 m.callout, colors::secondary());
        drawInsetDivider(*painter, keep.left(), keep.right(), keep.bottom() + 0.5, m);
    }
    for (qsizetype i = 0; i < layout.options.size() && i < text.locations.size(); ++i) {
        const QRectF opt = layout.options[i];
        const LocationText &place = text.locations[i];
        const Existence existence = existenceAt(place.normalized, state.locationExistenceMap);
        const bool missing = existence == Existence::missing;
        const bool chosen = entry.selectedLocationIndex == int(i);
        const bool current = entry.currentLocationIndex == int(i);
        const SameFileState same = sameFileStateAt(place.normalized, place.raw, state.contentVerifiedPaths,
                                                   state.contentDifferingPaths, state.cachedMountedVolumeNames);
        if (i > 0)
            drawInsetDivider(*painter, opt.left(), opt.right(), opt.top() - 0.5, m);
        const QRectF line(0, opt.top() + m.s(4), 0, m.calloutHeight);
        const QRectF reveal = layout.reveals[i];
        const double limit = reveal.left() - m.s(4) - m.s(12) - m.s(8);
        const QColor radioColor = entry.isOriginal ? (chosen ? colors::blue() : colors::secondary())
                                                   : (missing ? colors::withAlpha(colors::secondary(), 0.4)
                                                              : chosen ? colors::blue() : colors::secondary());
        double x = drawRadio(*painter, opt.left() + m.s(6), line, chosen, radioColor, m) + m.s(entry.isOriginal ? 8 : 6);
        const std::optional<CandidateMatchingMode> mode
            = i < entry.allLocationModes.size() ? std::optional(entry.allLocationModes[i]) : std::nullopt;
        if (entry.isOriginal) {
            double tx = drawLine(*painter, x, line, limit - x, place.text, m.callout, colors::primary(), Qt::ElideMiddle);
            if (mode)
                drawCandidateBadge(*painter, tx + m.s(6), line, *mode, m);
            const QRectF badgeLine(0, line.bottom() + m.s(2), 0, m.caption2Height);
            drawSameFileBadge(*painter, x, badgeLine, same, m);
        } else {
            double tx = drawLine(*painter, x, line, limit - x, place.text, m.callout,
                                 missing ? colors::secondary() : colors::primary(), Qt::ElideMiddle, missing);
            if (current)
                tx = drawCapsule(*painter, tx + m.s(6), line, QString(), localized(QStringLiteral("link_status_current_badge")),
                                 colors::blue(), m);
            if (mode)
                tx = drawCandidateBadge(*painter, tx + m.s(6), line, *mode, m);
            if (!current)
                drawSameFileBadge(*painter, tx + m.s(6), line, same, m);
        }
        drawLocationAccessory(*painter, reveal.right(), QRectF(0, reveal.top(), 0, reveal.height()), existence, m);
    }
    drawRowDivider(*painter, row, m);
    painter->restore();
}

bool LocationRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!isRelease(event))
        return false;
    const auto *rows = static_cast<const LocationRowsModel *>(model);
    const LinkStatusEntry entry = rows->entry(index.row());
    const LocationRowText text = rows->text(index.row());
    const Layout layout = layoutOf(option.rect, entry);
    const QPointF point = eventPoint(event);
    const AutoRelinkViewState &state = *m_context.state;
    for (qsizetype i = 0; i < layout.options.size() && i < text.locations.size(); ++i) {
        const bool missing = existenceAt(text.locations[i].normalized, state.locationExistenceMap) == Existence::missing;
        if (layout.reveals[i].adjusted(-3, -3, 3, 3).contains(point)) {
            if (!missing && m_context.revealOrReport)
                m_context.revealOrReport(text.locations[i].raw);
            return true;
        }
    }
    if (!m_context.selectLocation)
        return false;
    if (entry.isOriginal) {
        if (layout.keepNone.contains(point)) {
            m_context.selectLocation(entry.id, -1);
            return true;
        }
        for (qsizetype i = 0; i < layout.radios.size(); ++i) {
            if (layout.radios[i].adjusted(-3, -3, 3, 3).contains(point)) {
                m_context.selectLocation(entry.id, entry.selectedLocationIndex == int(i) ? -1 : int(i));
                return true;
            }
        }
        return false;
    }
    for (qsizetype i = 0; i < layout.options.size() && i < text.locations.size(); ++i) {
        if (!layout.options[i].contains(point))
            continue;
        if (existenceAt(text.locations[i].normalized, state.locationExistenceMap) != Existence::missing)
            m_context.selectLocation(entry.id, int(i));
        return true;
    }
    return false;
}

QList<RowMenuItem> LocationRowDelegate::rowMenu(const QModelIndex &index) const
{
    const auto *rows = static_cast<const LocationRowsModel *>(index.model());
    if (!rows || !index.isValid())
        return {};
    const LinkStatusEntry &entry = rows->entry(index.row());
    const LocationRowText &text = rows->text(index.row());
    const AutoRelinkViewState &state = *m_context.state;
    const QUuid id = entry.id;
    const auto choose = [this, id](int location) {
        return [this, id, location] {
            if (m_context.selectLocation)
                m_context.selectLocation(id, location);
        };
    };
    QList<RowMenuItem> items;
    if (entry.isOriginal)
        items.append({.name = localized(QStringLiteral("externalize_keep_none")),
                      .chosen = entry.selectedLocationIndex < 0,
                      .run = choose(-1)});
    QList<RowMenuItem> reveals;
    for (qsizetype i = 0; i < entry.allLocations.size() && i < text.locations.size(); ++i) {
        const LocationText &place = text.locations[i];
        const bool missing = existenceAt(place.normalized, state.locationExistenceMap) == Existence::missing;
        const bool current = !entry.isOriginal && entry.currentLocationIndex == int(i);
        // A link's missing place takes no click, and no row takes a copy
        // proven to hold other content.
        const bool choosable = (entry.isOriginal || !missing) && !state.contentDifferingPaths.contains(place.normalized);
        items.append({.name = current ? UiText::format(QStringLiteral("location_current_named %@"), {place.text})
                                      : place.text,
                      .enabled = choosable,
                      .chosen = entry.selectedLocationIndex == int(i),
                      .run = choose(int(i))});
        const QString raw = place.raw;
        reveals.append({.name = UiText::format(QStringLiteral("reveal_named %@"), {place.text}),
                        .enabled = !missing,
                        .startsGroup = reveals.isEmpty(),
                        .run = [this, raw] {
                            if (m_context.revealOrReport)
                                m_context.revealOrReport(raw);
                        }});
    }
    return items + reveals;
}

} // namespace rc::managemedia

#include "managemedia/ManageMediaLists.h"

#include "core/Localizable.h"
#include "model/UiText.h"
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

namespace {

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

template<typename Entry>
bool sameIds(const QList<Entry> &a, const QList<Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

void setUpCentreList(QAbstractItemView *view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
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

// ---------------------------------------------------------------------------
// Link-status list

LinkStatusRowText makeLinkStatusRowText(const LinkStatusEntry &entry)
{
    LinkStatusRowText text;
    text.state = displayState(entry);
    text.madeFromTarget = entry.currentTargetPath;
    text.madeFromResolution = entry.resolutionState;
    text.madeFromMissingReference = entry.file.isMissingReference;
    if (entry.isOriginal) {
        const std::optional<QString> library = enclosingLibraryURL(entry.file.url);
        text.libraryName = library ? libraryDisplayName(library) : QString();
        text.secondLine = library.value_or(QString());
        text.reveal = entry.file.url;
        return text;
    }
    const QString target = linkTargetPath(entry);
    text.reveal = target;
    if (!entry.file.isMissingReference && entry.resolutionState == LinkResolutionState::unmounted && !target.isEmpty()) {
        text.offline = true;
        text.offlineVolume = volumeNameFromPath(target);
        const QString display = volumePrefixedDisplayPath(target);
        text.offlineRest = display.startsWith(text.offlineVolume) ? display.mid(text.offlineVolume.size()) : display;
        return text;
    }
    text.secondLine = linkCauseText(entry);
    return text;
}

void LinkStatusRowsModel::setEntries(const QList<LinkStatusEntry> &entries)
{
    // Texts are kept per entry across searches: a keystroke that brings rows
    // back finds their texts made.
    const auto textOf = [this](const LinkStatusEntry &entry) {
        std::shared_ptr<const LinkStatusRowText> &cached = m_cache[entry.id];
        if (!cached || cached->madeFromTarget != entry.currentTargetPath
            || cached->madeFromResolution != entry.resolutionState
            || cached->madeFromMissingReference != entry.file.isMissingReference
            || (cached->state == Tab1DisplayState::original) != entry.isOriginal)
            cached = std::make_shared<const LinkStatusRowText>(makeLinkStatusRowText(entry));
        return cached;
    };
    if (sameIds(m_entries, entries)) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            std::shared_ptr<const LinkStatusRowText> text = textOf(entries[i]);
            const bool changed = text != m_texts[i] || entries[i].cachedSizeString != m_entries[i].cachedSizeString
                                 || entries[i].file.name != m_entries[i].file.name;
            if (changed) {
                m_entries[i] = entries[i];
                m_texts[i] = std::move(text);
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        return;
    }
    QList<std::shared_ptr<const LinkStatusRowText>> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    beginResetModel();
    m_entries = entries;
    m_texts = std::move(texts);
    endResetModel();
}

int LinkStatusRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LinkStatusRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid())
        return m_entries[index.row()].file.name;
    return {};
}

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
            fileIcon(text.secondLine).paint(painter, QRect(int(lx), int(secondLine.center().y() - icon / 2), int(icon), int(icon)));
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

// ---------------------------------------------------------------------------
// Externalize and media-change rows

LocationRowText makeLocationRowText(const LinkStatusEntry &entry)
{
    LocationRowText text;
    for (const FileLocation &location : entry.allLocations) {
        LocationText place;
        place.raw = location.absolutePath;
        place.normalized = standardizedForRows(location.absolutePath);
        place.text = location.volumeName + u'/' + relativeFolderPath(location.absolutePath);
        if (entry.isOriginal)
            place.text += entry.file.name;
        text.locations.append(place);
    }
    if (!entry.isOriginal) {
        if (!entry.cachedRelativePath.isEmpty())
            text.placeLine = QStringLiteral("→ ") + entry.currentVolumeName + u'/' + entry.cachedRelativePath;
        if (entry.resolvedSizeBytes >= 1)
            text.sizeLine = sizeBytesText(entry.cachedSizeString, entry.resolvedSizeBytes, QLocale());
    }
    return text;
}

void LocationRowsModel::setEntries(const QList<LinkStatusEntry> &entries)
{
    const auto textOf = [this](const LinkStatusEntry &entry) {
        const auto it = m_cache.constFind(entry.id);
        if (it != m_cache.cend() && it->locations.size() == entry.allLocations.size()) {
            bool same = true;
            for (qsizetype i = 0; same && i < entry.allLocations.size(); ++i)
                same = it->locations[i].raw == entry.allLocations[i].absolutePath;
            if (same)
                return *it;
        }
        LocationRowText made = makeLocationRowText(entry);
        m_cache.insert(entry.id, made);
        return made;
    };
    if (sameIds(m_entries, entries)) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const LinkStatusEntry &now = entries[i];
            const LinkStatusEntry &was = m_entries[i];
            const bool changed = now.selectedLocationIndex != was.selectedLocationIndex
                                 || now.currentLocationIndex != was.currentLocationIndex || !(now.status == was.status)
                                 || now.allLocations.size() != was.allLocations.size();
            const bool resized = now.allLocations.size() != was.allLocations.size();
            m_entries[i] = now;
            if (changed) {
                m_texts[i] = textOf(now);
                if (resized) {
                    // A new height: the view lays the rows out again.
                    emit layoutAboutToBeChanged();
                    emit layoutChanged();
                }
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        return;
    }
    QList<LocationRowText> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    beginResetModel();
    m_entries = entries;
    m_texts = std::move(texts);
    endResetModel();
}

void LocationRowsModel::relayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int LocationRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LocationRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid())
        return m_entries[index.row()].file.name;
    return {};
}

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

// ---------------------------------------------------------------------------
// Fix-broken list

BrokenRowText makeBrokenRowText(const RelinkEntry &entry)
{
    BrokenRowText text;
    if (!entry.cachedFormattedPath.isEmpty())
        text.pathLine = UiText::format(QStringLiteral("→ %@"), {entry.cachedFormattedPath});
    if (entry.displaySizeBytes >= 1)
        text.sizeText = sizeBytesText(formatFileSize(entry.displaySizeBytes), entry.displaySizeBytes, QLocale());
    text.modDateText = dateText(entry.brokenFile.modificationDate);
    if (entry.displayDurationSeconds && *entry.displayDurationSeconds > 0)
        text.durationText = localized(QStringLiteral("attr_duration_label")) + u' '
                            + formatPlaybackTime(*entry.displayDurationSeconds);
    for (const AlternativeCandidate &candidate : entry.alternatives) {
        CandidateText c;
        c.fileName = candidate.path.section(u'/', -1);
        c.placeLine = QStringLiteral("→ ") + candidate.volumeName + u'/' + relativeFolderPath(candidate.path);
        c.normalized = standardizedForRows(candidate.path);
        c.modDateText = dateText(candidate.modificationDate);
        text.candidates.append(c);
    }
    return text;
}

void FixBrokenTreeModel::setEntries(const QList<RelinkEntry> &visible)
{
    QList<BrokenRowText> texts;
    texts.reserve(visible.size());
    QHash<QUuid, BrokenRowText> cache;
    for (const RelinkEntry &entry : visible) {
        const auto it = m_cache.constFind(entry.id);
        const bool reusable = it != m_cache.cend() && it->candidates.size() == entry.alternatives.size();
        BrokenRowText text = reusable ? *it : makeBrokenRowText(entry);
        cache.insert(entry.id, text);
        texts.append(std::move(text));
    }
    QList<Part> sections;
    Part offline{Section::offline, {}}, broken{Section::broken, {}};
    for (qsizetype i = 0; i < visible.size(); ++i)
        (visible[i].isOfflineDrive ? offline : broken).rows.append(int(i));
    if (!offline.rows.isEmpty())
        sections.append(offline);
    if (!broken.rows.isEmpty())
        sections.append(broken);

    bool sameShape = sections.size() == m_sections.size() && sameIds(m_entries, visible);
    for (qsizetype i = 0; sameShape && i < sections.size(); ++i)
        sameShape = sections[i].section == m_sections[i].section && sections[i].rows == m_sections[i].rows;
    if (sameShape) {
        // A choice or a status changed: the rows say so, the tree stays.
        for (qsizetype i = 0; i < visible.size(); ++i) {
            m_entries[i] = visible[i];
            m_texts[i] = texts[i];
        }
        m_cache = std::move(cache);
        for (int s = 0; s < int(m_sections.size()); ++s) {
            const QModelIndex parent = index(s, 0);
            emit dataChanged(index(0, 0, parent), index(int(m_sections[s].rows.size()) - 1, 0, parent));
        }
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = visible;
    m_texts = std::move(texts);
    m_sections = std::move(sections);
    m_cache = std::move(cache);
    endResetModel();
}

void FixBrokenTreeModel::relayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QModelIndex FixBrokenTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    if (row >= m_sections[parent.row()].rows.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex FixBrokenTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int FixBrokenTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.internalId() != 0)
        return 0;
    return int(m_sections[parent.row()].rows.size());
}

QVariant FixBrokenTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (isSection(index))
        return int(m_sections[index.row()].section);
    return entry(index).brokenFile.name;
}

const RelinkEntry &FixBrokenTreeModel::entry(const QModelIndex &index) const
{
    return m_entries[m_sections[int(index.internalId() - 1)].rows[index.row()]];
}

const BrokenRowText &FixBrokenTreeModel::text(const QModelIndex &index) const
{
    return m_texts[m_sections[int(index.internalId() - 1)].rows[index.row()]];
}

double FixBrokenDelegate::headerHeight() const
{
    const Metrics &m = m_context.metrics;
    return m.s(12) + m.captionHeight;
}

void FixBrokenDelegate::paintHeader(QPainter &painter, const QRectF &rect, FixBrokenTreeModel::Section section,
                                    int count) const
{
    const Metrics &m = m_context.metrics;
    painter.fillRect(rect, shellcolors::grey(0.22));
    const QRectF line(0, rect.top() + m.s(6), 0, m.captionHeight);
    const bool offline = section == FixBrokenTreeModel::Section::offline;
    double x = drawSymbol(painter, rect.left() + m.s(12), line, m.captionHeight * 0.9,
                          offline ? QStringLiteral("link") : QStringLiteral("questionmark.circle.fill"),
                          offline ? colors::withAlpha(colors::secondary(), 0.45) : colors::red());
    x = drawLine(painter, x + m.s(6), line, rect.width(),
                 localized(offline ? QStringLiteral("link_status_filter_offline") : QStringLiteral("link_status_filter_broken")),
                 m.captionMedium, colors::primary());
    drawLine(painter, x + m.s(6), line, rect.width(), localized(QStringLiteral("%lld")).replace("%lld", QString::number(count)),
             m.caption2Mono, colors::secondary());
}

double FixBrokenDelegate::candidateHeight(const RelinkEntry &, const AlternativeCandidate &candidate) const
{
    const Metrics &m = m_context.metrics;
    double h = m.s(8) + m.calloutHeight + 2 * (m.s(2) + m.caption2Height);
    if (candidate.modificationDate)
        h += m.s(2) + m.caption2Height;
    const auto it = m_context.state->candidateDurations.constFind(candidate.id);
    if (it != m_context.state->candidateDurations.cend() && *it > 0)
        h += m.s(2) + m.caption2Height;
    return h;
}

FixBrokenDelegate::Layout FixBrokenDelegate::layoutOf(const QRectF &row, const RelinkEntry &entry,
                                                      const BrokenRowText &) const
{
    const Metrics &m = m_context.metrics;
    Layout layout;
    const double left = row.left() + m.s(8) + m_context.nameColumnWidth + 1 + m.s(6);
    const double right = row.right() - m.s(8);
    double y = row.top() + m.s(3);
    const bool matchedOnly = m_context.state->fixBrokenMatchedOnly;
    QList<int> visible;
    for (int i = 0; i < entry.alternatives.size(); ++i) {
        if (!matchedOnly || !m_context.isAttributeMatch || m_context.isAttributeMatch(entry, entry.alternatives[i]))
            visible.append(i);
    }
    if (visible.isEmpty())
        return layout;
    layout.keepBroken = QRectF(left, y, right - left, m.s(8) + m.calloutHeight);
    y = layout.keepBroken.bottom() + 1;
    for (int i : visible) {
        const QRectF candidate(left, y, right - left, candidateHeight(entry, entry.alternatives[i]));
        layout.candidates.append(candidate);
        layout.candidateIndex.append(i);
        const double button = m.captionHeight;
        layout.reveals.append(QRectF(candidate.right() - m.s(6) - button,
                                     candidate.top() + m.s(4) + (m.calloutHeight - button) / 2, button, button));
        y = candidate.bottom() + 1;
    }
    return layout;
}

QSize FixBrokenDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const FixBrokenTreeModel *>(index.model());
    const Metrics &m = m_context.metrics;
    if (model->isSection(index))
        return QSize(100, int(std::ceil(headerHeight())));
    const RelinkEntry &entry = model->entry(index);
    const BrokenRowText &text = model->text(index);
    double lines = m.calloutHeight + m.s(2) + m.caption2Height; // name, size
    if (!text.pathLine.isEmpty())
        lines += m.s(2) + m.caption2Height;
    if (!text.modDateText.isEmpty())
        lines += m.s(2) + m.caption2Height;
    if (!text.durationText.isEmpty())
        lines += m.s(2) + m.caption2Height;
    const Layout layout = layoutOf(QRectF(0, 0, 1000, 0), entry, text);
    double alternatives = m.s(8) + m.calloutHeight;
    if (!layout.candidates.isEmpty())
        alternatives = layout.candidates.last().bottom() - m.s(3);
    return QSize(100, int(std::ceil(m.s(6) + std::max(lines, alternatives) + 1)));
}

void FixBrokenDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const FixBrokenTreeModel *>(index.model());
    const Metrics &m = m_context.metrics;
    const QRectF row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (model->isSection(index)) {
        paintHeader(*painter, row, model->section(index.row()), model->sectionSize(index.row()));
        painter->restore();
        return;
    }
    const RelinkEntry &entry = model->entry(index);
    const BrokenRowText &text = model->text(index);
    const AutoRelinkViewState &state = *m_context.state;
    painter->fillRect(row, statusTint(entry.status, false));

    // Entry column.
    const double x0 = row.left() + m.s(8);
    const double limit = x0 + m_context.nameColumnWidth - m.s(6);
    double y = row.top() + m.s(3);
    const QRectF title(0, y, 0, m.calloutHeight);
    double x = drawMediaKind(*painter, x0, title, entry.brokenFile.mediaType, m) + m.s(4);
    drawLine(*painter, x, title, limit - x, entry.brokenFile.name, m.callout,
             entry.isOfflineDrive ? colors::secondary() : colors::red());
    y = title.bottom();
    const auto nextLine = [&](const QString &line) {
        if (line.isEmpty())
            return;
        const QRectF rect(0, y + m.s(2), 0, m.caption2Height);
        drawLine(*painter, x0 + m.s(16), rect, limit - x0 - m.s(16), line, m.caption2, colors::secondary());
        y = rect.bottom();
    };
    nextLine(text.pathLine);
    nextLine(text.sizeText.isEmpty() ? localized(QStringLiteral("auto_relink_size_unknown")) : text.sizeText);
    nextLine(text.modDateText);
    nextLine(text.durationText);
    const double divider = x0 + m_context.nameColumnWidth + 0.5;
    painter->setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter->drawLine(QPointF(divider, row.top()), QPointF(divider, row.bottom()));

    // Alternatives column.
    const Layout layout = layoutOf(row, entry, text);
    if (layout.candidates.isEmpty()) {
        const QRectF line(0, row.top() + m.s(3) + m.s(4), 0, m.calloutHeight);
        double nx = drawSymbol(*painter, divider + m.s(6), line, m.captionHeight * 0.9, QStringLiteral("nosign"),
                               colors::secondary());
        drawLine(*painter, nx + m.s(4), line, row.right() - nx, localized(QStringLiteral("auto_relink_no_alternative")),
                 m.callout, colors::secondary());
    } else {
        const QRectF keep = layout.keepBroken;
        const QRectF line(0, keep.top() + m.s(4), 0, m.calloutHeight);
        const bool kept = !entry.selectedAlternativeIndex.has_value();
        double kx = drawRadio(*painter, keep.left() + m.s(6), line, kept, kept ? colors::blue() : colors::secondary(), m);
        drawLine(*painter, kx + m.s(6), line, keep.right() - kx, localized(QStringLiteral("fixbroken_keep_broken")),
                 m.callout, colors::secondary());
        for (qsizetype v = 0; v < layout.candidates.size(); ++v) {
            const int i = layout.candidateIndex[v];
            const AlternativeCandidate &candidate = entry.alternatives[i];
            const CandidateText &ctext = text.candidates[i];
            const QRectF rect = layout.candidates[v];
            drawInsetDivider(*painter, rect.left(), rect.right(), rect.top() - 0.5, m);
            const Existence existence = existenceAt(ctext.normalized, state.locationExistenceMap);
            const bool missing = existence == Existence::missing;
            const bool selected = entry.selectedAlternativeIndex == i;
            const QRectF header(0, rect.top() + m.s(4), 0, m.calloutHeight);
            const QColor radio = missing ? colors::withAlpha(colors::secondary(), 0.4)
                                         : selected ? colors::blue() : colors::secondary();
            double cx = drawRadio(*painter, rect.left() + m.s(6), header, selected, radio, m) + m.s(6);
            // The right end: the volume and the accessory.
            const QRectF reveal = layout.reveals[v];
            drawLocationAccessory(*painter, reveal.right(), QRectF(0, reveal.top(), 0, reveal.height()), existence, m);
            const double volumeWidth = QFontMetricsF(m.caption2).horizontalAdvance(candidate.volumeName);
            const double volumeRight = reveal.left() - m.s(4) - m.s(12) - m.s(6);
            const double volumeLeft = volumeRight - volumeWidth - m.caption2Height - m.s(2);
            drawSymbol(*painter, volumeLeft, header, m.caption2Height * 0.9,
                       driveSymbol(candidate.isNetwork, candidate.isInternal), colors::secondary());
            drawLine(*painter, volumeLeft + m.caption2Height + m.s(2), header, volumeWidth + 1, candidate.volumeName,
                     m.caption2, colors::secondary());
            const bool exact = nameMatches(candidate.matchingMode);
            const double badgeRoom = m.s(60);
            cx = drawLine(*painter, cx, header, volumeLeft - cx - badgeRoom, ctext.fileName, m.callout,
                          missing ? colors::secondary() : colors::primary(), Qt::ElideMiddle, missing);
            drawAttributeBadge(*painter, cx + m.s(6), header, exact, m);
            double ly = header.bottom();
            const double lx = rect.left() + m.s(6) + m.s(22);
            const auto attributeLine = [&](const QString &value, std::optional<bool> match) {
                const QRectF lineRect(0, ly + m.s(2), 0, m.caption2Height);
                double ax = drawLine(*painter, lx, lineRect, rect.right() - lx, value, m.caption2, colors::secondary());
                if (match)
                    drawAttributeBadge(*painter, ax + m.s(4), lineRect, *match, m);
                ly = lineRect.bottom();
            };
            {
                const QRectF lineRect(0, ly + m.s(2), 0, m.caption2Height);
                drawLine(*painter, lx, lineRect, rect.right() - lx, ctext.placeLine, m.caption2, colors::secondary(),
                         Qt::ElideMiddle);
                ly = lineRect.bottom();
            }
            {
                const QRectF lineRect(0, ly + m.s(2), 0, m.caption2Height);
                const QString sizeLine = sizeBytesText(candidate.sizeString, candidate.sizeBytes, QLocale());
                double sx = drawLine(*painter, lx, lineRect, rect.right() - lx, sizeLine, m.caption2, colors::secondary());
                const CandidateSize compared = candidateSizeState(entry.displaySizeBytes, candidate.sizeBytes);
                SizeMatchState size;
                size.kind = SizeMatchState::Kind(int(compared.kind));
                size.delta = compared.delta;
                if (const std::optional<Capsule> capsule = sizeMatchCapsule(size, QLocale())) {
                    const QSize capsuleBox = capsuleSize(*capsule, m.scale);
                    paintCapsule(*painter,
                                 QRectF(sx + m.s(4), lineRect.center().y() - capsuleBox.height() / 2.0, capsuleBox.width(),
                                        capsuleBox.height()),
                                 *capsule, m.scale);
                }
                ly = lineRect.bottom();
            }
            if (candidate.modificationDate)
                attributeLine(ctext.modDateText, dateMatches(entry.brokenFile.modificationDate, *candidate.modificationDate));
            const auto duration = state.candidateDurations.constFind(candidate.id);
            if (duration != state.candidateDurations.cend() && *duration > 0)
                attributeLine(localized(QStringLiteral("attr_duration_label")) + u' ' + formatPlaybackTime(*duration),
                              durationMatches(entry.displayDurationSeconds, *duration));
        }
    }
    drawRowDivider(*painter, row, m);
    painter->restore();
}

bool FixBrokenDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!isRelease(event))
        return false;
    const auto *tree = static_cast<const FixBrokenTreeModel *>(model);
    if (tree->isSection(index))
        return true;
    const RelinkEntry entry = tree->entry(index);
    const BrokenRowText text = tree->text(index);
    const Layout layout = layoutOf(option.rect, entry, text);
    const QPointF point = eventPoint(event);
    for (qsizetype v = 0; v < layout.candidates.size(); ++v) {
        const int i = layout.candidateIndex[v];
        if (layout.reveals[v].adjusted(-3, -3, 3, 3).contains(point)) {
            const bool missing = existenceAt(text.candidates[i].normalized, m_context.state->locationExistenceMap)
                                 == Existence::missing;
            if (!missing && m_context.revealOrReport)
                m_context.revealOrReport(entry.alternatives[i].path);
            return true;
        }
        if (layout.candidates[v].contains(point)) {
            if (entry.selectedAlternativeIndex != i && m_context.selectAlternative)
                m_context.selectAlternative(entry.id, i);
            return true;
        }
    }
    if (layout.keepBroken.contains(point)) {
        if (m_context.keepBroken)
            m_context.keepBroken(entry.id);
        return true;
    }
    return false;
}

FixBrokenTreeView::FixBrokenTreeView(FixBrokenDelegate *delegate, QWidget *parent)
    : QTreeView(parent)
    , m_delegate(delegate)
{
    setItemDelegate(delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setAnimated(false);
    setUpCentreList(this);
}

std::optional<int> FixBrokenTreeView::pinnedSection() const
{
    const QModelIndex top = indexAt(QPoint(2, 1));
    if (!top.isValid())
        return std::nullopt;
    const QModelIndex parent = top.parent();
    return parent.isValid() ? parent.row() : top.row();
}

void FixBrokenTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    const auto *tree = qobject_cast<const FixBrokenTreeModel *>(model());
    const std::optional<int> section = pinnedSection();
    if (!tree || !section || *section >= tree->sectionCount())
        return;
    // The header of the section under the top edge stays there while its
    // rows scroll past; the next header pushes it up as it arrives.
    const double height = m_delegate->headerHeight();
    double top = 0;
    if (*section + 1 < tree->sectionCount()) {
        const QRect next = visualRect(tree->index(*section + 1, 0));
        if (next.isValid() && next.top() < height)
            top = next.top() - height;
    }
    QPainter painter(viewport());
    m_delegate->paintHeader(painter, QRectF(0, top, viewport()->width(), height), tree->section(*section),
                            tree->sectionSize(*section));
}

} // namespace rc::managemedia

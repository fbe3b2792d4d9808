#include "managemedia/FixBrokenDelegate.h"

#include "managemedia/ListRowDrawing.h"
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

QList<int> FixBrokenDelegate::visibleCandidates(const RelinkEntry &entry) const
{
    const bool matchedOnly = m_context.state->fixBrokenMatchedOnly;
    QList<int> visible;
    for (int i = 0; i < entry.alternatives.size(); ++i) {
        if (!matchedOnly || !m_context.isAttributeMatch || m_context.isAttributeMatch(entry, entry.alternatives[i]))
            visible.append(i);
    }
    return visible;
}

FixBrokenDelegate::Layout FixBrokenDelegate::layoutOf(const QRectF &row, const RelinkEntry &entry,
                                                      const BrokenRowText &) const
{
    const Metrics &m = m_context.metrics;
    Layout layout;
    const double left = row.left() + m.s(8) + m_context.nameColumnWidth + 1 + m.s(6);
    const double right = row.right() - m.s(8);
    double y = row.top() + m.s(3);
    const QList<int> visible = visibleCandidates(entry);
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
            const QString volumeName = displayedVolumeName(candidate.volumeName);
            const double volumeWidth = QFontMetricsF(m.caption2).horizontalAdvance(volumeName);
            const double volumeRight = reveal.left() - m.s(4) - m.s(12) - m.s(6);
            const double volumeLeft = volumeRight - volumeWidth - m.caption2Height - m.s(2);
            drawSymbol(*painter, volumeLeft, header, m.caption2Height * 0.9,
                       driveSymbol(candidate.isNetwork, candidate.isInternal), colors::secondary());
            drawLine(*painter, volumeLeft + m.caption2Height + m.s(2), header, volumeWidth + 1, volumeName,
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

QList<RowMenuItem> FixBrokenDelegate::rowMenu(const QModelIndex &index) const
{
    const auto *tree = static_cast<const FixBrokenTreeModel *>(index.model());
    if (!tree || !index.isValid() || tree->isSection(index))
        return {};
    const RelinkEntry &entry = tree->entry(index);
    const BrokenRowText &text = tree->text(index);
    const QList<int> visible = visibleCandidates(entry);
    if (visible.isEmpty())
        return {};
    const QUuid id = entry.id;
    QList<RowMenuItem> items{{.name = localized(QStringLiteral("fixbroken_keep_broken")),
                              .chosen = !entry.selectedAlternativeIndex.has_value(),
                              .run = [this, id] {
                                  if (m_context.keepBroken)
                                      m_context.keepBroken(id);
                              }}};
    QList<RowMenuItem> reveals;
    for (int i : visible) {
        if (i >= text.candidates.size())
            continue;
        const CandidateText &candidate = text.candidates[i];
        const QString name = candidate.fileName + u' ' + candidate.placeLine;
        const bool selected = entry.selectedAlternativeIndex == i;
        items.append({.name = name, .chosen = selected, .run = [this, id, i, selected] {
                          if (!selected && m_context.selectAlternative)
                              m_context.selectAlternative(id, i);
                      }});
        const bool missing = existenceAt(candidate.normalized, m_context.state->locationExistenceMap) == Existence::missing;
        const QString path = entry.alternatives[i].path;
        reveals.append({.name = UiText::format(QStringLiteral("reveal_named %@"), {name}),
                        .enabled = !missing,
                        .startsGroup = reveals.isEmpty(),
                        .run = [this, path] {
                            if (m_context.revealOrReport)
                                m_context.revealOrReport(path);
                        }});
    }
    return items + reveals;
}

} // namespace rc::managemedia

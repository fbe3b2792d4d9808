#include "pages/mediafolders/views/FolderRowDelegate.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/Page2ViewRules.h"
#include "ui/DonutProgressView.h"
#include "ui/FileIcons.h"
#include "ui/KindColors.h"
#include "ui/MediaBadges.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace rc {
namespace {

double scaleOf(const QStyleOptionViewItem &option)
{
    return uiFontScaleOf(option.widget);
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Draws `text` left-aligned from x, vertically centred, elided in the middle
// to `maxWidth`; answers the width used.
double drawText(QPainter &p, const QRectF &row, double x, double maxWidth, const QString &text, const QFont &font,
                const QColor &color)
{
    if (maxWidth <= 0)
        return 0;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, maxWidth);
    p.setFont(font);
    p.setPen(color);
    const QRectF box(x, row.top(), maxWidth, row.height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return metrics.horizontalAdvance(shown);
}

void paintChevron(QPainter &p, const QRectF &box, double angle, const QColor &color, double scale)
{
    const double side = 10 * scale;
    p.save();
    p.translate(box.center());
    if (angle != 0)
        p.rotate(angle);
    symbols::paint(p, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("chevron.right"), color);
    p.restore();
}

// The stage line's trailing dots: one to three, cycling with the motion's
// phase; the layout keeps room for three so the path does not wobble.
QString ellipsisDots(const RowMotion &motion)
{
    return QString(AnimatedEllipsis::dotCountAfter(motion.elapsedMs()), u'.');
}

} // namespace

FolderRowDelegate::FolderRowDelegate(FolderListModel &rows, Clock &clock, FileIcons &icons, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_icons(icons)
{
    m_motion = std::make_unique<RowMotion>(clock, [this](const QSet<QString> &ids) {
        if (!m_view)
            return;
        if (ids.contains(RowMotion::departureKey())) {
            m_view->viewport()->update(); // every row below moves
            return;
        }
        for (const QString &id : ids)
            if (const int row = m_rows.rowOf(id); row >= 0)
                m_view->update(m_rows.index(row));
    });
    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (!m_motion->isChangeOpen())
            return;
        // Only the rows a screen can show from the first one that came: a
        // 5,000-file expansion must not note 5,000 ids.
        const int viewportHeight = m_view ? m_view->viewport()->height() : 2160;
        const double scale = m_view ? uiFontScaleOf(m_view) : 1.0;
        const int shown = viewportHeight / std::max(1, qRound(fileRowHeight(scale))) + 2;
        last = std::min(last, first + shown - 1);
        for (int row = first; row <= last; ++row)
            m_motion->noteEntered(m_rows.item(row).id);
    });
}

QSize FolderRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = scaleOf(option);
    const FolderListItem &item = m_rows.item(index.row());
    const double height = item.kind == FolderListItem::Kind::rootFolder ? rootRowHeight(scale)
        : item.kind == FolderListItem::Kind::subfolder                  ? subfolderRowHeight(scale)
                                                                        : fileRowHeight(scale);
    return QSize(100, qRound(height));
}

FolderRowState FolderRowDelegate::heldState(const FolderListItem &item) const
{
    const int row = m_rows.rowOf(item.id);
    return row >= 0 ? m_rows.state(row) : FolderRowState{};
}

FolderRowControls FolderRowDelegate::controls(const FolderListItem &item, const QRectF &cell, double scale) const
{
    return folderRowControls(item, heldState(item), cell, scale);
}

void FolderRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.rowCount())
        return;
    if (!m_view)
        m_view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget));
    const double scale = scaleOf(option);
    const FolderListItem &item = m_rows.item(index.row());
    const FolderRowState state = index.data(FolderListModel::StateRole).value<FolderRowState>();
    const QRectF row = folderRowRect(option.rect, scale);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_motion->hasEntries()) {
        if (const RowMotion::Entry entry = m_motion->entry(item.id); entry.opacity < 1.0) {
            // Kept inside its own cell: it slides in under the row above.
            painter->setClipRect(option.rect, Qt::IntersectClip);
            painter->setOpacity(painter->opacity() * entry.opacity);
            painter->translate(0, -entry.lift * option.rect.height());
        }
    }
    if (m_motion->hasDeparture()) {
        if (const auto departure = m_motion->departure(); departure && index.row() >= departure->row)
            painter->translate(0, departure->offset);
    }
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: paintRoot(*painter, row, item, state, scale); break;
    case FolderListItem::Kind::subfolder: paintSubfolder(*painter, row, item, state, scale); break;
    case FolderListItem::Kind::file: paintFile(*painter, row, item, state, scale); break;
    }
    painter->restore();
}

void FolderRowDelegate::paintRoot(QPainter &p, const QRectF &row, const FolderListItem &item,
                                  const FolderRowState &rowState, double scale) const
{
    const MediaFolder &folder = rowState.folder ? *rowState.folder : *item.folder();
    const bool restoring = rowState.isRestoring;
    const bool updating = rowState.isUpdating;
    const RootRowState &state = rowState.root;
    const bool online = !folder.isOffline;
    const FolderRowControls hits = folderRowControls(item, rowState,
                                                     row.adjusted(-kFolderListPadding * scale, 0,
                                                                  kFolderListPadding * scale,
                                                                  kFolderListRowSpacing * scale),
                                                     scale);

    p.setOpacity(p.opacity() * (updating ? 0.5 : 1.0));
    QPainterPath shape;
    shape.addRoundedRect(row, 3, 3);
    if (state.isHighlighted) {
        p.fillPath(shape, page2palette::highlightFill());
        p.setPen(QPen(shellcolors::accent(), 1.5));
        p.drawPath(shape);
    } else {
        p.fillPath(shape, page2palette::rootRowFill());
    }

    const bool chevronLive = folder.isFullyLoaded && !restoring;
    const bool expanded = rowState.isExpanded;
    paintChevron(p, hits.chevron, m_motion->chevronAngle(item.id, expanded, RowMotion::kRootTurnMs),
                 chevronLive ? kindcolors::primaryText() : QColor(142, 142, 147), scale);

    // The middle part: dimmed while the folder cannot be used.
    const double baseOpacity = p.opacity();
    p.setOpacity(baseOpacity * (state.canInteract ? 1.0 : 0.5));
    double x = hits.chevron.right() + 8 * scale;
    const double iconSide = 16 * scale;
    const QRectF iconBox = centredSquare(x, row, iconSide);
    const bool missing = rowState.isMissing;
    if (missing) {
        symbols::paint(p, iconBox, QStringLiteral("questionmark.circle.fill"), kindcolors::red());
    } else if (folder.resolvedURL && folder.resolvedURL->section(u'.', -1).toLower() == u"fcpbundle"
               && folder.resolvedURL->contains(u'.')) {
        m_icons.icon(*folder.resolvedURL).paint(&p, iconBox.toRect());
    } else {
        symbols::paint(p, iconBox, item.volumeRootIcon.value_or(QStringLiteral("folder.fill")),
                       online ? shellcolors::accent() : shellcolors::secondaryText());
    }
    x = iconBox.right() + 6 * scale;
    if (online && !folder.isAccessible && !state.showsProgress) {
        const QRectF warn = centredSquare(x, row, 12 * scale);
        symbols::paint(p, warn, QStringLiteral("exclamationmark.triangle.fill"), kindcolors::orange());
        x = warn.right() + 6 * scale;
    }

    // What follows the path is sized first; the path takes what is left.
    const double rightEdge = hits.refresh.left() - 8 * scale;
    const QFont caption2 = scaledFontAt(scale, TextStyle::caption2);
    double trailingWidth = 0;
    std::optional<Capsule> badge;
    if (folder.isOffline) {
        badge = unreachableCapsule(offlineVolumeName(folder), UnreachableBadgeKind::driveDisconnected);
        trailingWidth += capsuleSize(*badge, scale).width() + 6 * scale;
    }
    QString percentText;
    QString stageLine;
    bool stageDots = false;
    QColor stageColor = shellcolors::secondaryText();
    double donutProgress = 0;
    if (state.showsProgress) {
        switch (state.progress) {
        case RootProgressKind::loading:
            donutProgress = folder.loadingProgress;
            percentText = QStringLiteral("%1%").arg(qRound(finiteFraction(folder.loadingProgress) * 100));
            if (const auto stage = shownStageText(folder.loadState, folder.loadingProgress)) {
                stageLine = *stage;
                stageDots = true;
            } else if (folder.loadState == FolderLoadState::failed) {
                stageLine = localized(QStringLiteral("분석 실패"));
                stageColor = kindcolors::red();
            } else if (folder.loadState == FolderLoadState::degraded) {
                stageLine = localized(QStringLiteral("일부 완료"));
                stageColor = kindcolors::orange();
            }
            break;
        case RootProgressKind::restoring:
            donutProgress = rowState.restoringProgress;
            stageLine = localized(QStringLiteral("restoring_from_storage"));
            stageDots = true;
            break;
        case RootProgressKind::analysing:
            donutProgress = rowState.pageProgress;
            percentText = QStringLiteral("%1%").arg(qRound(finiteFraction(donutProgress) * 100));
            break;
        case RootProgressKind::none: break;
        }
        trailingWidth += 4 * scale + 16 * scale + 4 * scale;
        if (!percentText.isEmpty())
            trailingWidth += textWidth(caption2, percentText) + 4 * scale;
        if (!stageLine.isEmpty())
            trailingWidth += textWidth(caption2, stageDots ? stageLine + QStringLiteral("...") : stageLine) + 4 * scale;
    }
    QSizeF counts;
    if (!state.showsProgress)
        counts = countBadgeSize(int(folder.cachedVideoCount), int(folder.cachedAudioCount),
                                int(folder.cachedImageCount), TextStyle::caption, 6, scale);

    const QString path = volumePrefixedDisplayPath(folder.displayPath());
    const QColor pathColor = online && folder.isAccessible ? kindcolors::primaryText() : shellcolors::secondaryText();
    const double pathRoom = rightEdge - x - trailingWidth - counts.width() - 6 * scale;
    x += drawText(p, row, x, pathRoom, path, scaledFontAt(scale, TextStyle::body), pathColor) + 6 * scale;

    if (badge) {
        const QSize size = capsuleSize(*badge, scale);
        paintCapsule(p, QRectF(x, row.center().y() - size.height() / 2.0, size.width(), size.height()), *badge, scale);
        x += size.width() + 6 * scale;
    }
    if (state.showsProgress) {
        x += 4 * scale;
        DonutState donut;
        donut.progress = donutProgress;
        donut.lineWidth = 2.5 * scale;
        donut.progressColor = shellcolors::accent();
        paintDonut(p, centredSquare(x, row, 16 * scale), donut);
        x += 16 * scale + 4 * scale;
        if (!percentText.isEmpty())
            x += drawText(p, row, x, rightEdge - x, percentText, caption2, shellcolors::secondaryText()) + 4 * scale;
        if (stageDots) {
            m_motion->noteMoving(item.id);
            stageLine += ellipsisDots(*m_motion);
        }
        if (!stageLine.isEmpty())
            drawText(p, row, x, rightEdge - x, stageLine, caption2, stageColor);
    } else if (!counts.isEmpty()) {
        paintCountBadge(p, QRectF(rightEdge - counts.width(), row.center().y() - counts.height() / 2, counts.width(),
                                  counts.height()),
                        int(folder.cachedVideoCount), int(folder.cachedAudioCount), int(folder.cachedImageCount),
                        false, TextStyle::caption, 6, scale);
    }
    p.setOpacity(baseOpacity);

    const bool checking = folder.incrementalUpdateState == IncrementalUpdateState::checking
        || folder.incrementalUpdateState == IncrementalUpdateState::updating;
    if (checking) {
        DonutState spinner;
        spinner.progress = std::nullopt;
        spinner.lineWidth = 1.5 * scale;
        m_motion->noteMoving(item.id);
        spinner.rotation = spinnerRotation(m_motion->elapsedMs());
        paintDonut(p, centredSquare(hits.refresh.center().x() - 6 * scale, row, 12 * scale), spinner);
    } else {
        const QColor color = state.canInteract ? shellcolors::secondaryText() : QColor(142, 142, 147, 128);
        symbols::paint(p, hits.refresh.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale),
                       QStringLiteral("arrow.clockwise"), color);
    }
    symbols::paint(p, hits.remove.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale),
                   QStringLiteral("minus.circle"), shellcolors::secondaryText());
}

void FolderRowDelegate::paintSubfolder(QPainter &p, const QRectF &row, const FolderListItem &item,
                                       const FolderRowState &state, double scale) const
{
    const MediaSubfolder &sub = *item.subfolder();
    const QString &path = sub.url;
    const bool offline = state.isParentOffline;
    const bool selected = state.isSelected;
    const bool analysingThis = state.isPageAnalyzing && selected;
    const bool entryAnalysing = state.isEntryAnalyzing;
    const bool queuedOrAnalysing = state.isQueuedOrAnalyzing;
    const bool expanded = state.isExpanded;
    const bool bundle = path.contains(u'.') && path.section(u'.', -1).toLower() == u"fcpbundle";
    const bool missing = state.isMissing;
    const bool showsProgress = entryAnalysing || analysingThis;

    QPainterPath shape;
    shape.addRoundedRect(row, 2, 2);
    if (selected)
        p.fillPath(shape, page2palette::activeSelectionFill());

    const QRectF cell = row.adjusted(-kFolderListPadding * scale, 0, kFolderListPadding * scale,
                                     kFolderListRowSpacing * scale);
    const FolderRowControls hits = folderRowControls(item, state, cell, scale);
    paintChevron(p, hits.chevron, m_motion->chevronAngle(item.id, expanded, RowMotion::kSubfolderTurnMs),
                 queuedOrAnalysing ? QColor(142, 142, 147) : kindcolors::primaryText(), scale);

    const double base = p.opacity();
    p.setOpacity(base * (analysingThis || queuedOrAnalysing || offline ? 0.5 : 1.0));
    double x = hits.chevron.right() + 6 * scale;
    const QRectF iconBox = centredSquare(x, row, 14 * scale);
    if (bundle)
        m_icons.icon(path).paint(&p, centredSquare(x, row, 16 * scale).toRect());
    else if (missing)
        symbols::paint(p, iconBox, QStringLiteral("questionmark.circle.fill"), kindcolors::red());
    else
        symbols::paint(p, iconBox, QStringLiteral("folder"),
                       item.isUsed ? QColor(255, 214, 10) : QColor(142, 142, 147));
    x = iconBox.right() + 6 * scale;

    const double rightEdge = (hits.reveal.isNull() ? row.right() - 8 * scale : hits.reveal.left()) - 8 * scale;
    const QFont caption = scaledFontAt(scale, TextStyle::caption);
    const QFont caption2 = scaledFontAt(scale, TextStyle::caption2);
    double trailing = 0;
    QString countText;
    if (entryAnalysing) {
        countText = QStringLiteral("%1/%2").arg(state.filesAnalyzed).arg(state.totalFiles);
        trailing = 14 * scale + 4 * scale + textWidth(caption2, countText) + 4 * scale;
    } else if (analysingThis) {
        trailing = 14 * scale + 4 * scale;
    }
    QSizeF counts;
    if (!showsProgress)
        counts = countBadgeSize(int(sub.cachedVideoCount), int(sub.cachedAudioCount), int(sub.cachedImageCount),
                                TextStyle::caption2, 4, scale);
    const double nameRoom = rightEdge - x - trailing - counts.width() - 6 * scale;
    x += drawText(p, row, x, nameRoom, sub.name, caption,
                  queuedOrAnalysing ? shellcolors::secondaryText() : kindcolors::primaryText())
        + 6 * scale;
    if (showsProgress) {
        DonutState donut;
        donut.progress = entryAnalysing
            ? (state.totalFiles < 1 ? 0.0 : double(state.filesAnalyzed) / double(state.totalFiles))
            : state.pageProgress;
        donut.lineWidth = 2 * scale;
        paintDonut(p, centredSquare(x + 4 * scale, row, 14 * scale), donut);
        x += 4 * scale + 14 * scale + 4 * scale;
        if (!countText.isEmpty())
            drawText(p, row, x, rightEdge - x, countText, caption2, shellcolors::secondaryText());
    } else if (!counts.isEmpty()) {
        paintCountBadge(p, QRectF(rightEdge - counts.width(), row.center().y() - counts.height() / 2, counts.width(),
                                  counts.height()),
                        int(sub.cachedVideoCount), int(sub.cachedAudioCount), int(sub.cachedImageCount), false,
                        TextStyle::caption2, 4, scale);
    }
    p.setOpacity(base);
    if (!hits.reveal.isNull())
        symbols::paint(p, hits.reveal.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale), QStringLiteral("folder"),
                       shellcolors::secondaryText());
}

void FolderRowDelegate::paintFile(QPainter &p, const QRectF &row, const FolderListItem &item,
                                  const FolderRowState &state, double scale) const
{
    const MediaFile &file = *item.file();
    const bool offline = state.isParentOffline;
    const bool missing = state.isMissing;
    const bool selected = state.isSelected;
    const bool sectionActive = state.isSectionActive;

    p.setOpacity(p.opacity() * (offline ? 0.5 : 1.0));
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(row, 2, 2);
        p.fillPath(shape, sectionActive ? page2palette::activeSelectionFill() : page2palette::inactiveSelectionFill());
    }
    const QRectF cell = row.adjusted(-kFolderListPadding * scale, 0, kFolderListPadding * scale,
                                     kFolderListRowSpacing * scale);
    const FolderRowControls hits = folderRowControls(item, state, cell, scale);

    double x = row.left() + item.depth * 16 + 16 + 8 * scale;
    const bool marked = item.isUsed || item.isReusable;
    const QRectF glyph = centredSquare(x, row, 12 * scale).adjusted(0, 0, 0, 0);
    const QRectF glyphBox(x, row.top(), 16 * scale, row.height());
    symbols::paint(p, centredSquare(glyphBox.center().x() - 6 * scale, row, 12 * scale), kindcolors::symbol(file.mediaType),
                   marked ? kindcolors::of(file.mediaType) : QColor(142, 142, 147));
    Q_UNUSED(glyph);
    if (item.isUsed || item.isReusable) {
        const QRectF link = centredSquare(glyphBox.center().x() - 6 * scale - 16, row, 10 * scale);
        const QColor color = item.isUsed ? kindcolors::green() : QColor(152, 152, 157, 115);
        symbols::paint(p, link, QStringLiteral("link"), color);
    }
    x = glyphBox.right() + 6 * scale;

    double rightEdge = row.right() - 8 * scale;
    std::optional<Capsule> badge;
    if (offline || missing) {
        badge = unreachableCapsule(item.driveName, UnreachableBadgeKind::driveDisconnected);
        const QSize size = capsuleSize(*badge, scale);
        paintCapsule(p, QRectF(rightEdge - size.width(), row.center().y() - size.height() / 2.0, size.width(),
                               size.height()),
                     *badge, scale);
        rightEdge -= size.width() + 8 * scale;
    } else if (!hits.reveal.isNull()) {
        symbols::paint(p, hits.reveal.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale), QStringLiteral("folder"),
                       shellcolors::secondaryText());
        rightEdge = hits.reveal.left() - 8 * scale;
    }

    const FileMetadataObserver *observer = m_rows.observer(item.id);
    const FileSizeDisplay size = fileRowSizeDisplay(observer ? observer->sizeBytes() : std::nullopt, file.sizeBytes,
                                                    observer && observer->isLoading());
    const QFont caption2 = scaledFontAt(scale, TextStyle::caption2);
    if (size.kind == FileSizeDisplay::Kind::spinner) {
        DonutState spinner;
        spinner.progress = std::nullopt;
        spinner.lineWidth = 1.5 * scale;
        m_motion->noteMoving(item.id);
        spinner.rotation = spinnerRotation(m_motion->elapsedMs());
        paintDonut(p, centredSquare(rightEdge - 10 * scale, row, 10 * scale), spinner);
        rightEdge -= 10 * scale + 6 * scale;
    } else {
        const double w = textWidth(caption2, size.text);
        p.setFont(caption2);
        p.setPen(shellcolors::secondaryText());
        p.drawText(QRectF(rightEdge - w, row.top(), w + 1, row.height()), Qt::AlignRight | Qt::AlignVCenter, size.text);
        rightEdge -= w + 6 * scale;
    }
    drawText(p, row, x, rightEdge - x, file.name, scaledFontAt(scale, TextStyle::caption),
             marked ? kindcolors::primaryText() : shellcolors::secondaryText());
}

QString FolderRowDelegate::tooltipKey(const FolderListItem &item, const QRectF &rect, const QPointF &point,
                                      double scale) const
{
    const FolderRowControls hits = controls(item, rect, scale);
    if (item.kind == FolderListItem::Kind::rootFolder) {
        if (hits.refresh.contains(point))
            return QStringLiteral("refresh");
        if (hits.remove.contains(point))
            return QStringLiteral("remove_folder");
    }
    if (!hits.reveal.isNull() && hits.reveal.contains(point))
        return QStringLiteral("open_in_finder");
    return {};
}

bool FolderRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString key = tooltipKey(m_rows.item(index.row()), option.rect, event->pos(), scaleOf(option));
    if (key.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), localized(key), view);
    return true;
}

} // namespace rc

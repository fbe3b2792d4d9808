#include "pages/mediafolders/views/FolderRowDelegate.h"

#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "pages/mediafolders/views/Page2ViewRules.h"
#include "repositories/MediaFoldersService.h"
#include "ui/DonutProgressView.h"
#include "ui/FileIcons.h"
#include "ui/KindColors.h"
#include "ui/MediaBadges.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"
#include "platform/ReducedMotion.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace rc {
namespace {

double scaleOf(const QStyleOptionViewItem &option)
{
    return uiFontScaleOf(option.widget);
}

// The row's own rectangle: the list's side padding and the gap below left out.
QRectF rowRect(const QRectF &cell, double scale)
{
    return cell.adjusted(kFolderListPadding * scale, 0, -kFolderListPadding * scale, -kFolderListRowSpacing * scale);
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

QRectF centredSquare(double x, const QRectF &row, double side)
{
    return QRectF(x, row.center().y() - side / 2, side, side);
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

double rootRowHeight(double scale)
{
    return (20 + 2 * 10 + kFolderListRowSpacing) * scale;
}

double subfolderRowHeight(double scale)
{
    return (16 + 2 * 4 + kFolderListRowSpacing) * scale;
}

double fileRowHeight(double scale)
{
    return (14 + 2 * 4 + kFolderListRowSpacing) * scale;
}

FolderRowDelegate::FolderRowDelegate(Page2ViewModel &model, Page2ScreenServices &services, FolderListModel &rows,
                                     Actions actions, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_services(services)
    , m_rows(rows)
    , m_actions(std::move(actions))
{
    m_motion = std::make_unique<RowMotion>(services.clock, [this](const QSet<QString> &ids) {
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

const MediaFolder &FolderRowDelegate::currentFolder(const FolderListItem &item) const
{
    const auto &byId = m_model.registered().foldersById();
    const auto found = byId.constFind(item.folder()->id);
    return found != byId.cend() ? *found : *item.folder();
}

bool FolderRowDelegate::isParentOffline(const FolderListItem &item) const
{
    const auto &byId = m_model.registered().foldersById();
    const auto found = byId.constFind(item.parentFolderId);
    return found != byId.cend() && found->isOffline;
}

bool FolderRowDelegate::isPageAnalyzing() const
{
    return m_model.selection().isAnalyzing() || m_model.selection().isAnalyzingFile();
}

double FolderRowDelegate::pageProgress() const
{
    const auto state = m_services.tasks.ownerState(AnalysisOwner::page2);
    return state && state->isAnalyzing ? state->progress : 0.0;
}

FolderRowControls FolderRowDelegate::controls(const FolderListItem &item, const QRectF &cell, double scale) const
{
    const QRectF row = rowRect(cell, scale);
    FolderRowControls out;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const double pad = 12 * scale;
        out.chevron = QRectF(row.left() + pad, row.top(), 20 * scale, row.height());
        const double side = 18 * scale;
        out.remove = centredSquare(row.right() - pad - side, row, side);
        out.refresh = centredSquare(out.remove.left() - 6 * scale - side, row, side);
        break;
    }
    case FolderListItem::Kind::subfolder: {
        const double left = row.left() + item.depth * 16 + 8 * scale;
        out.chevron = QRectF(left, row.top(), 16 * scale, row.height());
        if (hasRevealButton(item))
            out.reveal = centredSquare(row.right() - 8 * scale - 16 * scale, row, 16 * scale);
        break;
    }
    case FolderListItem::Kind::file:
        if (hasRevealButton(item))
            out.reveal = centredSquare(row.right() - 8 * scale - 16 * scale, row, 16 * scale);
        break;
    }
    return out;
}

void FolderRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.rowCount())
        return;
    if (!m_view)
        m_view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget));
    const double scale = scaleOf(option);
    const FolderListItem &item = m_rows.item(index.row());
    const QRectF row = rowRect(option.rect, scale);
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
    case FolderListItem::Kind::rootFolder: paintRoot(*painter, row, item, scale); break;
    case FolderListItem::Kind::subfolder: paintSubfolder(*painter, row, item, scale); break;
    case FolderListItem::Kind::file: paintFile(*painter, row, item, scale); break;
    }
    painter->restore();
}

void FolderRowDelegate::paintRoot(QPainter &p, const QRectF &row, const FolderListItem &item, double scale) const
{
    const MediaFolder &folder = currentFolder(item);
    const bool restoring = m_model.restoreProgress().restoringFolderIds().contains(folder.id);
    const bool updating = m_model.refresh().updatingFolderIds().contains(folder.id);
    const RootRowState state = rootRowState(
        {&folder, restoring, updating, m_model.selection().selectedFolderURL(), isPageAnalyzing()});
    const bool online = !folder.isOffline;
    const FolderRowControls hits = controls(item, row.adjusted(-kFolderListPadding * scale, 0,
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
    const bool expanded = m_services.registry.expandedFolderIDs().contains(folder.id) && !restoring;
    paintChevron(p, hits.chevron, m_motion->chevronAngle(item.id, expanded, RowMotion::kRootTurnMs),
                 chevronLive ? kindcolors::primaryText() : QColor(142, 142, 147), scale);

    // The middle part: dimmed while the folder cannot be used.
    const double baseOpacity = p.opacity();
    p.setOpacity(baseOpacity * (state.canInteract ? 1.0 : 0.5));
    double x = hits.chevron.right() + 8 * scale;
    const double iconSide = 16 * scale;
    const QRectF iconBox = centredSquare(x, row, iconSide);
    const bool missing =
        folder.resolvedURL && m_model.selection().missingPaths().contains(*folder.resolvedURL) && online;
    if (missing) {
        symbols::paint(p, iconBox, QStringLiteral("questionmark.circle.fill"), kindcolors::red());
    } else if (folder.resolvedURL && folder.resolvedURL->section(u'.', -1).toLower() == u"fcpbundle"
               && folder.resolvedURL->contains(u'.')) {
        fileIcon(*folder.resolvedURL).paint(&p, iconBox.toRect());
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
            donutProgress = m_model.restoreProgress().restoringProgress().value(folder.id, 0.0);
            stageLine = localized(QStringLiteral("restoring_from_storage"));
            stageDots = true;
            break;
        case RootProgressKind::analysing:
            donutProgress = pageProgress();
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

void FolderRowDelegate::paintSubfolder(QPainter &p, const QRectF &row, const FolderListItem &item, double scale) const
{
    const MediaSubfolder &sub = *item.subfolder();
    const QString &path = sub.url;
    const bool offline = isParentOffline(item);
    const bool selected = m_model.selection().selectedFolderURL() && *m_model.selection().selectedFolderURL() == path;
    const bool analysingThis = isPageAnalyzing() && selected;
    const auto &states = m_services.registry.subfolderAnalysisState();
    const auto entry = states.constFind(path);
    const bool hasEntry = entry != states.cend();
    const bool entryAnalysing = hasEntry && entry->state.kind == SubfolderAnalysisState::Kind::analyzing;
    const bool queuedOrAnalysing = hasEntry
        && (entry->state.kind == SubfolderAnalysisState::Kind::queued || entryAnalysing);
    const bool expanded = m_services.registry.expandedSubfolderPaths().contains(path);
    const bool bundle = path.contains(u'.') && path.section(u'.', -1).toLower() == u"fcpbundle";
    const bool missing = m_model.selection().missingPaths().contains(path);
    const bool showsProgress = entryAnalysing || analysingThis;

    QPainterPath shape;
    shape.addRoundedRect(row, 2, 2);
    if (selected)
        p.fillPath(shape, page2palette::activeSelectionFill());

    const QRectF cell = row.adjusted(-kFolderListPadding * scale, 0, kFolderListPadding * scale,
                                     kFolderListRowSpacing * scale);
    const FolderRowControls hits = controls(item, cell, scale);
    paintChevron(p, hits.chevron, m_motion->chevronAngle(item.id, expanded, RowMotion::kSubfolderTurnMs),
                 queuedOrAnalysing ? QColor(142, 142, 147) : kindcolors::primaryText(), scale);

    const double base = p.opacity();
    p.setOpacity(base * (analysingThis || queuedOrAnalysing || offline ? 0.5 : 1.0));
    double x = hits.chevron.right() + 6 * scale;
    const QRectF iconBox = centredSquare(x, row, 14 * scale);
    if (bundle)
        fileIcon(path).paint(&p, centredSquare(x, row, 16 * scale).toRect());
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
        countText = QStringLiteral("%1/%2").arg(entry->filesAnalyzed).arg(entry->totalFiles);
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
            ? (entry->totalFiles < 1 ? 0.0 : double(entry->filesAnalyzed) / double(entry->totalFiles))
            : pageProgress();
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

void FolderRowDelegate::paintFile(QPainter &p, const QRectF &row, const FolderListItem &item, double scale) const
{
    const MediaFile &file = *item.file();
    const bool offline = isParentOffline(item);
    const bool missing = m_model.selection().missingPaths().contains(file.url);
    const bool selected = m_model.selection().selectedFileURL() && *m_model.selection().selectedFileURL() == file.url;
    const bool sectionActive = m_model.libraryMatches().activeSection() == Page2Section::folderList;

    p.setOpacity(p.opacity() * (offline ? 0.5 : 1.0));
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(row, 2, 2);
        p.fillPath(shape, sectionActive ? page2palette::activeSelectionFill() : page2palette::inactiveSelectionFill());
    }
    const QRectF cell = row.adjusted(-kFolderListPadding * scale, 0, kFolderListPadding * scale,
                                     kFolderListRowSpacing * scale);
    const FolderRowControls hits = controls(item, cell, scale);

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

bool FolderRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A copy: a click may rebuild the rows under us.
    const FolderListItem item = m_rows.item(index.row());
    click(item, option.rect, mouse->position(), scaleOf(option));
    return true;
}

FolderRowDelegate::Part FolderRowDelegate::partAt(const FolderListItem &item, const QRectF &rect,
                                                  const QPointF &point, double scale) const
{
    const FolderRowControls hits = controls(item, rect, scale);
    if (hits.chevron.contains(point))
        return Part::chevron;
    if (!hits.refresh.isNull() && hits.refresh.contains(point))
        return Part::refresh;
    if (!hits.remove.isNull() && hits.remove.contains(point))
        return Part::remove;
    if (!hits.reveal.isNull() && hits.reveal.contains(point))
        return Part::reveal;
    return Part::row;
}

void FolderRowDelegate::click(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale)
{
    switch (partAt(item, rect, point, scale)) {
    case Part::chevron: toggleRow(item); return;
    case Part::refresh: refreshRow(item); return;
    case Part::remove: removeRow(item); return;
    case Part::reveal: revealRow(item); return;
    case Part::row: activateRow(item); return;
    }
}

bool FolderRowDelegate::acceptsClick(const FolderListItem &item, const QRectF &rect, const QPointF &point,
                                     double scale) const
{
    switch (partAt(item, rect, point, scale)) {
    case Part::chevron: return canToggle(item);
    case Part::refresh: return canRefresh(item);
    case Part::remove: return canRemove(item);
    case Part::reveal: return canReveal(item);
    case Part::row: return canActivate(item);
    }
    return false;
}

bool FolderRowDelegate::canActivate(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const MediaFolder &folder = currentFolder(item);
        const bool restoring = m_model.restoreProgress().restoringFolderIds().contains(folder.id);
        const bool updating = m_model.refresh().updatingFolderIds().contains(folder.id);
        if (updating)
            return false; // the whole row is deaf while the folder updates
        const RootRowState state = rootRowState(
            {&folder, restoring, updating, m_model.selection().selectedFolderURL(), isPageAnalyzing()});
        return state.canSelect && folder.resolvedURL && m_actions.selectFolder;
    }
    case FolderListItem::Kind::subfolder: {
        const MediaSubfolder &sub = *item.subfolder();
        const auto &states = m_services.registry.subfolderAnalysisState();
        const auto entry = states.constFind(sub.url);
        const bool queuedOrAnalysing = entry != states.cend()
            && (entry->state.kind == SubfolderAnalysisState::Kind::queued
                || entry->state.kind == SubfolderAnalysisState::Kind::analyzing);
        const bool selected =
            m_model.selection().selectedFolderURL() && *m_model.selection().selectedFolderURL() == sub.url;
        return !((isPageAnalyzing() && selected) || queuedOrAnalysing) && m_actions.selectFolder;
    }
    case FolderListItem::Kind::file: return bool(m_actions.selectFile);
    }
    return false;
}

void FolderRowDelegate::activateRow(const FolderListItem &item)
{
    if (!canActivate(item))
        return;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        // A copy: the selection may rebuild the folders under us.
        const QString url = *currentFolder(item).resolvedURL;
        m_actions.selectFolder(url);
        return;
    }
    case FolderListItem::Kind::subfolder: m_actions.selectFolder(item.subfolder()->url); return;
    case FolderListItem::Kind::file: m_actions.selectFile(*item.file()); return;
    }
}

bool FolderRowDelegate::canToggle(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const MediaFolder &folder = currentFolder(item);
        return !m_model.refresh().updatingFolderIds().contains(folder.id) && folder.isFullyLoaded
            && !m_model.restoreProgress().restoringFolderIds().contains(folder.id);
    }
    case FolderListItem::Kind::subfolder: {
        const auto &states = m_services.registry.subfolderAnalysisState();
        const auto entry = states.constFind(item.subfolder()->url);
        return entry == states.cend()
            || (entry->state.kind != SubfolderAnalysisState::Kind::queued
                && entry->state.kind != SubfolderAnalysisState::Kind::analyzing);
    }
    case FolderListItem::Kind::file: return false;
    }
    return false;
}

void FolderRowDelegate::toggleRow(const FolderListItem &item)
{
    if (!canToggle(item))
        return;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const QUuid id = currentFolder(item).id;
        const RowMotion::Change change(*m_motion, RowMotion::kRootTurnMs);
        if (isOptionKeyHeld(m_services))
            m_model.expansion().toggleRootFolderTree(id);
        else
            m_model.expansion().toggleRootFolderExpanded(id);
        return;
    }
    case FolderListItem::Kind::subfolder: {
        const MediaSubfolder &sub = *item.subfolder();
        const RowMotion::Change change(*m_motion, RowMotion::kSubfolderTurnMs);
        if (isOptionKeyHeld(m_services)) {
            const bool expanded = m_services.registry.expandedSubfolderPaths().contains(sub.url);
            m_services.registry.setSubfolderTreeExpanded(item.parentFolderId, sub.url, !expanded);
            m_model.stateSync().requestLocalObjectWillChange();
            m_model.rows().rebuildFlatDisplayItems();
        } else {
            m_model.expansion().toggleSubfolderExpanded(sub.url);
        }
        return;
    }
    case FolderListItem::Kind::file: return;
    }
}

bool FolderRowDelegate::canRefresh(const FolderListItem &item) const
{
    if (item.kind != FolderListItem::Kind::rootFolder)
        return false;
    const MediaFolder &folder = currentFolder(item);
    const bool restoring = m_model.restoreProgress().restoringFolderIds().contains(folder.id);
    const bool updating = m_model.refresh().updatingFolderIds().contains(folder.id);
    if (updating)
        return false;
    return rootRowState({&folder, restoring, updating, m_model.selection().selectedFolderURL(), isPageAnalyzing()})
        .canInteract;
}

void FolderRowDelegate::refreshRow(const FolderListItem &item)
{
    if (canRefresh(item))
        m_model.refresh().refreshFolder(currentFolder(item).id);
}

bool FolderRowDelegate::canRemove(const FolderListItem &item) const
{
    return item.kind == FolderListItem::Kind::rootFolder
        && !m_model.refresh().updatingFolderIds().contains(currentFolder(item).id) && m_actions.removeFolder;
}

void FolderRowDelegate::removeRow(const FolderListItem &item)
{
    if (!canRemove(item))
        return;
    const MediaFolder folder = currentFolder(item);
    m_actions.removeFolder(folder);
}

bool FolderRowDelegate::canReveal(const FolderListItem &item) const
{
    return hasRevealButton(item) && m_services.reveal;
}

void FolderRowDelegate::revealRow(const FolderListItem &item)
{
    if (canReveal(item))
        m_services.reveal({item.kind == FolderListItem::Kind::subfolder ? item.subfolder()->url : item.file()->url});
}

bool FolderRowDelegate::hasRevealButton(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: return false;
    case FolderListItem::Kind::subfolder: return !isParentOffline(item);
    case FolderListItem::Kind::file: {
        const MediaFile *file = item.file();
        return file && !isParentOffline(item) && !m_model.selection().missingPaths().contains(file->url);
    }
    }
    return false;
}

QString FolderRowDelegate::rowLabel(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: return volumePrefixedDisplayPath(currentFolder(item).displayPath());
    case FolderListItem::Kind::subfolder: return item.subfolder()->name;
    case FolderListItem::Kind::file: return item.file()->name;
    }
    return {};
}

bool FolderRowDelegate::isExpanded(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder:
        return m_services.registry.expandedFolderIDs().contains(item.folder()->id)
            && !m_model.restoreProgress().restoringFolderIds().contains(item.folder()->id);
    case FolderListItem::Kind::subfolder:
        return m_services.registry.expandedSubfolderPaths().contains(item.subfolder()->url);
    case FolderListItem::Kind::file: return false;
    }
    return false;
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

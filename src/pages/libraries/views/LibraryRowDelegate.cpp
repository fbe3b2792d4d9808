#include "pages/libraries/views/LibraryRowDelegate.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "pages/libraries/views/LibraryListModel.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/DonutProgressView.h"
#include "ui/FileListRow.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

namespace rc {

namespace {
constexpr double kLibraryRowTrailingSpacing = 4;
} // namespace

LibraryRowDelegate::LibraryRowDelegate(QListView *view, LibraryListModel &model, Clock &clock, FileIcons &icons,
                                       FileManagerRequests files)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_clock(clock), m_icons(icons), m_files(std::move(files))
{
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = uiFontScaleOf(option.widget);
    if (index.data(LibraryListModel::NoticeRole).toBool())
        return QSize(100, qRound(QFontMetricsF(scaledFontAt(scale, TextStyle::body)).height() + 24 * scale));
    return QSize(100, qCeil(fileRowMetrics(FileRowSize::compact, false, scale).height));
}

QList<RowPart> LibraryRowDelegate::partsOf(const LibraryRowInputs &row) const
{
    QList<RowPart> parts;
    const RowStatus status = libraryRowStatus(row.state, row.progress);
    if (status.showsRing) {
        RowPart ring;
        ring.kind = RowPart::Kind::ring;
        ring.ringProgress = status.ringProgress;
        parts.append(ring);
    }
    if (status.showsPercentage) {
        RowPart percent;
        percent.kind = RowPart::Kind::text;
        percent.text = QString::number(wholePercent(*status.ringProgress)) + u'%';
        percent.style = TextStyle::caption2;
        percent.color = shellcolors::secondaryText();
        parts.append(percent);
    }
    if (status.stageText) {
        RowPart stage;
        stage.kind = RowPart::Kind::text;
        stage.text = localized(*status.stageText) + QStringLiteral("…");
        stage.style = TextStyle::caption2;
        stage.color = shellcolors::secondaryText();
        parts.append(stage);
    }
    for (const RowButton &button : libraryRowButtons(row.state, row.isMissing, true, true)) {
        RowPart part;
        part.enabled = button.enabled;
        part.opacity = button.enabled ? 1.0 : 0.4;
        part.color = shellcolors::secondaryText();
        switch (button.kind) {
        case RowButton::Kind::unreachableBadge:
            part.kind = RowPart::Kind::capsule;
            part.capsule = unreachableCapsule(resolveVolumeName(row.url), UnreachableBadgeKind::driveDisconnected);
            break;
        case RowButton::Kind::refresh:
            part.symbol = QStringLiteral("arrow.clockwise");
            part.action = refresh;
            break;
        case RowButton::Kind::reveal:
            part.symbol = QStringLiteral("folder");
            part.action = reveal;
            break;
        case RowButton::Kind::remove:
            part.symbol = QStringLiteral("minus.circle");
            part.action = remove;
            break;
        }
        parts.append(part);
    }
    return parts;
}

void LibraryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = uiFontScaleOf(option.widget);
    const LibraryListModel::Row &row = m_model.rowAt(index.row());
    painter->save();
    if (row.notice) {
        const QFont font = scaledFontAt(scale, TextStyle::body);
        const QFontMetricsF metrics(font);
        const QString text = row.section->noticeText();
        const double side = metrics.height();
        const double width = side + 6 + metrics.horizontalAdvance(text);
        const double left = option.rect.center().x() - width / 2;
        const double midY = option.rect.center().y();
        symbols::paint(*painter, QRectF(left, midY - side / 2, side, side), QStringLiteral("exclamationmark.triangle"),
                       kindcolors::orange());
        painter->setFont(font);
        painter->setPen(shellcolors::secondaryText());
        painter->drawText(QRectF(left + side + 6, option.rect.top(), width, option.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
        return;
    }
    const LibraryRowInputs inputs = row.section->rowInputs(row.url);
    double opacity = 1;
    if (row.section->folder().isOffline)
        opacity *= 0.7;
    if (inputs.isPrewarming)
        opacity *= 0.6;
    if (inputs.state == LibraryAnalysisState::loading)
        opacity *= 0.5;
    painter->setOpacity(opacity);
    FileRowData data;
    data.filePath = row.url;
    data.title = LibraryListModel::libraryName(row.url);
    data.isSelected = inputs.isSelected;
    data.selectionColor = page1colors::accentFill();
    data.isMissing = inputs.isMissing;
    data.iconLaunchTrigger = launchBounceToken(row.url);
    const QList<RowPart> parts = partsOf(inputs);
    paintFileRow(*painter, option.rect, data, scale, m_icons,
                 [&parts](QPainter &p, const QRectF &rect, double s) {
                     return paintRowParts(p, parts, rect, s, kLibraryRowTrailingSpacing);
                 });
    painter->restore();
}

bool LibraryRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !index.isValid())
        return false;
    const LibraryListModel::Row row = m_model.rowAt(index.row());
    if (row.notice)
        return true;
    const double scale = uiFontScaleOf(option.widget);
    const FileRowMetrics metrics = fileRowMetrics(FileRowSize::compact, false, scale);
    const QRectF trailing(option.rect.left(), option.rect.top(),
                          option.rect.width() - metrics.horizontalPadding, option.rect.height());
    const int action =
        rowPartActionAt(partsOf(row.section->rowInputs(row.url)), trailing, scale, kLibraryRowTrailingSpacing,
                        mouse->position());
    if (action >= 0) {
        if (event->type() == QEvent::MouseButtonRelease)
            runAction(row.url, action);
        return true;
    }
    // Qt sends press, release, press, double-click, release, and the view
    // hands its delegate no release after a double click: the first click
    // is its release, the second the double-click event itself.
    clickRow(row.url);
    return true;
}

void LibraryRowDelegate::clickRow(const QString &url)
{
    const QModelIndex index = m_model.indexOfLibrary(url);
    if (!index.isValid())
        return;
    auto &tracker = m_clicks[url];
    if (!tracker)
        tracker = std::make_shared<LibraryClickTracker>(m_clock, QApplication::doubleClickInterval());
    if (tracker->click() == LibraryClickTracker::Outcome::select) {
        m_model.rowAt(index.row()).section->handleLibraryTap(url);
        return;
    }
    if (m_files.open)
        m_files.open(url);
    if (m_view)
        m_view->update(index);
}

void LibraryRowDelegate::runAction(const QString &url, int action)
{
    const QModelIndex index = m_model.indexOfLibrary(url);
    if (!index.isValid())
        return;
    Page1FolderLibraries *section = m_model.rowAt(index.row()).section;
    // Chosen from a menu opened earlier, or on a row drawn before the
    // library's state moved on (its drive left, its analysis started): it
    // runs only while its button would be on now.
    const QList<RowPart> parts = partsOf(section->rowInputs(url));
    if (std::none_of(parts.cbegin(), parts.cend(),
                     [action](const RowPart &part) { return part.action == action && part.enabled; }))
        return;
    switch (action) {
    case refresh:
        section->refreshLibrary(url);
        break;
    case reveal:
        if (m_files.reveal)
            m_files.reveal(url);
        break;
    case remove:
        section->confirmRemoval();
        break;
    default:
        break;
    }
}

QList<LibraryRowDelegate::NamedAction> LibraryRowDelegate::rowActions(const QString &url) const
{
    const QModelIndex index = m_model.indexOfLibrary(url);
    if (!index.isValid())
        return {};
    const LibraryListModel::Row &row = m_model.rowAt(index.row());
    if (row.notice)
        return {};
    QList<NamedAction> actions;
    for (const RowPart &part : partsOf(row.section->rowInputs(url))) {
        QString key;
        switch (part.action) {
        case refresh: key = QStringLiteral("refresh_library"); break;
        case reveal: key = QStringLiteral("open_in_finder"); break;
        case remove: key = QStringLiteral("remove_library"); break;
        default: continue;
        }
        actions.append({part.action, localized(key), part.enabled});
    }
    return actions;
}

int LibraryRowDelegate::launchBounceToken(const QString &url) const
{
    const auto tracker = m_clicks.constFind(url);
    return tracker == m_clicks.cend() ? 0 : (*tracker)->launchBounceToken();
}

} // namespace rc

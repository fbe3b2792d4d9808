#include "pages/libraries/views/MediaRowDelegate.h"

#include "fileops/SymlinkSizeLoader.h"
#include "pages/libraries/views/LibraryMediaListModel.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/FileListRow.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>

namespace rc {

namespace {
constexpr double kFileRowTrailingSpacing = 6;
constexpr double kRowHeight = 24;
} // namespace

MediaRowDelegate::MediaRowDelegate(QListView *view, LibraryMediaListModel &model,
                                   std::function<const MediaListInputs &()> inputs,
                                   std::function<std::optional<QUuid>()> focusedId, SymlinkSizeLoader *sizes,
                                   FileIcons &icons)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_inputs(std::move(inputs)),
      m_focusedId(std::move(focusedId)), m_sizes(sizes), m_icons(icons)
{
}

QSize MediaRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(100, qRound(kRowHeight * uiFontScaleOf(option.widget)));
}

QString MediaRowDelegate::titleOf(const FCPMediaFile &file) const
{
    return file.name + arrowPart(file, m_inputs().marks).value_or(QString());
}

QList<RowPart> MediaRowDelegate::partsOf(const FCPMediaFile &file) const
{
    const MediaListMarks &marks = m_inputs().marks;
    std::optional<QString> loaded;
    bool loading = false;
    if (m_sizes) {
        const auto it = m_sizes->loadedSizes().constFind(file.id);
        if (it != m_sizes->loadedSizes().cend())
            loaded = it->size;
        loading = m_sizes->loadingIds().contains(file.id);
    }
    QList<RowPart> parts;
    const SizeCell cell = sizeCell(file, marks, loaded, loading);
    RowPart size;
    if (cell.text) {
        size.kind = RowPart::Kind::text;
        size.text = *cell.text;
        size.style = TextStyle::caption2;
        size.color = shellcolors::secondaryText();
    } else {
        size.kind = RowPart::Kind::ring;
        size.ringDiameter = 10;
        size.ringLineWidth = 1.5;
    }
    parts.append(size);
    if (isUnavailable(file, marks)) {
        RowPart badge;
        badge.kind = RowPart::Kind::capsule;
        badge.capsule = unreachableCapsule(unreachableVolumeName(file, marks), UnreachableBadgeKind::driveDisconnected);
        parts.append(badge);
    } else {
        RowPart button;
        button.symbol = QStringLiteral("folder");
        button.color = shellcolors::secondaryText();
        button.action = reveal;
        parts.append(button);
    }
    return parts;
}

void MediaRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = uiFontScaleOf(option.widget);
    const FCPMediaFile &file = m_model.fileAt(index.row());
    const MediaListInputs &inputs = m_inputs();
    FileRowData row;
    row.filePath = file.url;
    row.title = titleOf(file);
    row.isSelected = isRowSelected(file, m_focusedId(), inputs.selectedFileId, inputs.selectedFileIds);
    row.selectionColor = page1colors::accentFill();
    row.mediaType = file.mediaType;
    row.isMissing = inputs.marks.missingFileIds.contains(file.id);
    const QList<RowPart> parts = partsOf(file);
    paintFileRow(*painter, option.rect, row, scale, m_icons, [&parts](QPainter &p, const QRectF &rect, double s) {
        return paintRowParts(p, parts, rect, s, kFileRowTrailingSpacing);
    });
}

bool MediaRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const FCPMediaFile file = m_model.fileAt(index.row());
    const double scale = uiFontScaleOf(option.widget);
    const FileRowMetrics metrics = fileRowMetrics(FileRowSize::compact, false, scale);
    const QRectF trailing(option.rect.left(), option.rect.top(), option.rect.width() - metrics.horizontalPadding,
                          option.rect.height());
    if (rowPartActionAt(partsOf(file), trailing, scale, kFileRowTrailingSpacing, mouse->position()) == reveal) {
        emit revealRequested(file);
        return true;
    }
    emit rowTapped(file);
    return true;
}

} // namespace rc

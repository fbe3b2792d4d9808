#include "ui/FileListRow.h"

#include "platform/ReducedMotion.h"
#include "ui/FileIcons.h"
#include "ui/KindColors.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rc {
namespace {

constexpr double kCornerRadius = 2; // not scaled
constexpr double kStackSpacing = 6; // the platform's default spacing of the row's stack
constexpr double kTitleSpacing = 1;

TextStyle titleStyle(FileRowSize size)
{
    return size == FileRowSize::compact ? TextStyle::caption : TextStyle::body;
}

double easeOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutQuad);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

void paintIcon(QPainter &painter, const QRectF &rect, const FileRowData &row, FileIcons &icons)
{
    if (row.mediaType) {
        const QColor color = row.isUsed ? kindcolors::green() : kindcolors::of(*row.mediaType);
        symbols::paint(painter, rect, kindcolors::symbol(*row.mediaType), color);
    } else {
        icons.icon(row.filePath).paint(&painter, rect.toAlignedRect());
    }
}

} // namespace

IconLaunchValues iconLaunchValuesAt(qint64 elapsedMs, bool reducedMotion)
{
    if (reducedMotion)
        return {1, 0};
    const double t = double(elapsedMs) / 1000.0;
    IconLaunchValues values;
    values.scale = 1 + 2.5 * easeOut(t / 0.5);
    values.opacity = t < 0.3 ? 1 - easeOut(t / 0.3) : 0;
    return values;
}

FileRowMetrics fileRowMetrics(FileRowSize size, bool hasSubtitle, double scale)
{
    const double icon = (size == FileRowSize::compact ? 16 : 20) * scale;
    const double vertical = (size == FileRowSize::compact ? 4 : 6) * scale;
    double text = QFontMetricsF(scaledFontAt(scale, titleStyle(size))).height();
    if (hasSubtitle)
        text += kTitleSpacing * scale + QFontMetricsF(scaledFontAt(scale, TextStyle::caption2)).height();
    return {icon, 8 * scale, vertical, std::max(icon, text) + 2 * vertical};
}

void paintFileRow(QPainter &painter, const QRectF &rect, const FileRowData &row, double scale, FileIcons &icons,
                  const TrailingPainter &trailing, const std::optional<IconLaunchValues> &launch)
{
    const FileRowMetrics m = fileRowMetrics(row.size, row.subtitle.has_value(), scale);
    painter.save();
    if (!row.isEnabled)
        painter.setOpacity(0.5);
    if (row.isSelected) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect, kCornerRadius, kCornerRadius);
        painter.fillPath(shape, row.selectionColor);
    }
    const double left = rect.left() + m.horizontalPadding;
    const double right = rect.right() - m.horizontalPadding;
    const double midY = rect.center().y();
    const QRectF iconRect(left, midY - m.iconSide / 2, m.iconSide, m.iconSide);
    paintIcon(painter, iconRect, row, icons);

    const double spacing = kStackSpacing;
    double trailingLeft = right;
    if (trailing) {
        const double width = trailing(painter, QRectF(rect.left(), rect.top(), right - rect.left(), rect.height()), scale);
        trailingLeft = right - width - (width > 0 ? spacing : 0);
    }
    const QFont titleFont = scaledFontAt(scale, titleStyle(row.size));
    const QFontMetricsF titleMetrics(titleFont);
    if (row.isUsed) {
        const double check = QFontMetricsF(scaledFontAt(scale, TextStyle::caption)).height();
        symbols::paint(painter, QRectF(trailingLeft - check, midY - check / 2, check, check),
                       QStringLiteral("checkmark.circle.fill"), kindcolors::green());
        trailingLeft -= check + spacing;
    }
    const double textLeft = iconRect.right() + spacing;
    const double textWidth = std::max(0.0, trailingLeft - textLeft);
    const QFont subtitleFont = scaledFontAt(scale, TextStyle::caption2);
    const double subtitleHeight = row.subtitle ? QFontMetricsF(subtitleFont).height() : 0;
    const double block = titleMetrics.height() + (row.subtitle ? kTitleSpacing * scale + subtitleHeight : 0);
    double y = midY - block / 2;
    painter.setFont(titleFont);
    painter.setPen(row.isUsed ? kindcolors::green() : kindcolors::primaryText());
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
    if (row.subtitle) {
        y += titleMetrics.height() + kTitleSpacing * scale;
        painter.setFont(subtitleFont);
        painter.setPen(shellcolors::secondaryText());
        painter.drawText(QRectF(textLeft, y, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(subtitleFont).elidedText(*row.subtitle, Qt::ElideRight, textWidth));
    }
    if (launch && launch->opacity > 0) {
        painter.setOpacity(painter.opacity() * launch->opacity);
        painter.translate(iconRect.center());
        painter.scale(launch->scale, launch->scale);
        painter.translate(-iconRect.center());
        paintIcon(painter, iconRect, row, icons);
    }
    painter.restore();
}

FileListRowDelegate::FileListRowDelegate(QAbstractItemView *view, FileIcons &icons, RowReader rowOf,
                                         TrailingPainter trailing)
    : QStyledItemDelegate(view), m_view(view), m_icons(icons), m_rowOf(std::move(rowOf)),
      m_trailing(std::move(trailing))
{
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    // A bundle's icon arrives from the worker's existence test.
    connect(&icons, &FileIcons::iconsChanged, view->viewport(), qOverload<>(&QWidget::update));
}

QSize FileListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FileRowData row = m_rowOf(index);
    const double scale = uiFontScaleOf(option.widget);
    // No width of its own: the row takes the view's, and no horizontal scroll bar appears.
    return {1, int(std::lround(fileRowMetrics(row.size, row.subtitle.has_value(), scale).height))};
}

void FileListRowDelegate::noteTrigger(const QModelIndex &index, const FileRowData &row) const
{
    if (!row.iconLaunchTrigger)
        return;
    const auto it = m_lastTriggers.find(row.filePath);
    if (it == m_lastTriggers.end()) {
        m_lastTriggers.insert(row.filePath, *row.iconLaunchTrigger);
        return;
    }
    if (*it == *row.iconLaunchTrigger)
        return;
    *it = *row.iconLaunchTrigger;
    if (platform::prefersReducedMotion() || !m_view)
        return;
    QPointer<QVariantAnimation> &slot = m_launches[row.filePath];
    if (!slot) {
        slot = new QVariantAnimation(const_cast<FileListRowDelegate *>(this));
        slot->setStartValue(0);
        slot->setEndValue(kIconLaunchDurationMs);
        slot->setDuration(kIconLaunchDurationMs);
        const QPersistentModelIndex persistent(index);
        QPointer<QAbstractItemView> view = m_view;
        connect(slot, &QVariantAnimation::valueChanged, this, [view, persistent] {
            if (view && persistent.isValid())
                view->update(persistent);
        });
    }
    slot->stop();
    slot->start();
}

std::optional<IconLaunchValues> FileListRowDelegate::launchValues(const QString &filePath) const
{
    const QVariantAnimation *animation = launchAnimation(filePath);
    if (!animation || animation->state() != QAbstractAnimation::Running)
        return std::nullopt;
    return iconLaunchValuesAt(animation->currentTime(), platform::prefersReducedMotion());
}

QVariantAnimation *FileListRowDelegate::launchAnimation(const QString &filePath) const
{
    const auto it = m_launches.constFind(filePath);
    return it == m_launches.constEnd() ? nullptr : it->data();
}

void FileListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FileRowData row = m_rowOf(index);
    noteTrigger(index, row);
    paintFileRow(*painter, option.rect, row, uiFontScaleOf(option.widget), m_icons, m_trailing,
                 launchValues(row.filePath));
}

bool FileListRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (m_hovered != index && m_view) {
            const QPersistentModelIndex left = m_hovered;
            m_hovered = index;
            if (left.isValid())
                m_view->update(left);
            m_view->update(index);
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())
            && m_rowOf(index).isEnabled) {
            emit tapped(index);
            return true;
        }
        break;
    }
    default: break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

FileListRow::FileListRow(FileIcons &icons, FileRowData row, QWidget *parent)
    : QWidget(parent), m_icons(icons), m_row(std::move(row))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&icons, &FileIcons::iconsChanged, this, qOverload<>(&QWidget::update));
}

QSize FileListRow::sizeHint() const
{
    const FileRowMetrics m = fileRowMetrics(m_row.size, m_row.subtitle.has_value(), uiFontScaleOf(this));
    return {200, int(std::lround(m.height))};
}

void FileListRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFileRow(painter, rect(), m_row, uiFontScaleOf(this), m_icons);
}

void FileListRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_row.isEnabled && rect().contains(event->position().toPoint()))
        emit tapped();
}

void FileListRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace rc

#pragma once

#include "model/MediaKind.h"

#include <QColor>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace rc {

class FileIcons;

enum class FileRowSize { compact, regular };

// Everything one file row shows. The row holds no state: the caller passes
// it, the row draws it and reports taps.
struct FileRowData {
    QString filePath;
    QString title; // shown verbatim
    std::optional<QString> subtitle;
    FileRowSize size = FileRowSize::compact;
    bool isSelected = false;
    QColor selectionColor = QColor(10, 132, 255, 90);
    bool isEnabled = true;
    std::optional<MediaKind> mediaType;
    bool isUsed = false;
    // Passed on by callers; the row itself marks nothing for it.
    bool isMissing = false;
    // Present: each change of its value plays the icon's launch effect once.
    std::optional<int> iconLaunchTrigger;
};

// The icon effect's two values at a moment of its run.
struct IconLaunchValues {
    double scale = 1;
    double opacity = 0;
};
// The keyframes after `elapsedMs`: scale to 3.5 over 0.5 s and opacity
// jumping to 1 then fading to 0 over 0.3 s, both eased out. With reduced
// motion the copy stays invisible and unscaled.
IconLaunchValues iconLaunchValuesAt(qint64 elapsedMs, bool reducedMotion);
constexpr int kIconLaunchDurationMs = 500;

// The row's sizes at a scale, unrounded: icon side, paddings, height.
struct FileRowMetrics {
    double iconSide;
    double horizontalPadding;
    double verticalPadding;
    double height;
};
FileRowMetrics fileRowMetrics(FileRowSize size, bool hasSubtitle, double scale);

// Draws a trailing part into the given rectangle and answers its width.
using TrailingPainter = std::function<double(QPainter &painter, const QRectF &rect, double scale)>;

// Paints the row into `rect`: icon, title over the optional subtitle, the
// used check mark, the trailing part at the right; selection behind with
// radius 2; half opacity when disabled. `launch` draws the icon effect.
// A row without a media type takes its file's icon from `icons`.
void paintFileRow(QPainter &painter, const QRectF &rect, const FileRowData &row, double scale, FileIcons &icons,
                  const TrailingPainter &trailing = {}, const std::optional<IconLaunchValues> &launch = {});

// The delegate of a file list: one for every row of the list, painting from
// what `rowOf` reads out of the model. Taps (on enabled rows) come out as
// tapped(); hover repaints only the rows it leaves and enters; a changed
// launch trigger runs one QVariantAnimation that repaints its row only.
class FileListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using RowReader = std::function<FileRowData(const QModelIndex &index)>;

    FileListRowDelegate(QAbstractItemView *view, FileIcons &icons, RowReader rowOf, TrailingPainter trailing = {});

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The launch effect of the row of `filePath` now, none when none runs.
    std::optional<IconLaunchValues> launchValues(const QString &filePath) const;
    QVariantAnimation *launchAnimation(const QString &filePath) const;
    QModelIndex hoveredIndex() const { return m_hovered; }

signals:
    void tapped(const QModelIndex &index);

private:
    void noteTrigger(const QModelIndex &index, const FileRowData &row) const;

    QPointer<QAbstractItemView> m_view;
    FileIcons &m_icons;
    RowReader m_rowOf;
    TrailingPainter m_trailing;
    QPersistentModelIndex m_hovered;
    mutable QHash<QString, int> m_lastTriggers;
    mutable QHash<QString, QPointer<QVariantAnimation>> m_launches;
};

// A single row as a widget, for one-off use.
class FileListRow : public QWidget
{
    Q_OBJECT

public:
    FileListRow(FileIcons &icons, FileRowData row, QWidget *parent = nullptr);
    const FileRowData &row() const { return m_row; }
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FileIcons &m_icons;
    FileRowData m_row;
};

} // namespace rc

#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>

namespace rc {

class DuplicateListModel;
struct DuplicateFileInfo;

// The lengths of a duplicate row at one text size, in pixels. They are the
// ones the row had as a frame of widgets (an icon label, the folder and
// size labels, a tool button, in a box layout that kept the style's own
// margin inside its padding), so that the painted row sits where that one
// did.
struct DuplicateRowMetrics {
    QFont folderFont;
    QFont sizeFont;
    int horizontalPadding = 0;
    int verticalPadding = 0;
    int iconFrame = 0;  // the kind icon's column
    int iconSide = 0;   // the kind icon and the eye
    int spacing = 0;    // between the icon, the texts and the button
    int buttonSide = 0; // the reveal button's square
    int folderLine = 0; // one line of the folder text, as a label sizes it
    int folderTwoLines = 0;
    int sizeLine = 0;
    int gap = 0; // between two rows, and above the first and below the last

    static DuplicateRowMetrics at(double scale, int layoutMargin);
    // The row's height (without the gap below it).
    int rowHeight(int folderLines, bool hasSize) const;
    // Where the folder text wraps: the width left between icon and button.
    int textWidth(int rowWidth) const;
};

// The parts of one row inside its rectangle.
struct DuplicateRowGeometry {
    QRect background;
    QRect icon;
    QRect folder;
    QRect size; // empty without a size text
    QRect reveal;
};

DuplicateRowGeometry duplicateRowGeometry(const DuplicateRowMetrics &metrics, const QRect &row, int folderLines,
                                          bool hasSize);
// The folder text as drawn in `lines` lines of `width`: a second line that
// would not fit is shortened in the middle, so that the path's start and its
// end stay visible.
QString duplicateFolderLines(const QString &text, const QFont &font, int width, int lines);

// Paints the duplicates card's rows of `rows`: each as a rounded panel with
// the kind's symbol, the folder (at most two lines) over the size, and the
// reveal eye at the right; the gap to the next row is part of the item. A
// row's height needs its folder text measured once per text size (texts
// repeat: most copies share a few folders), never its widgets; the heights
// are kept until the rows, the width or the text size change, so that the
// list's layouts while a card is built and placed cost no text.
class DuplicateRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    DuplicateRowDelegate(const DuplicateListModel &rows, QObject *parent = nullptr);

    // A new text size: the lengths and the measured texts go.
    void setMetrics(DuplicateRowMetrics metrics);
    const DuplicateRowMetrics &metrics() const { return m_metrics; }
    // The width of every row (the view's viewport).
    void setRowWidth(int width);
    int rowWidth() const { return m_rowWidth; }
    // The folder's lines of `row`: 1, or 2 when it does not fit one.
    int folderLines(int row) const;
    int rowHeight(int row) const;
    // The height of every row with their gaps, the gap above the first
    // included.
    int listHeight() const;
    DuplicateRowGeometry geometry(int row, const QRect &rowRect) const;
    // The row's rectangle inside its item (the gap below taken off).
    QRect rowRect(const QRect &item) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    double folderAdvance(const QString &text) const;
    void forgetRows();
    void ensureHeights() const;

    const DuplicateListModel &m_rows;
    DuplicateRowMetrics m_metrics;
    int m_rowWidth = 0;
    mutable QHash<QString, double> m_advances; // folder text -> its width
    // Per row, once measured: its folder text's width, its lines and height
    // at m_rowWidth; and the list's height.
    mutable QList<double> m_advanceOf;
    mutable QList<qint8> m_linesOf;
    mutable QList<int> m_heightOf;
    mutable int m_listHeight = -1;
};

} // namespace rc

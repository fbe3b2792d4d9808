#include "pages/mediafolders/views/DuplicateRowDelegate.h"
#include "model/FileSizeFormat.h"

#include "pages/mediafolders/views/DuplicateListModel.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace rc {
namespace {

// A label's height for plain text of `lines` lines in `font`.
int labelHeight(const QFont &font, int lines)
{
    const QString probe = lines == 1 ? QStringLiteral("Ag") : QStringLiteral("Ag\nAg");
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextWordWrap, probe).height();
}

const QColor &sizeColor()
{
    static const QColor color(0x98, 0x98, 0x9d);
    return color;
}

} // namespace

DuplicateRowMetrics DuplicateRowMetrics::at(double scale, int layoutMargin)
{
    DuplicateRowMetrics m;
    m.folderFont = scaledFontAt(scale, TextStyle::caption);
    m.sizeFont = scaledFontAt(scale, TextStyle::caption2);
    m.horizontalPadding = qRound(8 * scale) + layoutMargin;
    m.verticalPadding = qRound(6 * scale) + layoutMargin;
    m.iconFrame = qRound(20 * scale);
    m.iconSide = qRound(12 * scale);
    m.spacing = qRound(8 * scale);
    // The borderless tool button the eye was took its icon and 3 pixels.
    m.buttonSide = m.iconSide + 3;
    m.folderLine = labelHeight(m.folderFont, 1);
    m.folderTwoLines = labelHeight(m.folderFont, 2);
    m.sizeLine = labelHeight(m.sizeFont, 1);
    m.gap = qRound(8 * scale);
    return m;
}

int DuplicateRowMetrics::rowHeight(int folderLines, bool hasSize) const
{
    const int text = (folderLines > 1 ? folderTwoLines : folderLine) + (hasSize ? 2 + sizeLine : 0);
    return std::max(text, buttonSide) + 2 * verticalPadding;
}

int DuplicateRowMetrics::textWidth(int rowWidth) const
{
    return std::max(0, rowWidth - 2 * horizontalPadding - iconFrame - 2 * spacing - buttonSide);
}

DuplicateRowGeometry duplicateRowGeometry(const DuplicateRowMetrics &m, const QRect &row, int folderLines,
                                          bool hasSize)
{
    DuplicateRowGeometry g;
    g.background = row;
    const QRect content = row.adjusted(m.horizontalPadding, m.verticalPadding, -m.horizontalPadding,
                                       -m.verticalPadding);
    g.icon = QRect(content.left(), content.top(), m.iconFrame, content.height());
    g.reveal = QRect(content.right() - m.buttonSide + 1, content.top() + (content.height() - m.buttonSide) / 2,
                     m.buttonSide, m.buttonSide);
    const int textLeft = g.icon.right() + 1 + m.spacing;
    const int textWidth = std::max(0, g.reveal.left() - m.spacing - textLeft);
    const int folderHeight = folderLines > 1 ? m.folderTwoLines : m.folderLine;
    if (hasSize) {
        const int text = folderHeight + 2 + m.sizeLine;
        const int top = content.top() + std::max(0, content.height() - text) / 2;
        g.folder = QRect(textLeft, top, textWidth, folderHeight);
        g.size = QRect(textLeft, g.folder.bottom() + 1 + 2, textWidth, m.sizeLine);
    } else {
        // The folder label alone took the column's whole height.
        g.folder = QRect(textLeft, content.top(), textWidth, content.height());
    }
    return g;
}

QString duplicateFolderLines(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    if (lines < 2)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    first.setLineWidth(width);
    const int split = first.textLength();
    layout.endLayout();
    if (split >= text.size())
        return text;
    const QString head = text.left(split).trimmed();
    const QString rest = text.mid(split).trimmed();
    return head + u'\n' + metrics.elidedText(rest, Qt::ElideMiddle, width);
}

DuplicateRowDelegate::DuplicateRowDelegate(const DuplicateListModel &rows, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
{
    // Whatever changes the rows changes what was measured of them.
    connect(&rows, &QAbstractItemModel::modelReset, this, &DuplicateRowDelegate::forgetRows);
    connect(&rows, &QAbstractItemModel::layoutChanged, this, &DuplicateRowDelegate::forgetRows);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, &DuplicateRowDelegate::forgetRows);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, &DuplicateRowDelegate::forgetRows);
    connect(&rows, &QAbstractItemModel::rowsMoved, this, &DuplicateRowDelegate::forgetRows);
    connect(&rows, &QAbstractItemModel::dataChanged, this, &DuplicateRowDelegate::forgetRows);
}

void DuplicateRowDelegate::forgetRows()
{
    m_advanceOf.clear();
    m_linesOf.clear();
    m_heightOf.clear();
    m_listHeight = -1;
}

void DuplicateRowDelegate::setMetrics(DuplicateRowMetrics metrics)
{
    m_metrics = std::move(metrics);
    m_advances.clear();
    forgetRows();
}

void DuplicateRowDelegate::setRowWidth(int width)
{
    if (width == m_rowWidth)
        return;
    m_rowWidth = width;
    // The texts' widths stay; their lines are counted again.
    m_linesOf.clear();
    m_heightOf.clear();
    m_listHeight = -1;
}

double DuplicateRowDelegate::folderAdvance(const QString &text) const
{
    const auto hit = m_advances.constFind(text);
    if (hit != m_advances.cend())
        return *hit;
    // Bounded by the folders of the rows shown in this process's results.
    if (m_advances.size() > 4096)
        m_advances.clear();
    const double advance = QFontMetricsF(m_metrics.folderFont).horizontalAdvance(text);
    m_advances.insert(text, advance);
    return advance;
}

void DuplicateRowDelegate::ensureHeights() const
{
    if (m_listHeight >= 0)
        return;
    const int rows = m_rows.rowCount();
    if (m_advanceOf.size() != rows) {
        m_advanceOf.resize(rows);
        for (int row = 0; row < rows; ++row)
            m_advanceOf[row] = folderAdvance(duplicateFolderText(m_rows.duplicateAt(row)));
    }
    const int textWidth = m_metrics.textWidth(m_rowWidth);
    m_linesOf.resize(rows);
    m_heightOf.resize(rows);
    m_listHeight = rows > 0 ? m_metrics.gap : 0;
    for (int row = 0; row < rows; ++row) {
        const int lines = m_advanceOf.at(row) <= textWidth ? 1 : 2;
        m_linesOf[row] = qint8(lines);
        m_heightOf[row] = m_metrics.rowHeight(lines, !m_rows.duplicateAt(row).size.isEmpty());
        m_listHeight += m_heightOf.at(row) + m_metrics.gap;
    }
}

int DuplicateRowDelegate::folderLines(int row) const
{
    ensureHeights();
    return m_linesOf.at(row);
}

int DuplicateRowDelegate::rowHeight(int row) const
{
    ensureHeights();
    return m_heightOf.at(row);
}

int DuplicateRowDelegate::listHeight() const
{
    ensureHeights();
    return m_listHeight;
}

DuplicateRowGeometry DuplicateRowDelegate::geometry(int row, const QRect &rowRect) const
{
    return duplicateRowGeometry(m_metrics, rowRect, folderLines(row), !m_rows.duplicateAt(row).size.isEmpty());
}

QRect DuplicateRowDelegate::rowRect(const QRect &item) const
{
    return item.adjusted(0, 0, 0, -m_metrics.gap);
}

QSize DuplicateRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The list stretches its rows across the viewport: no width of their own.
    return QSize(1, rowHeight(index.row()) + m_metrics.gap);
}

void DuplicateRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const DuplicateFileInfo &file = m_rows.duplicateAt(index.row());
    const int lines = folderLines(index.row());
    const DuplicateRowGeometry g = duplicateRowGeometry(m_metrics, rowRect(option.rect), lines, !file.size.isEmpty());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(g.background), 3, 3);
    painter->fillPath(background, page2palette::panelBackground());

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const auto drawCentred = [&](const QPixmap &pixmap, const QRect &area) {
        const QSize side = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, side, area), pixmap);
    };
    drawCentred(symbols::pixmap(kindcolors::symbol(file.mediaType), m_metrics.iconSide,
                                kindcolors::of(file.mediaType), ratio),
                g.icon);

    painter->setFont(m_metrics.folderFont);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(g.folder, Qt::AlignLeft | Qt::AlignVCenter,
                      duplicateFolderLines(duplicateFolderText(file), m_metrics.folderFont, g.folder.width(), lines));
    if (!file.size.isEmpty()) {
        painter->setFont(m_metrics.sizeFont);
        painter->setPen(sizeColor());
        painter->drawText(g.size, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(m_metrics.sizeFont)
                              .elidedText(shownFileSize(file.sizeBytes, file.size), Qt::ElideRight, g.size.width()));
    }
    drawCentred(symbols::pixmap(QStringLiteral("eye"), m_metrics.iconSide, shellcolors::secondaryText(), ratio),
                g.reveal);
    painter->restore();
}

} // namespace rc

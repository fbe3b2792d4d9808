#include "pages/mediafolders/views/DuplicateListView.h"

#include "core/Localizable.h"
#include "pages/mediafolders/views/DuplicateListModel.h"
#include "pages/mediafolders/views/DuplicateRowDelegate.h"
#include "ui/ScaleFollower.h"
#include "ui/UITextSizeScaling.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

namespace rc {

DuplicateListView::DuplicateListView(DuplicateListModel &rows, std::function<void(const QString &path)> reveal,
                                     QWidget *parent)
    : QListView(parent)
    , m_rows(rows)
    , m_reveal(std::move(reveal))
{
    setObjectName(QStringLiteral("duplicateList"));
    m_delegate = new DuplicateRowDelegate(rows, this);
    setItemDelegate(m_delegate);
    setModel(&rows);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoScroll(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    new ScaleFollower(this, [this] { takeMetrics(); });
}

void DuplicateListView::takeMetrics()
{
    // Asked again as the card is built, placed and its fonts refreshed: only
    // a new size measures the rows again.
    const double scale = uiFontScaleOf(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    if (scale == m_scale && margin == m_margin)
        return;
    m_scale = scale;
    m_margin = margin;
    m_delegate->setMetrics(DuplicateRowMetrics::at(scale, margin));
    // The gap above the first row; each row carries the one below it.
    setViewportMargins(0, m_delegate->metrics().gap, 0, 0);
    doItemsLayout();
}

bool DuplicateListView::fitHeight()
{
    m_delegate->setRowWidth(viewport()->width());
    const int height = model() == &m_rows ? m_delegate->listHeight() : 0;
    if (height == minimumHeight() && height == maximumHeight())
        return false;
    setFixedHeight(height);
    return true;
}

void DuplicateListView::doItemsLayout()
{
    fitHeight();
    QListView::doItemsLayout();
}

void DuplicateListView::release()
{
    setModel(nullptr);
    fitHeight();
}

void DuplicateListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A new width can move a folder text to a second line or back; the
    // heights follow at once, not after the view's delayed layout.
    if (event->size().width() != event->oldSize().width() && fitHeight())
        QListView::doItemsLayout();
}

QRect DuplicateListView::revealRect(int row) const
{
    if (model() != &m_rows || row < 0 || row >= m_rows.rowCount())
        return {};
    return m_delegate->geometry(row, m_delegate->rowRect(visualRect(m_rows.index(row)))).reveal;
}

int DuplicateListView::revealRowAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() && revealRect(index.row()).contains(point) ? index.row() : -1;
}

void DuplicateListView::mousePressEvent(QMouseEvent *event)
{
    const int row = event->button() == Qt::LeftButton ? revealRowAt(event->position().toPoint()) : -1;
    if (row < 0) {
        m_pressed = QPersistentModelIndex();
        QListView::mousePressEvent(event);
        return;
    }
    m_pressed = m_rows.index(row);
    event->accept();
}

// A double click on the eye reveals twice, as a button's does.
void DuplicateListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void DuplicateListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed.isValid()) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const int row = m_pressed.row();
    m_pressed = QPersistentModelIndex();
    event->accept();
    // Released off the eye it pressed: no reveal, as a button cancels.
    if (revealRowAt(event->position().toPoint()) != row || !m_reveal)
        return;
    m_reveal(m_rows.duplicateAt(row).url);
}

void DuplicateListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed.isValid())
        event->accept(); // no drag, no rubber band from the eye
    else
        QListView::mouseMoveEvent(event);
}

// The list never scrolls: the wheel scrolls the panel around it.
void DuplicateListView::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

bool DuplicateListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = revealRowAt(help->pos());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), localized(QStringLiteral("open_in_finder")), viewport(),
                               revealRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

} // namespace rc

#include "managemedia/FixBrokenTreeView.h"

#include "managemedia/FixBrokenDelegate.h"
#include "managemedia/FixBrokenTreeModel.h"
#include "managemedia/ListRowDrawing.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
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

FixBrokenTreeView::FixBrokenTreeView(FixBrokenDelegate *delegate, QWidget *parent)
    : QTreeView(parent)
    , m_delegate(delegate)
{
    setItemDelegate(delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setAnimated(false);
    setUpCentreList(this);
}

std::optional<int> FixBrokenTreeView::pinnedSection() const
{
    const QModelIndex top = indexAt(QPoint(2, 1));
    if (!top.isValid())
        return std::nullopt;
    const QModelIndex parent = top.parent();
    return parent.isValid() ? parent.row() : top.row();
}

void FixBrokenTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    const auto *tree = qobject_cast<const FixBrokenTreeModel *>(model());
    const std::optional<int> section = pinnedSection();
    if (!tree || !section || *section >= tree->sectionCount())
        return;
    // The header of the section under the top edge stays there while its
    // rows scroll past; the next header pushes it up as it arrives.
    const double height = m_delegate->headerHeight();
    double top = 0;
    if (*section + 1 < tree->sectionCount()) {
        const QRect next = visualRect(tree->index(*section + 1, 0));
        if (next.isValid() && next.top() < height)
            top = next.top() - height;
    }
    QPainter painter(viewport());
    m_delegate->paintHeader(painter, QRectF(0, top, viewport()->width(), height), tree->section(*section),
                            tree->sectionSize(*section));
}

} // namespace rc::managemedia

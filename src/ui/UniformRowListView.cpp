#include "ui/UniformRowListView.h"

#include "ui/KindColors.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/UITextSizeScaling.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace rc {

UniformRowListView::UniformRowListView(std::optional<double> spacing, QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    if (spacing) {
        new ScaleFollower(this, [this, spacing] { setSpacing(int(std::lround(*spacing * uiFontScaleOf(this) / 2))); });
    }
}

void UniformRowListView::setPinnedSections(SectionOf sectionOf)
{
    m_sectionOf = std::move(sectionOf);
    viewport()->update();
}

std::optional<QString> UniformRowListView::pinnedSection() const
{
    if (!m_sectionOf)
        return std::nullopt;
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? m_sectionOf(top.row()) : std::nullopt;
}

double UniformRowListView::pinnedHeaderHeight() const
{
    const double s = uiFontScaleOf(this);
    return QFontMetricsF(scaledFontAt(s, TextStyle::headline)).height() + 8 * s;
}

void UniformRowListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    const std::optional<QString> section = pinnedSection();
    if (!section)
        return;
    const double s = uiFontScaleOf(this);
    QPainter painter(viewport());
    const QRectF bar(0, 0, viewport()->width(), pinnedHeaderHeight());
    painter.fillRect(bar, palette().color(QPalette::Base));
    painter.setFont(scaledFontAt(s, TextStyle::headline));
    painter.setPen(kindcolors::primaryText());
    painter.drawText(bar.adjusted(8 * s, 0, -8 * s, 0), Qt::AlignVCenter | Qt::AlignLeft, *section);
}

} // namespace rc

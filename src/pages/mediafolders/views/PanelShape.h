#pragma once

#include <QPainterPath>
#include <QRectF>

namespace rc {

// The outline of a page pane: radius 6 at every corner but `wideCorner`,
// which has 20 where the pane meets the window's rounded edge.
QPainterPath panelShape(const QRectF &rect, Qt::Corner wideCorner);

} // namespace rc

#include "pages/mediafolders/views/PanelShape.h"

namespace rc {

QPainterPath panelShape(const QRectF &r, Qt::Corner wideCorner)
{
    const auto radius = [wideCorner](Qt::Corner corner) { return corner == wideCorner ? 20.0 : 6.0; };
    const qreal tl = radius(Qt::TopLeftCorner);
    const qreal tr = radius(Qt::TopRightCorner);
    const qreal br = radius(Qt::BottomRightCorner);
    const qreal bl = radius(Qt::BottomLeftCorner);
    QPainterPath shape;
    shape.moveTo(r.left() + tl, r.top());
    shape.lineTo(r.right() - tr, r.top());
    shape.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    shape.lineTo(r.right(), r.bottom() - br);
    shape.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    shape.lineTo(r.left() + bl, r.bottom());
    shape.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    shape.lineTo(r.left(), r.top() + tl);
    shape.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    return shape;
}

} // namespace rc

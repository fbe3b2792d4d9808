#include "ui/BandedPainting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rc {

void paintInBands(QPainter &painter, const QRect &area, Qt::Orientation bands, int bandLength,
                  const std::function<void()> &paint)
{
    const QTransform &transform = painter.transform();
    const bool wholePixels = transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
                             && transform.dy() == std::floor(transform.dy());
    if (!wholePixels || bandLength <= 0 || area.isEmpty()) {
        paint();
        return;
    }
    const int extent = bands == Qt::Horizontal ? area.height() : area.width();
    for (int at = 0; at < extent; at += bandLength) {
        const int length = std::min(bandLength, extent - at);
        const QRect band = bands == Qt::Horizontal ? QRect(area.left(), area.top() + at, area.width(), length)
                                                   : QRect(area.left() + at, area.top(), length, area.height());
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

} // namespace rc

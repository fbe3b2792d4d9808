#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QList>

class QPainter;
class QRectF;

namespace rc::managemedia {

// ---------------------------------------------------------------------------
// Distribution bars

struct BarFrame {
    double progress = 1;
    qint64 fromLeaving = 0, toLeaving = 0, fromArriving = 0, toArriving = 0;
    qint64 base = 0;
    qint64 denom = 1;
    QList<BarSegment> segments;
};
// One frame of a bar (AnimatedDistributionBar): track, segments, the
// darkened leaving tail and the green arriving extension.
void paintDistributionBar(QPainter &painter, const QRectF &rect, const BarFrame &frame);

} // namespace rc::managemedia

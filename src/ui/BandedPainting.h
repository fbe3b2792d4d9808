#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace rc {

// Runs `paint` once per band of `area` (rows of `bandLength` device pixels
// for Qt::Horizontal bands, columns for Qt::Vertical), each time with the
// painter clipped to that band, so that no single fill hands Qt's raster
// engine many spans. A fill of more than 96 spans is cut into segments that
// go to the global thread pool while the painting thread waits for them:
// the start-up screen's ring and the main toolbar's lines started seven
// threads before the first frame was done, and each fill then waited for
// their wake-ups (1.8 ms of a 40 ms start). A clip on whole pixels leaves
// every pixel's coverage as it was. With a transform other than a
// translation (a clip would no longer fall on whole pixels) `paint` runs
// once, unclipped.
void paintInBands(QPainter &painter, const QRect &area, Qt::Orientation bands, int bandLength,
                  const std::function<void()> &paint);

} // namespace rc

#pragma once

#include <QRect>

class QWidget;

namespace rc {

// The frame rectangle moved (and, when it is larger, shrunk) so that it lies
// inside `available`: a window that would open past a screen's edge opens
// where all of it can be reached.
QRect rectInside(const QRect &frame, const QRect &available);

// Places a top-level window inside the available area of its screen (the
// primary one when it has none yet), its title bar included.
void placeInsideAvailableScreen(QWidget *window);

} // namespace rc

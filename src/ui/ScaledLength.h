#pragma once

#include "ui/UITextSizeScaling.h"

#include <QtGlobal>

class QWidget;

namespace rc {

// A length of the layout in points, times the uiFontScale the widget sees.
inline int scaled(const QWidget *widget, double points)
{
    return qRound(points * uiFontScaleOf(widget));
}

} // namespace rc

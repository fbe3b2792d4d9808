#pragma once

#include "ui/KindColors.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace rc {

// The colours the render card's parts share. The trash buttons: red while
// there is something to delete.
inline QColor trashColor(qint64 bytes)
{
    return bytes >= 1 ? kindcolors::red() : QColor(142, 142, 147);
}

// A label's text colour.
inline void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace rc

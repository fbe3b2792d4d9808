#pragma once

#include <QColor>

namespace rc::shellcolors {

// Greys by their white level, as the dark design names them.
inline QColor grey(double whiteLevel)
{
    const int v = qRound(whiteLevel * 255);
    return QColor(v, v, v);
}

inline QColor secondaryText() { return QColor(152, 152, 157); }
inline QColor failureText() { return QColor(255, 69, 58); }
inline QColor accent() { return QColor(10, 132, 255); }
// Fills under white text, each at least 4.5:1 against it (WCAG AA): the
// accent blue itself reaches only 3.7:1, the red of failures 3.4:1.
inline QColor accentFill() { return QColor(0, 113, 227); }      // 4.7:1
inline QColor destructiveFill() { return QColor(215, 0, 21); }  // 5.4:1

} // namespace rc::shellcolors

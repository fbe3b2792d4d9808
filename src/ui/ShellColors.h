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

} // namespace rc::shellcolors

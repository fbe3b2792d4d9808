#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace rc {

// The module's entry: draws the SVG file at `path` (a resource path too)
// into `bounds`; false when it cannot be read.
using SvgDrawingEntry = bool (*)(const QString &path, QPainter &painter, const QRectF &bounds);
inline constexpr const char *kSvgDrawingEntry = "rc_drawSvg";

// Draws the SVG file at `path` into `bounds` through Qt's renderer, which
// lives in a module opened at the first call. False, with nothing drawn,
// when the file cannot be read or the module cannot be opened (said once in
// the log).
bool drawSvg(const QString &path, QPainter &painter, const QRectF &bounds);

} // namespace rc

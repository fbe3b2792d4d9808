#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringList>

class QPainter;
class QRectF;

namespace rc::symbols {

// The symbols of the design by their names ("video.fill", "externaldrive.badge.xmark"),
// drawn from the bundled Adwaita symbolic SVGs of one table
// (resources/icons/symbols.tsv), with the badges and the few shapes the set
// lacks drawn here. GUI thread only.

QStringList mappedNames();
bool isMapped(const QString &name);

// The symbol tinted with `color`, `side` device-independent pixels square at
// the device pixel ratio. Cached per name, side, colour and ratio, so a
// repaint renders no SVG. An unmapped name gives a visible placeholder (a
// crossed box) and logs one line, once per name.
QPixmap pixmap(const QString &name, int side, const QColor &color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect` at the painter's device pixel ratio.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);

// How many SVGs were rendered so far: the benchmarks check that scrolling
// renders none.
int svgRenderCount();

} // namespace rc::symbols

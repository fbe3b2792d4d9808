#pragma once

#include "ui/ScaledFont.h"
#include "ui/StatusCapsule.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace rc {

// One piece of a list row's trailing part, painted by the list's delegate:
// an icon button, a text, a badge or a progress ring. A part with an action
// is a button: the delegate hit-tests the rectangles it was painted in.
struct RowPart {
    enum class Kind { symbol, text, capsule, ring };
    Kind kind = Kind::symbol;
    QString symbol;
    QString text;
    QColor color;
    TextStyle style = TextStyle::caption;
    Capsule capsule;
    std::optional<double> ringProgress; // none: the spinner
    double ringDiameter = 16;
    double ringLineWidth = 2.5;
    double opacity = 1;
    int action = -1; // -1: not a button
    bool enabled = true;
};

struct PlacedRowPart {
    QRectF rect;
    int action = -1;
    bool enabled = true;
};

// The parts laid out right to left from the right edge of `rect`, in their
// leading-to-trailing order, `spacing` points apart (scaled).
QList<PlacedRowPart> layoutRowParts(const QList<RowPart> &parts, const QRectF &rect, double scale, double spacing);
// Paints them and answers the width they took.
double paintRowParts(QPainter &painter, const QList<RowPart> &parts, const QRectF &rect, double scale,
                     double spacing);
// The enabled button under `point`, or -1.
int rowPartActionAt(const QList<RowPart> &parts, const QRectF &rect, double scale, double spacing,
                    const QPointF &point);

} // namespace rc

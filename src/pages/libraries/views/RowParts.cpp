#include "pages/libraries/views/RowParts.h"

#include "ui/DonutProgressView.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace rc {

namespace {

QSizeF partSize(const RowPart &part, double scale)
{
    switch (part.kind) {
    case RowPart::Kind::symbol: {
        const double side = QFontMetricsF(scaledFontAt(scale, part.style)).height();
        return {side, side};
    }
    case RowPart::Kind::text: {
        const QFontMetricsF metrics(scaledFontAt(scale, part.style));
        return {metrics.horizontalAdvance(part.text), metrics.height()};
    }
    case RowPart::Kind::capsule:
        return capsuleSize(part.capsule, scale);
    case RowPart::Kind::ring:
        return {part.ringDiameter * scale, part.ringDiameter * scale};
    }
    return {};
}

} // namespace

QList<PlacedRowPart> layoutRowParts(const QList<RowPart> &parts, const QRectF &rect, double scale, double spacing)
{
    QList<PlacedRowPart> placed(parts.size());
    double right = rect.right();
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        const QSizeF size = partSize(parts[i], scale);
        placed[i] = {QRectF(right - size.width(), rect.center().y() - size.height() / 2, size.width(), size.height()),
                     parts[i].action, parts[i].enabled};
        right -= size.width() + spacing * scale;
    }
    return placed;
}

double paintRowParts(QPainter &painter, const QList<RowPart> &parts, const QRectF &rect, double scale,
                     double spacing)
{
    if (parts.isEmpty())
        return 0;
    const QList<PlacedRowPart> placed = layoutRowParts(parts, rect, scale, spacing);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const RowPart &part = parts[i];
        const QRectF &at = placed[i].rect;
        painter.save();
        painter.setOpacity(painter.opacity() * part.opacity);
        switch (part.kind) {
        case RowPart::Kind::symbol:
            symbols::paint(painter, at, part.symbol, part.color);
            break;
        case RowPart::Kind::text:
            painter.setFont(scaledFontAt(scale, part.style));
            painter.setPen(part.color);
            painter.drawText(at, Qt::AlignRight | Qt::AlignVCenter, part.text);
            break;
        case RowPart::Kind::capsule:
            paintCapsule(painter, at, part.capsule, scale);
            break;
        case RowPart::Kind::ring: {
            DonutState state;
            state.progress = part.ringProgress;
            state.lineWidth = part.ringLineWidth * scale;
            paintDonut(painter, at, state);
            break;
        }
        }
        painter.restore();
    }
    return rect.right() - placed.first().rect.left();
}

int rowPartActionAt(const QList<RowPart> &parts, const QRectF &rect, double scale, double spacing,
                    const QPointF &point)
{
    const QList<PlacedRowPart> placed = layoutRowParts(parts, rect, scale, spacing);
    for (const PlacedRowPart &part : placed)
        if (part.action >= 0 && part.enabled && part.rect.adjusted(-3, -3, 3, 3).contains(point))
            return part.action;
    return -1;
}

} // namespace rc

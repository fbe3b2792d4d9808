#include "preview/AttributeMatchBadge.h"

#include "ui/KindColors.h"
#include "ui/ScaledFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

constexpr double kSymbolLabelSpacing = 3;
constexpr double kSidePadding = 6;

} // namespace

std::optional<Capsule> attributeMatchCapsule(AttributeMatchState state, const std::optional<QString> &label)
{
    const QString text = label.value_or(QString());
    switch (state) {
    case AttributeMatchState::none: return std::nullopt;
    case AttributeMatchState::match:
        return Capsule{QStringLiteral("equal.circle.fill"), text, kindcolors::green(), kSidePadding, 0};
    case AttributeMatchState::mismatch:
        return Capsule{QStringLiteral("exclamationmark.triangle.fill"), text, kindcolors::orange(), kSidePadding, 0};
    }
    return std::nullopt;
}

QSizeF attributeMatchBadgeSize(AttributeMatchState state, const std::optional<QString> &label, double scale)
{
    if (state == AttributeMatchState::none)
        return {0, 0};
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption2));
    // The symbol takes a square of the line height, as paintCapsule draws it.
    double width = metrics.height() + 2 * kSidePadding * scale;
    if (label)
        width += kSymbolLabelSpacing * scale + metrics.horizontalAdvance(*label);
    return {width, metrics.height()};
}

void paintAttributeMatchBadge(QPainter &painter, const QRectF &rect, AttributeMatchState state,
                              const std::optional<QString> &label, double scale)
{
    if (const auto capsule = attributeMatchCapsule(state, label))
        paintCapsule(painter, rect, *capsule, scale);
}

} // namespace rc

#pragma once

#include <QBoxLayout>

#include <optional>

class QWidget;

namespace rc {

// Box layouts whose spacing is given in points at scale 1 and follows the
// scale of `host` (the widget the layout lays out, or the one whose layout
// holds it). An absent spacing keeps the style's default, unscaled.
class ScaledVBoxLayout final : public QVBoxLayout
{
public:
    ScaledVBoxLayout(QWidget *host, std::optional<double> spacing = std::nullopt, Qt::Alignment alignment = {});
};

class ScaledHBoxLayout final : public QHBoxLayout
{
public:
    ScaledHBoxLayout(QWidget *host, std::optional<double> spacing = std::nullopt,
                     Qt::Alignment alignment = Qt::AlignVCenter);
};

// The spacing a stack gets at `scale`, unrounded; none leaves the style's.
std::optional<double> scaledSpacing(std::optional<double> spacing, double scale);

// Contents margins of `host` in points at scale 1 on the given edges,
// re-applied at every text size. The value kept is the unscaled length.
void setScaledPadding(QWidget *host, Qt::Edges edges, double length);
void setScaledPadding(QWidget *host, double horizontal, double vertical);

} // namespace rc

#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace rc {

// The text styles of the design. A value outside the list (a style a later
// design adds, read from a stored value) is treated as body.
enum class TextStyle { largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };

enum class FontDesign { standard, monospaced, rounded, serif };

// The style's size at scale 1 as a fraction of the body font: the design's
// point size over the body's 13 (caption 10/13, title 3 15/13, ...).
double textStyleFactor(TextStyle style);

// The style's own weight: semibold for the headline, regular otherwise.
QFont::Weight textStyleWeight(TextStyle style);

// The font of a text style at the scale the widget sees: the application's
// body font times the style's factor times the scale, unrounded, with the
// override weight or the style's own. Answers from one cache keyed by style,
// weight, design, digits and scale, so a delegate may call it on every paint.
QFont scaledFont(const QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt,
                 FontDesign design = FontDesign::standard, bool monospacedDigit = false);
// The same for a scale the caller already holds (a delegate's view).
QFont scaledFontAt(double scale, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt,
                   FontDesign design = FontDesign::standard, bool monospacedDigit = false);

// A font of a fixed point size at scale 1 (an 8 pt arrow, say): size times
// the scale, with no special case for scale 1.
QFont scaledSystemFont(const QWidget *widget, double points, QFont::Weight weight = QFont::Normal,
                       FontDesign design = FontDesign::standard);
QFont scaledSystemFontAt(double scale, double points, QFont::Weight weight = QFont::Normal,
                         FontDesign design = FontDesign::standard);

} // namespace rc

#include "ui/ScaledFont.h"

#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include <tuple>

namespace rc {
namespace {

// The design's point sizes; the body is 13.
double designPoints(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    return 13;
}

struct FontKey {
    int style;
    int weight;
    int design;
    bool monospacedDigit;
    double points; // scale times the size at scale 1: two keys that draw alike are one
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.style, key.weight, key.design, key.monospacedDigit, key.points);
}

double bodyPointSize()
{
    const QFont font = QApplication::font();
    return font.pointSizeF() > 0 ? font.pointSizeF() : 13.0;
}

QFont makeFont(double points, QFont::Weight weight, FontDesign design, bool monospacedDigit)
{
    QFont font = QApplication::font();
    switch (design) {
    case FontDesign::standard: break;
    case FontDesign::monospaced: font.setStyleHint(QFont::Monospace); font.setFamilies({QStringLiteral("monospace")}); break;
    case FontDesign::rounded: break; // no rounded face on the desktop: the body face stands in
    case FontDesign::serif: font.setStyleHint(QFont::Serif); font.setFamilies({QStringLiteral("serif")}); break;
    }
    font.setPointSizeF(points);
    font.setWeight(weight);
    // Qt 6.4 sets no OpenType features; the desktop's sans faces (DejaVu,
    // Noto) draw tabular digits already, so the flag only keys the cache.
    Q_UNUSED(monospacedDigit);
    return font;
}

QFont cachedFont(double points, int styleKey, QFont::Weight weight, FontDesign design, bool monospacedDigit)
{
    // GUI thread only, as every widget is; one entry per style, weight,
    // design and size, a few dozen in a session.
    static QHash<FontKey, QFont> cache;
    const FontKey key{styleKey, int(weight), int(design), monospacedDigit, points};
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    return *cache.insert(key, makeFont(points, weight, design, monospacedDigit));
}

TextStyle known(TextStyle style)
{
    return int(style) >= int(TextStyle::largeTitle) && int(style) <= int(TextStyle::caption2) ? style : TextStyle::body;
}

} // namespace

double textStyleFactor(TextStyle style)
{
    return designPoints(known(style)) / 13.0;
}

QFont::Weight textStyleWeight(TextStyle style)
{
    return known(style) == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

QFont scaledFontAt(double scale, TextStyle style, std::optional<QFont::Weight> weight, FontDesign design,
                   bool monospacedDigit)
{
    style = known(style);
    const double points = bodyPointSize() * textStyleFactor(style) * scale;
    return cachedFont(points, int(style), weight.value_or(textStyleWeight(style)), design, monospacedDigit);
}

QFont scaledFont(const QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight, FontDesign design,
                 bool monospacedDigit)
{
    return scaledFontAt(uiFontScaleOf(widget), style, weight, design, monospacedDigit);
}

QFont scaledSystemFontAt(double scale, double points, QFont::Weight weight, FontDesign design)
{
    return cachedFont(points * scale, -1, weight, design, false);
}

QFont scaledSystemFont(const QWidget *widget, double points, QFont::Weight weight, FontDesign design)
{
    return scaledSystemFontAt(uiFontScaleOf(widget), points, weight, design);
}

} // namespace rc

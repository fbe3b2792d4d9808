#include "managemedia/ManageMediaPainting.h"

#include "core/Localizable.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace rc::managemedia {

namespace colors {
QColor panelGrey()
{
    static const QColor grey = shellcolors::grey(0.16);
    return grey;
}
QColor secondary() { return shellcolors::secondaryText(); }
QColor primary() { return kindcolors::primaryText(); }
QColor blue() { return shellcolors::accent(); }
QColor green() { return kindcolors::green(); }
QColor orange() { return kindcolors::orange(); }
QColor red() { return kindcolors::red(); }
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
QColor state(Tab1DisplayState state)
{
    switch (state) {
    case Tab1DisplayState::original: return blue();
    case Tab1DisplayState::healthy: return green();
    case Tab1DisplayState::offline: return withAlpha(secondary(), 0.45);
    case Tab1DisplayState::broken: return red();
    }
    return secondary();
}
} // namespace colors

QString stateSymbol(Tab1DisplayState state)
{
    switch (state) {
    case Tab1DisplayState::original: return QStringLiteral("doc.fill");
    case Tab1DisplayState::healthy:
    case Tab1DisplayState::offline: return QStringLiteral("link");
    case Tab1DisplayState::broken: return QStringLiteral("questionmark.circle.fill");
    }
    return QStringLiteral("link");
}

Metrics::Metrics(double scale)
    : scale(scale)
    , callout(scaledFontAt(scale, TextStyle::callout))
    , caption(scaledFontAt(scale, TextStyle::caption))
    , caption2(scaledFontAt(scale, TextStyle::caption2))
    , caption2Mono(scaledFontAt(scale, TextStyle::caption2, std::nullopt, FontDesign::standard, true))
    , captionMedium(scaledFontAt(scale, TextStyle::caption, QFont::Medium))
    , body(scaledFontAt(scale, TextStyle::body))
{
    calloutHeight = QFontMetricsF(callout).height();
    captionHeight = QFontMetricsF(caption).height();
    caption2Height = QFontMetricsF(caption2).height();
}

const QFont &Metrics::font(TextStyle style) const
{
    switch (style) {
    case TextStyle::callout: return callout;
    case TextStyle::caption: return caption;
    case TextStyle::caption2: return caption2;
    default: return body;
    }
}

double Metrics::height(TextStyle style) const
{
    switch (style) {
    case TextStyle::callout: return calloutHeight;
    case TextStyle::caption: return captionHeight;
    case TextStyle::caption2: return caption2Height;
    default: return QFontMetricsF(body).height();
    }
}

double drawLine(QPainter &painter, double x, const QRectF &line, double maxWidth, const QString &text,
                const QFont &font, const QColor &color, Qt::TextElideMode elide, bool strike)
{
    if (text.isEmpty() || maxWidth <= 0)
        return x;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, elide, maxWidth);
    const double width = std::min(metrics.horizontalAdvance(shown), maxWidth);
    QFont used = font;
    used.setStrikeOut(strike);
    painter.setFont(used);
    painter.setPen(color);
    painter.drawText(QRectF(x, line.top(), width + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    return x + width;
}

double drawSymbol(QPainter &painter, double x, const QRectF &line, double side, const QString &name,
                  const QColor &color)
{
    symbols::paint(painter, QRectF(x, line.center().y() - side / 2, side, side), name, color);
    return x + side;
}

double drawCapsule(QPainter &painter, double x, const QRectF &line, const QString &symbol, const QString &text,
                   const QColor &color, const Metrics &metrics, double)
{
    if (symbol.isEmpty()) {
        // A text badge (the current place): the capsule's tint, no symbol.
        const QFontMetricsF fm(metrics.caption2);
        const QRectF rect(x, line.center().y() - (fm.height() + metrics.s(2)) / 2,
                          fm.horizontalAdvance(text) + metrics.s(8), fm.height() + metrics.s(2));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect, 1.5, 1.5);
        painter.fillPath(shape, colors::withAlpha(color, 0.15));
        painter.setFont(metrics.caption2);
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignCenter, text);
        painter.restore();
        return rect.right();
    }
    const Capsule capsule{symbol, text, color, 6, 0};
    const QSize size = capsuleSize(capsule, metrics.scale);
    const QRectF rect(x, line.center().y() - size.height() / 2.0, size.width(), size.height());
    paintCapsule(painter, rect, capsule, metrics.scale);
    return x + size.width();
}

double drawCandidateBadge(QPainter &painter, double x, const QRectF &line, CandidateMatchingMode mode,
                          const Metrics &metrics)
{
    const std::optional<QString> key = badgeText(mode);
    if (!key)
        return x;
    return drawCapsule(painter, x, line, QStringLiteral("exclamationmark.triangle.fill"), localized(*key),
                       colors::orange(), metrics);
}

double drawSameFileBadge(QPainter &painter, double x, const QRectF &line, SameFileState state, const Metrics &metrics)
{
    QString symbol, key;
    QColor color = colors::secondary();
    switch (state) {
    case SameFileState::verified:
        symbol = QStringLiteral("checkmark.circle.fill");
        key = QStringLiteral("same_file_verified");
        color = colors::green();
        break;
    case SameFileState::verifying:
        symbol = QStringLiteral("clock");
        key = QStringLiteral("same_file_verifying");
        break;
    case SameFileState::differs:
        symbol = QStringLiteral("xmark.circle.fill");
        key = QStringLiteral("same_file_differs");
        color = colors::red();
        break;
    case SameFileState::unverifiable:
        symbol = QStringLiteral("questionmark.circle");
        key = QStringLiteral("same_file_unverifiable");
        break;
    }
    const double side = metrics.caption2Height * 0.9;
    x = drawSymbol(painter, x, line, side, symbol, color) + metrics.s(3);
    return drawLine(painter, x, line, 1e6, localized(key), metrics.caption2, color);
}

double drawMediaKind(QPainter &painter, double x, const QRectF &line, MediaKind kind, const Metrics &metrics)
{
    const double frame = metrics.s(12);
    const double side = metrics.caption2Height * 0.9;
    drawSymbol(painter, x + (frame - side) / 2, line, side, kindcolors::symbol(kind), kindcolors::of(kind));
    return x + frame;
}

QRectF drawLocationAccessory(QPainter &painter, double right, const QRectF &line, Existence existence,
                             const Metrics &metrics)
{
    const double button = metrics.captionHeight;
    const QRectF buttonRect(right - button, line.center().y() - button / 2, button, button);
    const double markRight = buttonRect.left() - metrics.s(4);
    if (existence == Existence::unknown) {
        // The platform's spinner at half size: a still arc, so that a list of
        // thousands of rows never runs a timer per row.
        const double side = metrics.s(12) * 0.6;
        const QRectF ring(markRight - metrics.s(12) + (metrics.s(12) - side) / 2, line.center().y() - side / 2, side,
                          side);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors::secondary(), 1.5));
        painter.drawArc(ring, 90 * 16, 270 * 16);
        painter.restore();
    } else if (existence == Existence::missing) {
        const double side = metrics.captionHeight * 0.9;
        drawSymbol(painter, markRight - side, line, side, QStringLiteral("link.slash.fill"), colors::red());
    }
    const QColor folder = existence == Existence::missing ? colors::withAlpha(colors::secondary(), 0.4)
                                                           : colors::secondary();
    symbols::paint(painter, buttonRect, QStringLiteral("folder"), folder);
    return buttonRect;
}

double drawRadio(QPainter &painter, double x, const QRectF &line, bool chosen, const QColor &color,
                 const Metrics &metrics)
{
    const double side = metrics.calloutHeight * 0.85;
    return drawSymbol(painter, x, line, side, chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"),
                      color);
}

} // namespace rc::managemedia
